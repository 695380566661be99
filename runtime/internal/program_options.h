#ifndef HARROW_RUNTIME_PROGRAM_OPTIONS_H
#define HARROW_RUNTIME_PROGRAM_OPTIONS_H

// The panel program's command line and frame pacing, as pure functions.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace harrow::runtime {

struct ProgramOptions {
  std::int32_t periodMs = 0;
  bool headless = false;
  std::optional<std::uint64_t> frames;  // stop after this many frames
  std::string snapshot;                 // bitmap of the last frame, written on exit
};

// "--headless", "--frames N" and "--snapshot FILE" are taken out first; the rest follows the
// period rule: "-period" followed by a value sets the period, and so does the last argument.
ProgramOptions parse_program_options(std::int32_t default_period, const std::vector<std::string>& arguments);

// Milliseconds to sleep after a frame that began at `start_ms` and ended at `end_ms`.
std::int64_t pacing_sleep_ms(std::int32_t period_ms, std::int64_t start_ms, std::int64_t end_ms);

// The frame loop: until `stop()` or `frames` frames, draw and sleep the rest of the period.
struct FrameLoopClock {
  std::function<std::int64_t()> now_ms;
  std::function<void(std::int64_t)> sleep_ms;
};
std::uint64_t run_frame_loop(std::int32_t period_ms, std::optional<std::uint64_t> frames,
                             const std::function<bool()>& stop, const std::function<void()>& draw,
                             const FrameLoopClock& clock);

// Monotonic milliseconds.
std::int64_t monotonic_ms();

}  // namespace harrow::runtime

#endif
