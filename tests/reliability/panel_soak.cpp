// A long run of the real panel on a headless drawable, through the runtime's frame path, in the
// build it is compiled for (program or display plug-in). Between frames, under the I/O lock, it
// writes random inputs into the control_panel record (NaN, infinities, huge values, every byte
// value of the warning flags, of the toggle output and of `mode`) and records random pointer,
// button, wheel and key messages through the window procedure into the input queues. It prints
// resident memory, threads and open descriptors after a warm-up and at the end, and fails when
// they grew.
//
// With --traps 1 the host's thread runs with floating-point traps on (invalid, division by zero,
// overflow, underflow) for the panel's whole life, as some simulators do: nothing may trap, and
// the traps are still on at the end.
//
//   reliability_panel_soak[_plugin] [--frames N] [--seed S] [--warmup W] [--memory-slack-kib K]
//                                   [--heap-slack-kib K] [--traps 0|1]

#include <fenv.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

#include "application_record.h"
#include "frame_send_chooser.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "loader_watch.h"
#include "process_figures.h"

namespace {

using harrow::platform::MessageKind;
using harrow::platform::WindowMessage;
using harrow::reliability::process_figures;
using harrow::reliability::ProcessFigures;

struct Options {
  std::uint64_t frames = 1000;
  std::uint64_t seed = 1;
  std::uint64_t warmup = 0;  // 0: a tenth of the frames, at least 20 and at most 2000
  std::int64_t memory_slack_kib = 8192;
  std::int64_t heap_slack_kib = 2048;
  bool traps = false;
};

// The frames after opening that called into the dynamic loader (the GL driver building a shader
// variant): each is a frame that needs the loader's lock.
class LoaderUse {
 public:
  void after_frame(std::uint64_t frame) {
    const std::uint64_t now = harrow::reliability::loader_calls();
    if (now != last_) {
      calls_ += now - last_;
      ++frames_;
      first_ = frames_ == 1 ? frame : first_;
      latest_ = frame;
      last_ = now;
    }
  }
  void print() const {
    if (!harrow::reliability::kLoaderWatched) {
      std::printf("loader calls after opening: not watched in this build\n");
    } else if (frames_ == 0) {
      std::printf("loader calls after opening: none\n");
    } else {
      std::printf("loader calls after opening: %llu, in %llu frames (first in frame %llu, last in frame %llu)\n",
                  static_cast<unsigned long long>(calls_), static_cast<unsigned long long>(frames_),
                  static_cast<unsigned long long>(first_), static_cast<unsigned long long>(latest_));
    }
  }

 private:
  std::uint64_t last_ = harrow::reliability::loader_calls();
  std::uint64_t calls_ = 0;
  std::uint64_t frames_ = 0;
  std::uint64_t first_ = 0;
  std::uint64_t latest_ = 0;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (i + 1 >= argc) {
      return false;
    }
    const unsigned long long v = std::strtoull(argv[++i], nullptr, 10);
    if (a == "--frames") {
      o.frames = v;
    } else if (a == "--seed") {
      o.seed = v;
    } else if (a == "--warmup") {
      o.warmup = v;
    } else if (a == "--heap-slack-kib") {
      o.heap_slack_kib = static_cast<std::int64_t>(v);
    } else if (a == "--traps") {
      o.traps = v != 0;
    } else if (a == "--memory-slack-kib") {
      o.memory_slack_kib = static_cast<std::int64_t>(v);
    } else {
      return false;
    }
  }
  if (o.warmup == 0) {
    o.warmup = std::min<std::uint64_t>(2000, std::max<std::uint64_t>(20, o.frames / 10));
  }
  return o.frames > o.warmup;
}

class Inputs {
 public:
  explicit Inputs(std::uint64_t seed) : rng_(seed) {}

  std::uint32_t bits() { return static_cast<std::uint32_t>(rng_()); }
  std::uint32_t below(std::uint32_t n) { return bits() % n; }

  // Reals a simulator may write: mostly panel-sized, often something hostile.
  float real() {
    static constexpr float kSpecial[] = {std::numeric_limits<float>::quiet_NaN(),
                                         -std::numeric_limits<float>::quiet_NaN(),
                                         std::numeric_limits<float>::infinity(),
                                         -std::numeric_limits<float>::infinity(),
                                         std::numeric_limits<float>::max(),
                                         std::numeric_limits<float>::lowest(),
                                         std::numeric_limits<float>::denorm_min(),
                                         1e30f,
                                         -1e30f,
                                         16777217.0f,
                                         2147483648.0f,
                                         -0.0f};
    switch (below(4)) {
      case 0:
        return kSpecial[below(std::size(kSpecial))];
      case 1:
        return std::bit_cast<float>(bits());
      default:
        return static_cast<float>(static_cast<std::int32_t>(below(2880)) - 1440) / 2.0f;
    }
  }

