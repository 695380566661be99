#ifndef HARROW_TESTS_RUNTIME_TEST_PANEL_H
#define HARROW_TESTS_RUNTIME_TEST_PANEL_H

// A small panel for the runtime's tests: one layer that logs every call the runtime makes and
// fills a red rectangle (100..300 x 100..300 panel units) on a dark blue background. Its hooks
// let a test block a frame, divide by zero inside one, or make the layer's alloc fail.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "harrow/runtime/application.h"

namespace harrow::testing {

struct TestPanel {
  static const PanelDescriptor& synchronous();   // asynchronousDraw 0 (the program's mode)
  static const PanelDescriptor& asynchronous();  // asynchronousDraw 1 (the plug-in's mode)

  // Forgets the log and the hooks (call at the start of every test).
  static void reset_log();
  static std::vector<std::string> log();
  static int frames();  // completed layer draws (pass 7)

  // While blocked, the next frame waits inside its pass-0 draw until unblock().
  static void block_frames();
  static void unblock_frames();
  static bool wait_until_blocked(int timeout_ms);

  static std::atomic<bool> divide_by_zero;  // pass 0 divides by zero
  static std::atomic<bool> fail_alloc;      // the layer's alloc returns null
  // The rectangle moves one unit to the right per completed frame (up to 99), so no two frames
  // in a row are the same.
  static std::atomic<bool> moving;
  static std::atomic<int> live_contexts;  // layer contexts allocated and not freed
  static std::atomic<int> last_key;       // key seen by the keyboard behaviour (pressed)
  // The pointer context of the last press or release the pointer behaviour saw.
  static PointerContext last_pointer_event();
};

}  // namespace harrow::testing

#endif
