/*
 * A fake panel for runtime tests: a synchronous and an asynchronous descriptor share one layer and
 * one set of callbacks that log each call as text, count finished frames, and keep the last
 * pointer press or release and the last key pressed. Tests steer it through TestPanel's atomic
 * switches (failed allocation, a divide by zero while drawing, a moving square) and can hold the
 * drawing thread inside pass 0 with block_frames, wait_until_blocked and unblock_frames. Logged
 * state is under log_mutex, blocking state under block_mutex; reset_log clears log and switches
 * between tests.
 */
#include "test_panel.h"

#include <chrono>
#include <cstdlib>
#include <cstring>

#include "vgl/appearance.h"
#include "vgl/primitives.h"

namespace harrow::testing {
namespace {

// Guards calls, completed_frames and last_pointer.
std::mutex log_mutex;
std::vector<std::string> calls;
int completed_frames = 0;

// blocking is the test's request to hold frames; blocked_inside is true only while the drawing
// thread is actually held, so a test knows the draw reached the wait.
std::mutex block_mutex;
std::condition_variable block_cv;
bool blocking = false;
bool blocked_inside = false;

void note(std::string entry) {
  std::lock_guard guard(log_mutex);
  calls.push_back(std::move(entry));
}

// sink is volatile so the division result is stored and the division is not dropped.
struct LayerState {
  int init_count = 0;
  volatile double sink = 0.0;
};

// Returns null without counting when fail_alloc is set; otherwise live_contexts rises here and
// falls in layer_free, so a test can check that every context was freed.
void* layer_alloc() {
  if (TestPanel::fail_alloc.load()) {
    return nullptr;
  }
  ++TestPanel::live_contexts;
  return new LayerState();
}

void layer_free(void* context) {
  note("free");
  --TestPanel::live_contexts;
  delete static_cast<LayerState*>(context);
}

void layer_init(void* context) {
  ++static_cast<LayerState*>(context)->init_count;
  note("init");
}

void layer_predraw(void*) { note("predraw"); }

// Only pass 0 draws: it first waits while blocking is set, may then divide by zero, then gives the
// corners of a 200 by 200 square from 100 to 300, shifted right by frames() % 100 when moving is
// set, so consecutive frames differ.
void layer_draw(void* context, std::uint32_t pass) {
  note("draw" + std::to_string(pass));
  if (pass == 0) {
    {
      std::unique_lock guard(block_mutex);
      if (blocking) {
        blocked_inside = true;
        block_cv.notify_all();
        // The predicate ignores spurious wakeups; only unblock_frames clearing blocking ends the
        // wait.
        block_cv.wait(guard, [] { return !blocking; });
        blocked_inside = false;
      }
    }
    if (TestPanel::divide_by_zero.load()) {
      volatile double zero = 0.0;
      static_cast<LayerState*>(context)->sink = 1.0 / zero;
    }
    const float x = TestPanel::moving.load() ? static_cast<float>(TestPanel::frames() % 100) : 0.0f;
    vglIndexColori(1);
    vglBegin(5);
    vglVertex2f(100.0f + x, 100.0f);
    vglVertex2f(300.0f + x, 100.0f);
    vglVertex2f(300.0f + x, 300.0f);
    vglVertex2f(100.0f + x, 300.0f);
    vglEnd();
  }
}

void reset_behaviours() { note("reset"); }
// The behaviours step once at the end of every frame.
void step_behaviours() {
  note("step");
  std::lock_guard guard(log_mutex);
  // completed_frames is what frames() returns, and so what shifts the moving square.
  ++completed_frames;
}
void asynchronous_ack() { note("ack"); }
PointerContext last_pointer{};

// last_pointer keeps only press and release events; other pointer calls are logged but leave it
// unchanged.
void pointer_behaviour(PointerContext* c) {
  if (c->pressed || c->released) {
    std::lock_guard guard(log_mutex);
    last_pointer = *c;
  }
  note("pointer " + std::to_string(c->button) + (c->pressed ? " pressed" : "") +
       (c->released ? " released" : ""));
}
void keyboard_behaviour(KeyboardContext* c) {
  if (c->pressed) {
    TestPanel::last_key = static_cast<int>(c->key);
  }
  note("keyboard " + std::to_string(c->key) + (c->pressed ? " pressed" : "") +
       (c->released ? " released" : ""));
}
// Logs only whether both callback and user were given; the callback is never called.
void cursor_request(CursorPosCallback callback, void* user) {
  note(callback != nullptr && user != nullptr ? "cursor" : "cursor without callback");
}

const vgl_color kColors[] = {{0.0f, 0.0f, 0.5f, 1.0f}, {1.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f, 1.0f}};
const std::uint32_t kColorCount = 3;
// Index 0, the first entry of kColors.
const std::uint32_t kBackground = 0;

const LayerDescriptor kLayers[] = {
    {"test_layer", 1.0f, 1.0f, layer_alloc, layer_free, layer_init, layer_predraw, layer_draw, {}}};
const ContextName kPointers[] = {{"_ptr0", 0}};
const ContextName kKeyboards[] = {{"_kbd0", 0}};

// The two descriptors differ only in asynchronousDraw.
PanelDescriptor make_descriptor(std::uint8_t asynchronous) {
  PanelDescriptor d{};
  std::strcpy(d.name, "testPanel");
  d.asynchronousDraw = asynchronous;
  d.renderMode = 1;
  d.screenWidth = 768;
  d.screenHeight = 400;
  d.periodMs = 33;
  d.resetBehaviours = reset_behaviours;
  d.stepBehaviours = step_behaviours;
  d.setAsynchronousAck = asynchronous_ack;
  d.pointerBehaviour = pointer_behaviour;
  d.keyboardBehaviour = keyboard_behaviour;
  d.cursorPosRequest = cursor_request;
  d.colorTable = kColors;
  d.colorCount = &kColorCount;
  d.backgroundColorIndex = &kBackground;
  d.fontTable = nullptr;
  d.textureSlotCount = 4;
  d.layerCount = 1;
  d.layers = kLayers;
  d.pointerContextCount = 1;
  d.pointerContextNames = kPointers;
  d.keyboardContextCount = 1;
  d.keyboardContextNames = kKeyboards;
  return d;
}

}  // namespace

std::atomic<bool> TestPanel::divide_by_zero{false};
std::atomic<bool> TestPanel::fail_alloc{false};
std::atomic<bool> TestPanel::moving{false};
std::atomic<int> TestPanel::live_contexts{0};
std::atomic<int> TestPanel::last_key{0};

// Built on the first call and kept, so every caller gets the same object.
const PanelDescriptor& TestPanel::synchronous() {
  static const PanelDescriptor d = make_descriptor(0);
  return d;
}

const PanelDescriptor& TestPanel::asynchronous() {
  static const PanelDescriptor d = make_descriptor(1);
  return d;
}

// blocking is not cleared here, so a test that blocks frames must unblock them itself.
void TestPanel::reset_log() {
  {
    std::lock_guard guard(log_mutex);
    calls.clear();
    completed_frames = 0;
    last_pointer = {};
  }
  divide_by_zero = false;
  fail_alloc = false;
  moving = false;
  last_key = 0;
}

PointerContext TestPanel::last_pointer_event() {
  std::lock_guard guard(log_mutex);
  return last_pointer;
}

std::vector<std::string> TestPanel::log() {
  std::lock_guard guard(log_mutex);
  return calls;
}

int TestPanel::frames() {
  std::lock_guard guard(log_mutex);
  return completed_frames;
}

void TestPanel::block_frames() {
  std::lock_guard guard(block_mutex);
  blocking = true;
}

void TestPanel::unblock_frames() {
  {
    std::lock_guard guard(block_mutex);
    blocking = false;
  }
  block_cv.notify_all();
}

// True once drawing is held in pass 0; false if timeout_ms passes first.
bool TestPanel::wait_until_blocked(int timeout_ms) {
  std::unique_lock guard(block_mutex);
  return block_cv.wait_for(guard, std::chrono::milliseconds(timeout_ms), [] { return blocked_inside; });
}

}  // namespace harrow::testing