  std::int32_t mode(std::uint64_t frame) {
    switch (below(4)) {
      case 0:
        return static_cast<std::int32_t>(frame & 0xff);  // every byte value in turn
      case 1:
        return static_cast<std::int32_t>(bits());
      case 2:
        return below(2) != 0 ? std::numeric_limits<std::int32_t>::min()
                             : std::numeric_limits<std::int32_t>::max();
      default:
        return static_cast<std::int32_t>(below(4));
    }
  }

  WindowMessage message() {
    WindowMessage m;
    switch (below(6)) {
      case 0:
      case 1:
        m.kind = MessageKind::kPointerMove;
        // Client coordinates as the window reports them: signed 16-bit, often on the panel.
        if (below(4) == 0) {
          m.x = static_cast<std::int16_t>(bits());
          m.y = static_cast<std::int16_t>(bits());
        } else {
          m.x = static_cast<std::int32_t>(below(800)) - 16;
          m.y = static_cast<std::int32_t>(below(432)) - 16;
        }
        break;
      case 2:
        m.kind = below(2) != 0 ? MessageKind::kButtonDown : MessageKind::kButtonUp;
        m.button = 1 + below(3);
        break;
      case 3:
        m.kind = MessageKind::kWheel;
        m.wheel_delta = static_cast<std::int32_t>(bits());
        break;
      case 4:
        m.kind = MessageKind::kKeyDown;
        m.special_key = below(3) == 0 ? harrow::platform::kKeyF1 + below(24) : 0;
        m.character = below(2) != 0 ? bits() & 0x1ffff : 0;
        m.system_key = below(8) == 0;
        break;
      default:
        m.kind = MessageKind::kKeyUp;
        break;
    }
    m.modifiers = below(4);
    return m;
  }

 private:
  std::mt19937_64 rng_;
};

