// The panel program: options, the panel's window, the frame loop.

#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "application_record.h"
#include "harrow/runtime/program.h"
#include "program_options.h"
#include "window_geometry.h"

namespace harrow::runtime {

ProgramOptions parse_program_options(std::int32_t default_period, const std::vector<std::string>& arguments) {
  ProgramOptions options;
  options.periodMs = default_period;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "--frames" && i + 1 < arguments.size()) {
      const std::int32_t frames = parse_period(arguments[++i]);
      if (frames > 0) {
        options.frames = static_cast<std::uint64_t>(frames);
      }
    } else if (argument == "--snapshot" && i + 1 < arguments.size()) {
      options.snapshot = arguments[++i];
    } else {
      rest.push_back(argument);
    }
  }
  for (std::size_t j = 0; j < rest.size(); ++j) {
    if (rest[j] == "-period" && j + 1 < rest.size()) {
      options.periodMs = parse_period(rest[j + 1]);
      ++j;
    } else if (j + 1 == rest.size()) {
      options.periodMs = parse_period(rest[j]);
    }
  }
  return options;
}

std::int64_t pacing_sleep_ms(std::int32_t period_ms, std::int64_t start_ms, std::int64_t end_ms) {
  const std::int64_t rest = static_cast<std::int64_t>(period_ms) - (end_ms - start_ms);
  return rest > 0 ? rest : 0;
}

std::uint64_t run_frame_loop(std::int32_t period_ms, std::optional<std::uint64_t> frames,
                             const std::function<bool()>& stop, const std::function<void()>& draw,
                             const FrameLoopClock& clock) {
  std::uint64_t drawn = 0;
  while (!stop() && (!frames || drawn < *frames)) {
    const std::int64_t start = clock.now_ms();
    draw();
    ++drawn;
    const std::int64_t end = clock.now_ms();
    if (frames && drawn >= *frames) {
      break;
    }
    if (const std::int64_t rest = pacing_sleep_ms(period_ms, start, end); rest > 0) {
      clock.sleep_ms(rest);
    }
  }
  return drawn;
}

std::int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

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
  const ProgramOptions options =
      parse_program_options(static_cast<std::int32_t>(descriptor->periodMs), arguments);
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
  if (Application_CreateWindow(application, 0) == 0) {
    Application_Free(application);
    return 1;
  }
  run_frame_loop(
      options.periodMs, options.frames, [&] { return Application_Cancelled(application) != 0; },
      [&] { Application_Draw(application); },
      {monotonic_ms, [](std::int64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }});
  // Stopping the panel writes its window placement and the requested snapshot.
  stop_drawing_thread(*application);
  const bool snapshot_failed = application->snapshotResult.load() == 0;
  if (snapshot_failed) {
    std::fprintf(stderr, "cannot write the snapshot %s\n", application->snapshotPath.c_str());
  }
  Application_Free(application);
  return snapshot_failed ? 1 : 0;
}
