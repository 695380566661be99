#ifndef HARROW_RUNTIME_APPLICATION_RECORD_H
#define HARROW_RUNTIME_APPLICATION_RECORD_H

// The Application record and the runtime's internal entry points, shared by the caller's side
// (src/caller) and the drawing thread (src/drawing).

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harrow/flavour.h"
#include "harrow/platform/wakeup.h"
#include "harrow/platform/window_host.h"
#include "harrow/runtime/application.h"
#include "io_lock.h"
#include "preferences_writer.h"
#include "vgl/statemachine_storage.h"
#include "vgl/types.h"

namespace harrow::runtime {

inline constexpr std::int32_t kQueueSize = 1024;
inline constexpr std::uint32_t kTextureBufferSide = 1024;
inline constexpr auto kDrawLockTimeout = std::chrono::milliseconds(500);
inline constexpr std::int32_t kMaxClientSide = 16384;

// A bounded ring of input events; entries have the layout of the matching context.
template <class Entry>
struct EventQueue {
  std::int32_t count = 0;
  std::int32_t readIndex = 0;
  std::int32_t writeIndex = kQueueSize - 1;
  std::array<Entry, kQueueSize> entries{};

  void clear() {
    count = 0;
    readIndex = 0;
    writeIndex = kQueueSize - 1;
  }
  // False when full (the event is dropped).
  bool push(const Entry& entry) {
    if (count >= kQueueSize) {
      return false;
    }
    writeIndex = (writeIndex + 1) % kQueueSize;
    entries[static_cast<std::size_t>(writeIndex)] = entry;
    ++count;
    return true;
  }
  bool pop(Entry& entry) {
    if (count <= 0) {
      return false;
    }
    entry = entries[static_cast<std::size_t>(readIndex)];
    readIndex = (readIndex + 1) % kQueueSize;
    --count;
    return true;
  }
};

// How the drawing thread and a record released without waiting for it meet at the end: whichever
// of the two comes last frees the record.
enum class ThreadEnd : std::uint8_t { kRunning, kReleased, kEnded };

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Rect&) const = default;
};

}  // namespace harrow::runtime

struct Application {
  const PanelDescriptor* descriptor = nullptr;
  void** layerContexts = nullptr;
  KeyboardContext* keyboardContexts = nullptr;
  PointerContext* pointerContexts = nullptr;
  const void* moduleHandle = nullptr;
  std::atomic<ApplicationWindow> window{0};
  ApplicationWindow parentWindow = 0;
  // The window (or headless drawable) with its GL context: made, used and destroyed by the
  // drawing thread only.
  std::unique_ptr<harrow::platform::WindowHost> host;
  harrow::runtime::IoLock drawMutex;
  harrow::runtime::ReadyEvent readyEvent;
  std::thread drawingThread;
  std::atomic<void (*)()> refreshCallback{nullptr};
  std::atomic<std::uint32_t> cancelled{0};
  std::int32_t windowState = 0;
  std::atomic<std::uint32_t> drawRequested{0};
  std::uint32_t cursorShown = 0;
  std::uint32_t pendingKey = 0;
  std::uint32_t windowStyle = 0;  // plug-in build: caption buttons the narrow window keeps
  double aspectRatio = 1.0;
  std::int32_t frameLeft = 0;
  std::int32_t frameTop = 0;
  std::int32_t frameRight = 0;
  std::int32_t frameBottom = 0;
  std::int32_t maxWindowWidth = 0;
  std::int32_t maxWindowHeight = 0;
  std::int32_t windowX = 0;
  std::int32_t windowY = 0;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  harrow::runtime::Rect savedRect;
  std::atomic<std::uint8_t> useSystemEvents{0};
  std::uint8_t showEventCursors = 0;
  double mouseX = 0.0;  // under eventMutex
  double mouseY = 0.0;
  harrow::runtime::EventQueue<PointerContext> mouseQueue;
  harrow::runtime::EventQueue<KeyboardContext> keyboardQueue;
  std::mutex eventMutex;
  // The last whole frame, blue-green-red-alpha rows bottom-up, with its size: published by the
  // drawing thread under frameMutex, read by snapshots under it (the drawing thread, its only
  // writer, reads it without). readBack is the drawing thread's buffer for the frame in progress.
  std::mutex frameMutex;
  std::vector<std::uint8_t> pixelCache;
  std::int32_t pixelCacheWidth = 0;
  std::int32_t pixelCacheHeight = 0;
  std::vector<std::uint8_t> readBack;
  bool pixelCacheEnabled = false;  // set by the drawing thread before it reports ready
  float backgroundColor[3] = {0.0f, 0.0f, 0.0f};
  alignas(VGL_STATEMACHINE_STORAGE_ALIGN) unsigned char graphicsContext[VGL_STATEMACHINE_STORAGE_SIZE] = {};
  std::uint8_t textureBuffer[harrow::runtime::kTextureBufferSide * harrow::runtime::kTextureBufferSide * 4] =
      {};
  vgl_texture* textureSlots = nullptr;

