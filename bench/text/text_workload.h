#ifndef HARROW_BENCH_TEXT_TEXT_WORKLOAD_H
#define HARROW_BENCH_TEXT_TEXT_WORKLOAD_H

// The text the text benchmarks draw: one line of panel text, and a paragraph with a carriage
// return and line feed that a 300-pixel-wide area wraps into about a dozen lines. Shared by the
// text benchmark, the Cairo peer benchmark and the text picture tests.

#include <string>

namespace harrow::bench::text_workload {

inline const std::string kLine = "Roll rate 12.5 deg/s, mode NOMINAL, left and right warnings off";

inline const std::string kParagraph =
    "The rate model turns a joystick roll command into a roll-rate demand limited to plus or "
    "minus twenty-five, an operating mode and left or right warnings beyond fifteen. The "
    "sensor-voting model reduces arrays of redundant sensor readings to single values.\r\n"
    "The panel shows a rotating graduated scale, two warning lights, a toggle button and an "
    "endless rotary knob; the user's inputs on the button and the knob are its outputs.";

}  // namespace harrow::bench::text_workload

#endif