// The figures between two frames: the I/O lock waits for a frame in progress, so the warm-up and
// the end are measured at the same point of the frame cycle.
ProcessFigures settled_figures(Application* application) {
  Application_EnterIOMutex(application);
  Application_EndIOMutex(application);
  return process_figures();
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: %s [--frames N] [--seed S] [--warmup W] [--memory-slack-kib K] [--heap-slack-kib K] "
                 "[--traps 0|1]\n",
                 argv[0]);
    return 2;
  }
  setenv("HARROW_HEADLESS", "1", 1);
  unsetenv("HARROW_SNAPSHOT");
  constexpr int kTraps = FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW | FE_UNDERFLOW;
  if (options.traps) {
    feclearexcept(FE_ALL_EXCEPT);
    feenableexcept(kTraps);
  }
  // Frames sent whole: the GL driver's memory for frames sent in parts follows how many parts
  // are queued at once, which depends on the machine's timing, so the heap after the warm-up
  // would not be comparable from run to run (it rose by up to 6 MiB once the runtime's chooser
  // first sent parts after the warm-up). The frames' own memory is the same either way.
  harrow::runtime::frame_send_way = harrow::runtime::FrameSendWay::kWhole;
  const ProcessFigures before_open = process_figures();
  Application* application = Application_Allocate(&g_application_data, nullptr);
  if (application == nullptr) {
    std::fprintf(stderr, "cannot allocate the panel\n");
    return 1;
  }
  Application_UseSystemEvents(application, 1);
  if (Application_CreateWindow(application, 0) != 1) {
    std::fprintf(stderr, "cannot open the panel headless\n");
    Application_Free(application);
    return 1;
  }
  auto* panel = static_cast<control_panel*>(Application_GetLayerContext(application, 0));
  LoaderUse loader;
  Inputs inputs(options.seed);
  ProcessFigures warm{};
  std::uint64_t events = 0;
  const auto start = std::chrono::steady_clock::now();
  for (std::uint64_t frame = 0; frame < options.frames; ++frame) {
    if (frame == options.warmup) {
      warm = settled_figures(application);
      std::printf("after %llu frames (warm): %s\n", static_cast<unsigned long long>(frame),
                  warm.text().c_str());
      std::fflush(stdout);
    }
    Application_EnterIOMutex(application);
    panel->rightWarning = static_cast<std::uint8_t>(inputs.below(2) != 0 ? frame : inputs.bits());
    panel->leftWarning = static_cast<std::uint8_t>(inputs.below(2) != 0 ? frame >> 8 : inputs.bits());
    panel->mode = inputs.mode(frame);
    panel->scaleAngle = inputs.real();
    if (inputs.below(16) == 0) {
      // A simulator that writes the outputs too.
      panel->knobValue = inputs.real();
      panel->toggleState = static_cast<std::uint8_t>(inputs.bits());
    }
    // Usually a few messages, sometimes a burst that fills the queues.
    const std::uint32_t count = inputs.below(64) == 0 ? 1100 : inputs.below(4);
    for (std::uint32_t i = 0; i < count; ++i) {
      harrow::runtime::window_procedure(*application, inputs.message());
    }
    events += count;
    Application_EndIOMutex(application);
    Application_Draw(application);
    if (g_application_data.asynchronousDraw != 0) {
      // The plug-in's draw only posts the request: wait until the drawing thread has taken it, so
      // that every cycle is a frame (the I/O lock of the next cycle waits for its end).
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while ((application->drawRequested.load() != 0 || application->paintPosted.load()) &&
             std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    }
    loader.after_frame(frame);
    if (Application_Cancelled(application) != 0) {
      std::fprintf(stderr, "the panel stopped by itself after %llu frames\n",
                   static_cast<unsigned long long>(frame));
      return 1;
    }
  }
  if (!harrow::runtime::is_headless(*application) && application->host == nullptr) {
    std::fprintf(stderr, "no drawable\n");
  }
  const ProcessFigures end = settled_figures(application);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("after %llu frames (end):  %s\n", static_cast<unsigned long long>(options.frames),
              end.text().c_str());
  std::printf("%llu frames, %llu input messages, %.1f s\n", static_cast<unsigned long long>(options.frames),
              static_cast<unsigned long long>(events), seconds);
  loader.print();
  Application_Free(application);
  const ProcessFigures after_free = process_figures();
  std::printf("before open: %s\nafter free:  %s\n", before_open.text().c_str(), after_free.text().c_str());

  bool flat = true;
  if (options.traps && fegetexcept() != kTraps) {
    std::fprintf(stderr, "the host's floating-point traps were changed: %#x\n", fegetexcept());
    flat = false;
  }
  if (end.threads != warm.threads) {
    std::fprintf(stderr, "threads went from %lld to %lld\n", static_cast<long long>(warm.threads),
                 static_cast<long long>(end.threads));
    flat = false;
  }
  if (end.descriptors != warm.descriptors) {
    std::fprintf(stderr, "descriptors went from %lld to %lld\n", static_cast<long long>(warm.descriptors),
                 static_cast<long long>(end.descriptors));
    flat = false;
  }
  // The GL driver keeps per-frame working memory whose size follows the heaviest frames seen so
  // far, so the heap may still step up a little after the warm-up; it must not keep growing.
  if (end.heap_kib - warm.heap_kib > options.heap_slack_kib) {
    std::fprintf(stderr, "the heap in use grew by %lld KiB (slack %lld)\n",
                 static_cast<long long>(end.heap_kib - warm.heap_kib),
                 static_cast<long long>(options.heap_slack_kib));
    flat = false;
  }
  if (harrow::reliability::kResidentMemoryComparable &&
      end.resident_kib - warm.resident_kib > options.memory_slack_kib) {
    std::fprintf(stderr, "resident memory grew by %lld KiB (slack %lld)\n",
                 static_cast<long long>(end.resident_kib - warm.resident_kib),
                 static_cast<long long>(options.memory_slack_kib));
    flat = false;
  }
  // Mesa may keep worker threads once a context has existed; the drawing thread and its
  // descriptors must be gone.
  if (after_free.descriptors > before_open.descriptors + 2) {
    std::fprintf(stderr, "descriptors left after free: %lld before, %lld after\n",
                 static_cast<long long>(before_open.descriptors),
                 static_cast<long long>(after_free.descriptors));
    flat = false;
  }
  std::puts(flat ? "flat" : "NOT FLAT");
  return flat ? 0 : 1;
}
