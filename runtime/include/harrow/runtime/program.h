#ifndef HARROW_RUNTIME_PROGRAM_H
#define HARROW_RUNTIME_PROGRAM_H

// The panel program's main: reads the options, opens the panel and runs the frame loop.
//   -period MS        frame period in milliseconds (also: a bare number as the last argument)
//   --headless        draw without a window (also HARROW_HEADLESS=1)
//   --frames N        stop after N frames
//   --snapshot FILE   write the last frame as a bitmap on exit (also HARROW_SNAPSHOT=FILE)
// The three "--" options are taken out before the period rule sees the arguments.
// Returns the process exit status: 0, or non-zero when the panel could not be opened.

#include "harrow/runtime/panel_contract.h"

extern "C" int harrow_run_program(const PanelDescriptor* descriptor, int argc, char** argv);

#endif
