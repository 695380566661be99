// The program's command line and frame pacing: pure functions, kept apart from the runtime so
// that they can be tested and fuzzed alone.

#include "program_options.h"

#include <charconv>
#include <chrono>
#include <string_view>
#include <system_error>
#include <utility>

#include "window_geometry.h"

namespace harrow::runtime {

namespace {

// A frame count: decimal digits only, from 1 on, no wider than 64 bits.
std::optional<std::uint64_t> parse_frame_count(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Emptiness is tested before text[0] is read. "12x" stops short of the end, "0" parses as zero,
  // and a value above 2^64-1 sets an error from from_chars, so each of these gives nullopt.
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() || stop != end || value == 0) {
    return std::nullopt;
  }
  return value;
}

void note_error(std::string& error, std::string message) {
  if (error.empty()) {
    error = std::move(message);  // the first mistake is the one reported
  }
}

// The value after option `i`, or nullopt (and the error said) when the arguments end there.
std::optional<std::string> option_value(const std::vector<std::string>& arguments, std::size_t& i,
                                        const char* what, std::string& error) {
  // `i` is the option's own index, so a value exists only when i+1 is within the arguments. For
  // {"--frames"}, i=0 and the size is 1, which reports "--frames needs a number of frames". On
  // success `i` moves onto the value, so the caller's loop skips it.
  if (i + 1 >= arguments.size()) {
    note_error(error, arguments[i] + " needs " + what);
    return std::nullopt;
  }
  return arguments[++i];
}

}  // namespace

// Two passes. Named options are taken first, wherever they stand; every other argument goes to
// `rest` in order, to be read for the period afterwards. A mistake does not stop the scan: later
// options are still read, but only the first error is kept, and any error means the program runs
// nothing.
ProgramOptions parse_program_options(std::int32_t default_period, const std::vector<std::string>& arguments) {
  ProgramOptions options;
  options.period_ms = default_period;
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (argument == "--headless") {
      options.headless = true;
    } else if (argument == "-h" || argument == "--help") {
      options.help = true;
    } else if (argument == "--frames") {
      if (const auto value = option_value(arguments, i, "a number of frames", options.error)) {
        if (const auto frames = parse_frame_count(*value)) {
          options.frames = *frames;
        } else {
          note_error(options.error,
                     "--frames needs a whole number of frames from 1 on, not \"" + *value + "\"");
        }
      }
    } else if (argument == "--snapshot") {
      if (const auto value = option_value(arguments, i, "a file name", options.error)) {
        // An empty name is still stored, but the error recorded here stops the program before
        // anything runs.
        if (value->empty()) {
          note_error(options.error, "--snapshot needs a file name, not an empty one");
        }
        options.snapshot = *value;
      }
    } else if (argument == "--serve") {
      if (const auto value = option_value(arguments, i, "[HOST:]PORT", options.error)) {
        if (value->empty()) {
          note_error(options.error, "--serve needs [HOST:]PORT, not an empty value");
        }
        options.serve = *value;
      }
    } else if (argument == "--serve-view-only") {
      options.serve_view_only = true;
    } else {
      rest.push_back(argument);
    }
  }
  // The period comes from "-period MS" pairs or from a bare last argument, and the last one found
  // wins. For {"-period","50","--headless","20"}, rest is {"-period","50","20"}: j=0 sets 50 and
  // skips "50", then j=2 is last and sets 20. A bare number that is not last is ignored.
  for (std::size_t j = 0; j < rest.size(); ++j) {
    if (rest[j] == "-period" && j + 1 < rest.size()) {
      options.period_ms = parse_period(rest[j + 1]);
      ++j;
    } else if (j + 1 == rest.size()) {
      options.period_ms = parse_period(rest[j]);
    }
  }
  return options;
}

