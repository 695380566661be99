#ifndef HARROW_PLUGIN_PLUGIN_H
#define HARROW_PLUGIN_PLUGIN_H

// The display plug-in's seven exports. A simulator loads PNL1_harrowPanel.so with dlopen, calls
// PNL1_harrowPanel__init once, and then per cycle __lockio, reads and writes the control_panel
// record in place, and __draw. See docs/display-plugin.md for the call sequence and the record's layout.

#include <cstdint>

#include "harrow/export.h"

// NOLINTBEGIN(readability-identifier-naming): the display plug-in's exports

extern "C" {

// Address of the control_panel record, the same for the library's whole life; 0 when the
// library has no panel record. Pointer-sized: an address is never cut to 32 bits.
HARROW_API std::uintptr_t PNL1_harrowPanel_L_control_panel();
// Non-zero once the user has closed the panel window.
HARROW_API int PNL1_harrowPanel__cancelled();
// Releases the I/O lock and requests a frame without waiting for it; then calls the refresh
// function. Returns 0.
HARROW_API int PNL1_harrowPanel__draw();
// Opens the panel window (or the headless drawable) on its own drawing thread: 1 when it
// exists, else 0. Called again, it only resets the panel.
HARROW_API int PNL1_harrowPanel__init();
// Waits until no frame is being drawn and keeps frames from starting until __draw or
// __unlockio on the same thread. Returns 0.
HARROW_API int PNL1_harrowPanel__lockio();
// The function is called at the end of every later __draw. 0, or 1 without a panel record.
HARROW_API int PNL1_harrowPanel__refreshCallback(void (*function)());
// Releases the I/O lock without requesting a frame. Returns 0.
HARROW_API int PNL1_harrowPanel__unlockio();

}  // extern "C"

// NOLINTEND(readability-identifier-naming)
#endif
