// The panel program: options, the panel's window, the frame loop.

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "application_record.h"
#include "harrow/environment.h"
#include "harrow/runtime/program.h"
#include "program_options.h"

namespace harrow::runtime {

// The frame frees and takes back the same blocks every period (the GL implementation's command
// and scene buffers among them). With the C library's defaults a freed block above the mmap
// threshold, or a heap top above the trim threshold, goes back to the system and comes back as
// fresh pages that fault in again in the next frame. The program owns its process, so it keeps
// freed memory; the display plug-in leaves its host's allocator alone and never calls this.
extern "C" void harrow_keep_freed_memory() {
  if constexpr (kPluginBuild) {
    return;
  }
  constexpr int kKeep = 512 * 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kKeep);
  mallopt(M_TRIM_THRESHOLD, kKeep);
  mallopt(M_TOP_PAD, 16 * 1024 * 1024);
}

namespace {

std::string program_name(int argc, char** argv) {
  const std::string path = argc > 0 && argv != nullptr && argv[0] != nullptr ? argv[0] : "harrowPanel";
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "--help" prints the usage (status 0); a wrong command line is said on the error stream and
// runs nothing (status 2), rather than running for ever on an option it misread.
int report_command_line(const ProgramOptions& options, const std::string& program,
                        std::int32_t default_period) {
  if (options.help) {
    std::fputs(program_usage(program, default_period).c_str(), stdout);
    return 0;
  }
  std::fprintf(stderr, "%s: %s (%s --help shows the options)\n", program.c_str(), options.error.c_str(),
               program.c_str());
  return 2;
}

// SIGTERM, SIGINT and SIGHUP stop the program as closing its window does: the placement and the
// snapshot are written, then the program ends by the signal, as it would have without taking it.
// They are blocked from the start, so every thread made later (the drawing thread, the preferences
// writer, the driver's) inherits the block, and taken only by the frame loop between frames: no
// handler runs in the middle of a frame, and nothing is torn down under a thread that draws. A
// signal ignored when the program started (nohup) stays ignored: the system drops it.
class StopSignals {
 public:
  StopSignals() {
    sigemptyset(&set_);
    for (const int s : {SIGTERM, SIGINT, SIGHUP}) {
      sigaddset(&set_, s);
    }
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  ~StopSignals() { pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The frame loop's rest between frames: ends early when a stop signal arrives.
  void sleep_ms(std::int64_t ms) { take(ms); }
  bool received() {
    if (received_ == 0) {
      take(0);
    }
    return received_ != 0;
  }
  // Ends the process by the signal taken.
  [[noreturn]] void end_by_signal() const {
    std::fflush(nullptr);
    signal(received_, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, received_);
    raise(received_);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    _exit(128 + received_);
  }

 private:
  void take(std::int64_t ms) {
    const timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1'000'000};
    if (const int s = sigtimedwait(&set_, nullptr, &timeout); s > 0 && received_ == 0) {
      received_ = s;
    }
  }

  sigset_t set_{};
  sigset_t previous_{};
  int received_ = 0;
};

// The panel served to browsers when --serve or HARROW_SERVE asks; the page's address (or why it
// cannot be served) on the error stream. False when it cannot be served.
bool serve_if_asked(Application* application, const ProgramOptions& options, const std::string& program) {
  std::string address = options.serve;
  if (address.empty()) {
    if (const char* from_environment = std::getenv("HARROW_SERVE"); from_environment != nullptr) {
      address = from_environment;
    }
  }
  if (address.empty()) {
    return true;
  }
  const bool view_only = options.serve_view_only || harrow::environment_flag("HARROW_SERVE_VIEW_ONLY");
  char message[512];
  if (Application_Serve(application, address.c_str(), view_only ? 1 : 0, message, sizeof message) == 0) {
    std::fprintf(stderr, "%s: cannot serve the panel: %s\n", program.c_str(), message);
    return false;
  }
  std::fprintf(stderr, "%s: serving the panel at %s\n", program.c_str(), message);
  return true;
}

}  // namespace

}  // namespace harrow::runtime

using namespace harrow::runtime;

extern "C" int harrow_run_program(const PanelDescriptor* descriptor, int argc, char** argv) {
  if (descriptor == nullptr) {
    return 1;
  }
  harrow_keep_freed_memory();
  std::vector<std::string> arguments;
  for (int i = 1; i < argc && argv != nullptr; ++i) {
    if (argv[i] != nullptr) {
      arguments.emplace_back(argv[i]);
    }
  }
  const auto default_period = static_cast<std::int32_t>(descriptor->periodMs);
  const ProgramOptions options = parse_program_options(default_period, arguments);
  if (options.help || !options.error.empty()) {
    return report_command_line(options, program_name(argc, argv), default_period);
  }
  StopSignals stop_signals;
  Application* application = Application_Allocate(descriptor, nullptr);
  if (application == nullptr) {
    return 1;
  }
  if (options.headless) {
    application->headlessRequested = true;
  }
  if (!options.snapshot.empty()) {
    application->snapshotPath = options.snapshot;
  }
  Application_UseSystemEvents(application, 1);
  if (!serve_if_asked(application, options, program_name(argc, argv))) {
    Application_Free(application);
    return 2;
  }
  if (Application_CreateWindow(application, 0) == 0) {
    Application_Free(application);
    return 1;
  }
  run_frame_loop(
      options.period_ms, options.frames,
      [&] { return Application_Cancelled(application) != 0 || stop_signals.received(); },
      [&] { Application_Draw(application); },
      {monotonic_ms, [&](std::int64_t ms) { stop_signals.sleep_ms(ms); }});
  // Stopping the panel writes its window placement and the requested snapshot (also when the X
  // server went away: the last frame is in memory).
  stop_drawing_thread(*application);
  write_snapshot_at_stop(*application);
  const bool snapshot_failed = application->snapshotResult.load() == 0;
  if (snapshot_failed) {
    std::fprintf(stderr, "cannot write the snapshot %s\n", application->snapshotPath.c_str());
  }
  Application_Free(application);
  if (stop_signals.received()) {
    stop_signals.end_by_signal();
  }
  return snapshot_failed ? 1 : 0;
}