// The default period is formatted into the text, so the help shows the period the descriptor
// gives.
std::string program_usage(const std::string& program, std::int32_t default_period) {
  std::string usage =
      "Usage: " + program +
      " [-period MS] [--headless] [--frames N] [--snapshot FILE] [--serve [HOST:]PORT [--serve-view-only]]"
      " [MS]\n";
  usage += "The control panel in a window of its own.\n";
  usage +=
      "  -period MS        frame period in milliseconds (default " + std::to_string(default_period) + ");\n";
  usage +=
      "                    a bare number as the last argument means the same\n"
      "  --headless        draw without a window (off screen); used anyway when no X display opens\n"
      "  --frames N        stop after N frames (a whole number from 1 on)\n"
      "  --snapshot FILE   write the last frame as a 32-bit bitmap to FILE when the program stops\n"
      "  --serve [HOST:]PORT\n"
      "                    serve the live panel to web browsers at http://HOST:PORT/ (the\n"
      "                    exact address is printed): HOST 127.0.0.1 unless given, PORT 0 for a\n"
      "                    free one; any other HOST than loopback needs the printed token\n"
      "  --serve-view-only\n"
      "                    browsers watch only: their clicks and drags are ignored\n"
      "  -h, --help        show this help and exit\n"
      "Other arguments are ignored.\n"
      "\n"
      "Environment:\n"
      "  HARROW_HEADLESS   set, not empty and not 0 (for example 1): as --headless\n"
      "  HARROW_SNAPSHOT   FILE: as --snapshot FILE\n"
      "  HARROW_SERVE      [HOST:]PORT: as --serve, where --serve is not given\n"
      "  HARROW_SERVE_VIEW_ONLY\n"
      "                    set, not empty and not 0: as --serve-view-only\n"
      "  HARROW_SERVE_TOKEN\n"
      "                    the token a served panel asks for (default: a random one, off\n"
      "                    loopback only)\n"
      "  HARROW_DRAW_EVERY_FRAME\n"
      "                    1: draw every frame, also one equal to the last (to compare)\n"
      "  DISPLAY           the X display the window opens on\n"
      "\n"
      "Files: the window's placement is kept in harrowPanel.ini beside the program when its\n"
      "folder can be written, else in $XDG_CONFIG_HOME/harrow/ (else ~/.config/harrow/).\n"
      "\n"
      "Signals: SIGTERM, SIGINT (Ctrl-C) and SIGHUP stop the panel as closing its window does\n"
      "(placement and snapshot written), then end the program by that signal.\n"
      "Exit status: 0; 1 when the panel cannot be opened or the snapshot cannot be written;\n"
      "2 for a wrong command line or an address the panel cannot be served on.\n";
  return usage;
}

// Widened to 64 bits before subtracting, so a long frame cannot overflow the period's type. With a
// period of 20 ms, a start of 1000 and an end of 1007, the rest is 13 ms. A frame that took 25 ms
// gives -5, so 0 is returned and the next frame starts at once, with no catching up.
std::int64_t pacing_sleep_ms(std::int32_t period_ms, std::int64_t start_ms, std::int64_t end_ms) {
  const std::int64_t rest = static_cast<std::int64_t>(period_ms) - (end_ms - start_ms);
  return rest > 0 ? rest : 0;
}

std::uint64_t run_frame_loop(std::int32_t period_ms, std::optional<std::uint64_t> frames,
                             const std::function<bool()>& stop, const std::function<void()>& draw,
                             const FrameLoopClock& clock) {
  std::uint64_t drawn = 0;
  // `stop` is asked before each frame, never in the middle of one. An empty `frames` means no
  // bound, so the loop ends only when `stop` returns true.
  while (!stop() && (!frames || drawn < *frames)) {
    const std::int64_t start = clock.now_ms();
    draw();
    ++drawn;
    const std::int64_t end = clock.now_ms();
    // After the last counted frame the loop ends without resting. With frames=3, three frames are
    // drawn, there are two sleeps, and 3 is returned.
    if (frames && drawn >= *frames) {
      break;
    }
    // Only a positive rest is slept, so a frame that overran its period is followed at once by the
    // next.
    if (const std::int64_t rest = pacing_sleep_ms(period_ms, start, end); rest > 0) {
      clock.sleep_ms(rest);
    }
  }
  return drawn;
}

// The steady clock only moves forward, whatever the wall clock does. Its epoch is unspecified, so
// only differences between two readings mean anything, as in pacing_sleep_ms.
std::int64_t monotonic_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace harrow::runtime
