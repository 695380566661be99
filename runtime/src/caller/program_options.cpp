// The program's command line and frame pacing: pure functions, kept apart from the runtime so
// that they can be tested and fuzzed alone.

#include "program_options.h"

#include <chrono>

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

}  // namespace harrow::runtime