  // Linux host additions.
  harrow::platform::Wakeup wakeup;         // wakes the drawing thread; lives with the record
  std::atomic<bool> paintPosted{false};    // one wake-up per pending paint request
  std::atomic<bool> stopRequested{false};  // asks the drawing thread to end
  std::atomic<harrow::runtime::ThreadEnd> threadEnd{harrow::runtime::ThreadEnd::kRunning};
  std::atomic<bool> threadRunning{false};  // the drawing thread has not ended yet
  std::atomic<bool> headlessRequested{false};
  std::atomic<bool> inputStateChanged{false};  // useSystemEvents changed while the window exists
  std::int32_t requestedClientWidth = 0;       // headless client size set by the host (0: design)
  std::int32_t requestedClientHeight = 0;
  std::string snapshotPath;             // written when the panel stops
  std::atomic<int> snapshotResult{-1};  // -1 not attempted, 0 failed, 1 written
  bool connectionLost = false;          // the X server went away (set as the drawing thread ends)
  bool windowOpened = false;            // set by the drawing thread before it reports ready
  std::string preferencesPath;          // empty: no preferences
  // Writes the placement off the drawing thread: requested by the drawing thread, flushed from
  // any thread (its own lock guards it; see preferences_writer.h).
  harrow::runtime::PreferencesWriter preferencesWriter;
  bool resized = false;                 // the client size changed since the last frame
  // A pointer move asked for from another thread, done by the drawing thread (under eventMutex).
  bool warpPending = false;
  std::int32_t warpX = 0;
  std::int32_t warpY = 0;
  std::vector<harrow::platform::WindowMessage> messages;  // drawing thread's message buffer
};

namespace harrow::runtime {

inline bool is_headless(const Application& a) { return a.host != nullptr && a.host->headless(); }

// A window without a placement of its own (headless, or inside a parent) takes the client size
// its host asked for, or else the panel's design size, at the origin and in the normal state.
void place_at_requested_size(Application& application);

// The record whose drawing thread is the calling thread (null on any other thread).
extern thread_local Application* tls_drawing_application;
inline bool on_drawing_thread(const Application& a) { return tls_drawing_application == &a; }

// Any thread but the preferences writer's: returns when the last placement requested is on disk.
// Waits for file I/O only, never for the drawing thread, X, GL or the dynamic loader.
inline void flush_window_preferences(Application& application) { application.preferencesWriter.flush(); }

// Caller's side.
void start_drawing_thread(Application& application);
void stop_drawing_thread(Application& application);
std::uint32_t first_pointer_id(const Application& application);

// Drawing thread.
void read_messages(Application* application);
bool display_scene(Application& application);
void perform_draw(Application& application);
void window_procedure(Application& application, const platform::WindowMessage& message);
void toggle_full_screen(Application& application);
void load_screen_state(Application& application, std::int32_t state);
void fill_pixel_cache(Application& application);
void draw_pixel_cache(Application& application);
// Hands the window's placement to the preferences writer (a top-level window with a
// preferences file only).
void request_window_preferences(Application& application);
bool write_snapshot_file(Application& application, const std::string& path);
// The snapshot asked for (snapshotPath), from the last whole frame, at stop.
void write_snapshot_at_stop(Application& application);
// The drawing thread's last use of its record.
void end_of_drawing_thread(Application& application);

// Input queues: recorded by the window procedure, popped once per frame.
void record_mouse_event(Application& application, std::uint32_t button, int kind, std::uint32_t modifiers);
void record_keyboard_event(Application& application, std::uint32_t key, int kind, std::uint32_t modifiers);
void record_mouse_pos(Application& application, double x, double y);
void pop_mouse_event(Application& application);
void pop_keyboard_event(Application& application);
void cursor_pos_request_callback(void* user, std::uint32_t pointerId, float x, float y);
void perform_pending_warp(Application& application);

inline constexpr int kPress = 1;
inline constexpr int kRelease = 2;

}  // namespace harrow::runtime

#endif
