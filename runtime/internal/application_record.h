#ifndef HARROW_RUNTIME_APPLICATION_RECORD_H
#define HARROW_RUNTIME_APPLICATION_RECORD_H

// The Application record and the runtime's internal entry points, shared by the caller's side
// (src/caller) and the drawing thread (src/drawing).

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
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
  std::int32_t read_index = 0;
  std::int32_t write_index = kQueueSize - 1;
  std::array<Entry, kQueueSize> entries{};

  void clear() {
    count = 0;
    read_index = 0;
    write_index = kQueueSize - 1;
  }
  // False when full (the event is dropped).
  bool push(const Entry& entry) {
    if (count >= kQueueSize) {
      return false;
    }
    write_index = (write_index + 1) % kQueueSize;
    entries[static_cast<std::size_t>(write_index)] = entry;
    ++count;
    return true;
  }
  bool pop(Entry& entry) {
    if (count <= 0) {
      return false;
    }
    entry = entries[static_cast<std::size_t>(read_index)];
    read_index = (read_index + 1) % kQueueSize;
    --count;
    return true;
  }
};

class PanelServer;
// Stops and frees a panel's server (serving/panel_server.cpp), so the record needs only its name.
struct PanelServerDeleter {
  void operator()(PanelServer* server) const;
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

// NOLINTBEGIN(readability-identifier-naming): the runtime's Application record, its fields named as the
// interface names them The record of one panel. Two threads use it: the caller's (the program's main thread,
// or the simulator's threads through the plug-in's exports) and the drawing thread, which owns the window.
// Each section says who writes its fields and what orders or guards the access.
struct Application {
  // Fixed when the record is allocated; read by both threads without a lock. The contents of the
  // layer contexts are the panel's inputs and outputs: guarded by drawMutex (the I/O lock).
  const PanelDescriptor* descriptor = nullptr;
  const void* moduleHandle = nullptr;
  void** layerContexts = nullptr;
  vgl_texture* textureSlots = nullptr;
  std::string preferencesPath;      // empty: no preferences
  harrow::platform::Wakeup wakeup;  // wakes the drawing thread; lives with the record

  // The caller's settings: written by the caller while no drawing thread runs (before
  // Application_CreateWindow starts it), read by the drawing thread after it started.
  ApplicationWindow parentWindow = 0;
  double aspectRatio = 1.0;
  std::int32_t maxWindowWidth = 0;
  std::int32_t maxWindowHeight = 0;
  std::int32_t requestedClientWidth = 0;  // headless client size set by the host (0: design)
  std::int32_t requestedClientHeight = 0;
  std::string snapshotPath;  // written when the panel stops
  // The user's configuration folder that holds preferencesPath when the module's own folder
  // cannot be written: made (once, by the drawing thread) before the placement is first written
  // there. Empty: the file's folder is the module's, or the host's, and is never made.
  std::string preferencesFolderToMake;
  bool hostChoices = false;           // HARROW_HEADLESS is the host's to decide, not the environment's
  std::uint8_t showEventCursors = 0;  // stored for the panel's host; nothing here reads it

  // The placement: read from the preferences by the caller before the drawing thread starts,
  // then the drawing thread's until it ends (the caller reads it again only after a join).
  std::int32_t windowState = 0;
  std::int32_t windowX = 0;
  std::int32_t windowY = 0;
  std::int32_t clientWidth = 0;
  std::int32_t clientHeight = 0;
  harrow::runtime::Rect savedRect;  // the normal window's placement while in a full-screen state

  // Signals between the two threads: atomics, each written where its comment says.
  std::atomic<ApplicationWindow> window{0};     // drawing thread: its window, 0 once closed
  std::atomic<std::uint32_t> cancelled{0};      // drawing thread: the window is gone
  std::atomic<std::uint32_t> drawRequested{0};  // caller sets, drawing thread clears
  std::atomic<bool> paintPosted{false};         // one wake-up per pending paint request
  std::atomic<bool> stopRequested{false};       // caller: the drawing thread is to end
  std::atomic<bool> threadRunning{false};       // drawing thread: it has not ended yet
  std::atomic<harrow::runtime::ThreadEnd> threadEnd{harrow::runtime::ThreadEnd::kRunning};
  std::atomic<bool> headlessRequested{false};        // caller, or the drawing thread without a display
  std::atomic<std::uint8_t> useSystemEvents{0};      // caller
  std::atomic<bool> inputStateChanged{false};        // caller: useSystemEvents changed under a window
  std::atomic<void (*)()> refreshCallback{nullptr};  // caller; called on the caller's thread
  std::atomic<int> snapshotResult{-1};        // the stopping caller: -1 not attempted, 0 failed, 1 written
  std::atomic<std::uint64_t> framesDrawn{0};  // drawing thread: frames drawn whole, counted once each
  // Whether every frame is read back into the pixel cache (drawing thread: set as the window
  // opens where exposes or a snapshot at stop need it, and when a snapshot is first asked for).
  std::atomic<bool> readBackEveryFrame{false};
  // A snapshot's caller sets it: the drawing thread is to read the frame on the drawable back
  // between frames; it clears it when done, or as it ends, and wakes the caller.
  std::atomic<std::uint32_t> readBackRequested{0};

