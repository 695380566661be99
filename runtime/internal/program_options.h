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
  std::int32_t period_ms = 0;
  bool headless = false;
  std::optional<std::uint64_t> frames;  // stop after this many frames
  std::string snapshot;                 // bitmap of the last frame, written on exit
  std::string serve;                    // [HOST:]PORT to serve the panel to browsers; empty: not
  bool serve_view_only = false;         // the browsers watch only: their input is ignored
  bool help = false;                    // "-h" or "--help": show the usage and run nothing
  std::string error;                    // a wrong command line, said in one sentence; empty if none
};

// "--headless", "--frames N", "--snapshot FILE", "--serve [HOST:]PORT", "--serve-view-only", "-h"
// and "--help" are taken out first; the
// rest follows the period rule: "-period" followed by a value sets the period, and so does the
// last argument. Other arguments are ignored. A frame count that is not a whole number from 1
// on, or a "--frames" or "--snapshot" without its value, is an error.
ProgramOptions parse_program_options(std::int32_t default_period, const std::vector<std::string>& arguments);

// The usage that "--help" prints: every option and environment variable, and the exit status.
std::string program_usage(const std::string& program, std::int32_t default_period);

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
