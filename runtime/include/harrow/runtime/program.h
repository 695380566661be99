#ifndef HARROW_RUNTIME_PROGRAM_H
#define HARROW_RUNTIME_PROGRAM_H

// The panel program's main: reads the options, opens the panel and runs the frame loop.
//   -period MS        frame period in milliseconds (also: a bare number as the last argument)
//   --headless        draw without a window (also HARROW_HEADLESS set, not empty, not 0)
//   --frames N        stop after N frames
//   --snapshot FILE   write the last frame as a bitmap on exit (also HARROW_SNAPSHOT=FILE)
//   -h, --help        print the usage and exit
// These are taken out before the period rule sees the arguments; others are ignored.
// Returns the process exit status: 0; 1 when the panel could not be opened or the snapshot not
// written; 2 for a wrong command line (a bad frame count, an option without its value).

#include "harrow/runtime/panel_contract.h"

extern "C" int harrow_run_program(const PanelDescriptor* descriptor, int argc, char** argv);

// The allocator settings harrow_run_program makes first: freed memory stays in the process
// instead of going back to the system and faulting in again in the next frame. For programs
// only; a plug-in leaves its host's allocator alone.
extern "C" void harrow_keep_freed_memory();

#endif