  // The threads and their locks. drawingThread belongs to the caller that started it (joined by
  // the caller that stops it, or detached by Application_Release; the next opening and the exit
  // wait until a released thread is gone, by its system id). drawMutex is the I/O lock: a
  // frame holds it, and so does a caller between Application_EnterIOMutex and EndIOMutex.
  std::thread drawingThread;
  pid_t drawingThreadId = 0;  // set by the drawing thread before it reports ready
  harrow::runtime::IoLock drawMutex;
  harrow::runtime::ReadyEvent readyEvent;  // the drawing thread has opened its window, or failed to

  // Input, under eventMutex: recorded by the window procedure on the drawing thread (or by the
  // caller through the record functions), popped into the contexts once per frame.
  std::mutex eventMutex;
  KeyboardContext* keyboardContexts = nullptr;
  PointerContext* pointerContexts = nullptr;
  double mouseX = 0.0;
  double mouseY = 0.0;
  harrow::runtime::EventQueue<PointerContext> mouseQueue;
  harrow::runtime::EventQueue<KeyboardContext> keyboardQueue;
  bool warpPending = false;  // a pointer move asked for from another thread, done by the drawing thread
  std::int32_t warpX = 0;
  std::int32_t warpY = 0;

  // The background colour, under backgroundMutex: set by either thread, read at every frame.
  std::mutex backgroundMutex;
  float backgroundColor[3] = {0.0f, 0.0f, 0.0f};

  // The drawing thread's own: made, used and released there. windowOpened and pixelCacheEnabled
  // are set before the thread reports ready, connectionLost as it ends; the caller reads them
  // after that.
  std::unique_ptr<harrow::platform::WindowHost> host;  // the window (or headless drawable) and its GL context
  std::vector<harrow::platform::WindowMessage> messages;
  std::uint32_t pendingKey = 0;
  std::uint32_t windowStyle = 0;  // plug-in build: caption buttons the narrow window keeps
  alignas(VGL_STATEMACHINE_STORAGE_ALIGN) unsigned char graphicsContext[VGL_STATEMACHINE_STORAGE_SIZE] = {};
  std::uint8_t textureBuffer[harrow::runtime::kTextureBufferSide * harrow::runtime::kTextureBufferSide * 4] =
      {};
  std::vector<std::uint8_t> readBack;                    // the frame in progress, read back
  std::chrono::steady_clock::time_point frameSendStart;  // when the frame being shown was sent
  bool pixelCacheEnabled = false;
  bool windowOpened = false;
  bool connectionLost = false;  // the X server went away

  // The last whole frame, blue-green-red-alpha rows bottom-up, with its size: published by the
  // drawing thread under frameMutex, read by snapshots under it (the drawing thread, its only
  // writer, reads it without).
  std::mutex frameMutex;
  std::vector<std::uint8_t> pixelCache;
  std::int32_t pixelCacheWidth = 0;
  std::int32_t pixelCacheHeight = 0;

  // Writes the placement off the drawing thread: requested by the drawing thread, flushed from
  // any thread (its own lock guards it; see preferences_writer.h).
  harrow::runtime::PreferencesWriter preferencesWriter;

  // The panel served to web browsers, or null: set by the caller before the drawing thread starts
  // (Application_Serve) and freed with the record; its threads are its own (panel_server.h). While
  // it exists the drawing thread reads frames back for it whenever a viewer is connected.
  std::unique_ptr<harrow::runtime::PanelServer, harrow::runtime::PanelServerDeleter> server;
};
// NOLINTEND(readability-identifier-naming)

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
// kNotDrawn: the I/O lock stayed taken; kUnchanged: the frame equals the one on screen and was
// not sent to GL (nor read back), which still shows it.
enum class FrameResult : std::uint8_t { kNotDrawn, kDrawn, kUnchanged };
FrameResult display_scene(Application& application);
// The caller asked for a frame (Application_Draw's paint request, not an expose).
void frame_requested(Application& application);
void perform_draw(Application& application);
void window_procedure(Application& application, const platform::WindowMessage& message);
void toggle_full_screen(Application& application);
void load_screen_state(Application& application, std::int32_t state);
void fill_pixel_cache(Application& application);
void draw_pixel_cache(Application& application);
// Whether frames are read back into the pixel cache at all: for snapshots and exposes, or for
// the viewers of a served panel.
inline bool keeps_frames(const Application& a) { return a.pixelCacheEnabled || a.server != nullptr; }
// A viewer came to a served panel: it is sent the frame on screen, read back now where the
// drawable still holds it, else with the next frame, which is then drawn whatever it holds.
void refresh_viewers(Application& application);
// The frame just read back into the pixel cache, to the viewers of a served panel.
void publish_to_viewers(Application& application);
// The drawing thread, between frames: the frame on the drawable read back for a snapshot asked
// for (readBackRequested), and every frame from then on.
void serve_read_back(Application& application);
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
void cursor_pos_request_callback(void* user, std::uint32_t pointer_id, float x, float y);
void perform_pending_warp(Application& application);

inline constexpr int kPress = 1;
inline constexpr int kRelease = 2;

}  // namespace harrow::runtime

#endif
