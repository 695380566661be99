// The caller's side of the runtime: the record's life, the draw request, the I/O lock and the
// accessors. Everything here may run on the caller's thread while the drawing thread draws.

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "application_record.h"
#include "draw_request.h"
#include "driver_gate.h"
#include "harrow/environment.h"
#include "harrow/platform/files.h"
#include "preferences.h"
#include "serving/panel_server.h"
#include "vgl/context.h"
#include "window_geometry.h"

namespace harrow::runtime {
namespace {

constexpr auto kSynchronousPoll = std::chrono::milliseconds(5);
constexpr auto kReleasedRecordsLimit = std::chrono::seconds(5);
constexpr std::int32_t kDefaultPosition = 50;

template <class T>
T* allocate_zeroed(std::uint32_t count) {
  if (count == 0) {
    return nullptr;
  }
  return static_cast<T*>(std::calloc(count, sizeof(T)));
}

void restore_context_ids(Application& a) {
  const PanelDescriptor& d = *a.descriptor;
  for (std::uint32_t i = 0; i < d.keyboardContextCount; ++i) {
    a.keyboardContexts[i] = KeyboardContext{};
    a.keyboardContexts[i].id = d.keyboardContextNames[i].id;
  }
  for (std::uint32_t i = 0; i < d.pointerContextCount; ++i) {
    a.pointerContexts[i] = PointerContext{};
    a.pointerContexts[i].id = d.pointerContextNames[i].id;
  }
}

void release_record(Application* a) {
  const PanelDescriptor& d = *a->descriptor;
  if (a->layerContexts != nullptr) {
    for (std::uint32_t i = 0; i < d.layerCount; ++i) {
      if (a->layerContexts[i] != nullptr && d.layers[i].free != nullptr) {
        d.layers[i].free(a->layerContexts[i]);
      }
    }
  }
  std::free(static_cast<void*>(a->layerContexts));
  std::free(a->keyboardContexts);
  std::free(a->pointerContexts);
  std::free(a->textureSlots);
  delete a;
}

bool descriptor_valid(const PanelDescriptor* d) {
  return d != nullptr && (d->layerCount == 0 || d->layers != nullptr) &&
         (d->pointerContextCount == 0 || d->pointerContextNames != nullptr) &&
         (d->keyboardContextCount == 0 || d->keyboardContextNames != nullptr);
}

// The records whose drawing threads run: those a caller will stop and join, and those released
// without waiting, whose threads are detached and free them as they end. The next opening and
// the exit wait until those threads are gone from the system, not only done with their records:
// a thread still on its way out would meet the next panel's, or a leak checker at exit.
// Process-wide (one per copy of the runtime); guarded by its mutex.
struct RunningPanels {
  std::mutex mutex;
  std::condition_variable released_ended;
  std::vector<Application*> joinable;
  int released = 0;                     // released records not yet freed by their threads
  std::vector<pid_t> released_threads;  // the system's ids of their threads
};

RunningPanels& running_panels() {
  // Never destroyed: a released thread may end while the process exits.
  static auto* panels = new RunningPanels();
  return *panels;
}

void forget_joinable(RunningPanels& panels, Application* a) { std::erase(panels.joinable, a); }

void free_released_record(Application* a) {
  release_record(a);
  RunningPanels& panels = running_panels();
  {
    std::lock_guard guard(panels.mutex);
    --panels.released;
  }
  panels.released_ended.notify_all();
}

// Waits for the threads of released records to free them and then to end. False when `limit`
// passed first.
bool wait_for_released_threads(std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  RunningPanels& panels = running_panels();
  std::vector<pid_t> threads;
  {
    std::unique_lock guard(panels.mutex);
    if (!panels.released_ended.wait_until(guard, end, [&] { return panels.released == 0; })) {
      return false;
    }
    threads.swap(panels.released_threads);
  }
  // Past their records, the threads only return through the C++ and C libraries.
  for (const pid_t tid : threads) {
    while (!thread_gone(tid)) {
      if (std::chrono::steady_clock::now() > end) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  return true;
}

// At exit. The thread that ends the process has closed the driver gate already where it used a
// panel (its ending guard runs before every exit handler); one that never did closes it here,
// which holds only if the driver registered nothing after this handler. The drawing threads are
// not stopped: stopping releases the window and GL context in a driver that may be torn down by
// now, and the process ends around them anyway. What the panels leave on disk is written here,
// none of it needing GL or X: the snapshot from the last whole frame and the placement.
void end_panels_at_exit() {
  close_driver_gate();
  RunningPanels& panels = running_panels();
  std::vector<Application*> joinable;
  {
    std::lock_guard guard(panels.mutex);
    joinable = panels.joinable;
  }
  for (Application* a : joinable) {
    write_snapshot_at_stop(*a);
    flush_window_preferences(*a);
  }
}

void track_running_panel(Application& a) {
  static std::once_flag exit_handler;
  std::call_once(exit_handler, [] { std::atexit(end_panels_at_exit); });
  RunningPanels& panels = running_panels();
  std::lock_guard guard(panels.mutex);
  panels.joinable.push_back(&a);
}

void post_paint(Application& a) {
  if (!a.paintPosted.exchange(true)) {
    a.wakeup.signal();
  }
}

// Every entry point a host uses on a panel: the host's thread gets its ending guard. Not the
// drawing thread (the panel's own code may call these): it never ends the process.
void note_caller(const Application& a) {
  if (!on_drawing_thread(a)) {
    note_host_thread();
  }
}

}  // namespace

void place_at_requested_size(Application& a) {
  a.windowX = 0;
  a.windowY = 0;
  a.clientWidth = a.requestedClientWidth > 0 ? a.requestedClientWidth
                                             : static_cast<std::int32_t>(a.descriptor->screenWidth);
  a.clientHeight = a.requestedClientHeight > 0 ? a.requestedClientHeight
                                               : static_cast<std::int32_t>(a.descriptor->screenHeight);
  a.windowState = kStateNormal;
}

namespace {

// The module's preferences file: beside it, or in the user's configuration folder when the
// module's folder cannot be written (an installed program or plug-in); that folder is made when
// the placement is first written.
void choose_preferences_file(Application& a, const std::string& module) {
  const std::string beside = preferences_path(module);
  const bool writable = harrow::platform::folder_is_writable(module.substr(0, module.rfind('/')));
  a.preferencesPath =
      preferences_location(beside, writable, std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
  if (a.preferencesPath != beside) {
    a.preferencesFolderToMake = a.preferencesPath.substr(0, a.preferencesPath.rfind('/'));
  }
}

void read_placement(Application& a) {
  const auto design_width = static_cast<std::int32_t>(a.descriptor->screenWidth);
  const auto design_height = static_cast<std::int32_t>(a.descriptor->screenHeight);
  const std::string state = read_preference(a.preferencesPath, "Window", "State", "0");
  if (auto parsed = parse_state(state)) {
    a.windowState = *parsed;
  }
  const std::string fallback =
      format_position({kDefaultPosition, kDefaultPosition, design_width, design_height});
  const Placement p = parse_position(read_preference(a.preferencesPath, "Window", "Position", fallback),
                                     design_width, design_height);
  a.windowX = p.x;
  a.windowY = p.y;
  a.clientWidth = p.width;
  a.clientHeight = p.height;
  // A window that starts borderless or in full screen returns to this placement.
  a.savedRect = {p.x, p.y, p.width, p.height};
}

}  // namespace

std::uint32_t first_pointer_id(const Application& a) {
  return a.descriptor->pointerContextCount > 0 ? a.descriptor->pointerContextNames[0].id : 0;
}

void start_drawing_thread(Application& a) {
  a.stopRequested = false;
  a.threadEnd = ThreadEnd::kRunning;
  a.snapshotResult = -1;
  a.windowOpened = false;
  a.paintPosted = false;
  a.drawRequested = 0;
  a.threadRunning = true;
  try {
    a.drawingThread = std::thread(read_messages, &a);
  } catch (...) {
    a.threadRunning = false;
    std::puts("cannot create thread.");
    std::fflush(stdout);
    return;
  }
  a.readyEvent.wait();
  // After the window opened: the GL driver is loaded, and the exit handlers it registers as it
  // loads run after this one.
  track_running_panel(a);
}

void stop_drawing_thread(Application& a) {
  if (!a.drawingThread.joinable()) {
    return;
  }
  a.stopRequested = true;
  a.wakeup.signal();
  if (on_drawing_thread(a)) {
    // Called from the panel's own code on the drawing thread: it ends after this frame; a
    // thread never joins itself, so the caller's next stop joins it.
    return;
  }
  {
    RunningPanels& panels = running_panels();
    std::lock_guard guard(panels.mutex);
    forget_joinable(panels, &a);
  }
  // The thread releases its window, GL context and connection itself before it ends.
  a.drawingThread.join();
}

void write_snapshot_at_stop(Application& a) {
  // Once per stop, and only after a window that kept its frames.
  if (!a.snapshotPath.empty() && a.pixelCacheEnabled && a.snapshotResult.load() == -1) {
    a.snapshotResult = write_snapshot_file(a, a.snapshotPath) ? 1 : 0;
  }
}

void end_of_drawing_thread(Application& a) {
  if (a.threadEnd.exchange(ThreadEnd::kEnded) == ThreadEnd::kReleased) {
    free_released_record(&a);
  }
}

}  // namespace harrow::runtime

using namespace harrow::runtime;

extern "C" {

Application* Application_Allocate(const PanelDescriptor* descriptor, const void* module_handle) {
  if (!descriptor_valid(descriptor)) {
    return nullptr;
  }
  auto* a = new (std::nothrow) Application();
  if (a == nullptr) {
    return nullptr;
  }
  a->descriptor = descriptor;
  a->moduleHandle = module_handle;
  a->aspectRatio = 1.0;
  const PanelDescriptor& d = *descriptor;
  bool ok = a->wakeup.valid();
  if (ok && d.layerCount > 0) {
    a->layerContexts = allocate_zeroed<void*>(d.layerCount);
    ok = a->layerContexts != nullptr;
    for (std::uint32_t i = 0; ok && i < d.layerCount; ++i) {
      if (d.layers[i].alloc != nullptr) {
        a->layerContexts[i] = d.layers[i].alloc();
        ok = a->layerContexts[i] != nullptr;
      }
    }
  }
  if (ok && d.keyboardContextCount > 0) {
    a->keyboardContexts = allocate_zeroed<KeyboardContext>(d.keyboardContextCount);
    ok = a->keyboardContexts != nullptr;
  }
  if (ok && d.pointerContextCount > 0) {
    a->pointerContexts = allocate_zeroed<PointerContext>(d.pointerContextCount);
    ok = a->pointerContexts != nullptr;
  }
  if (ok && d.textureSlotCount > 0) {
    a->textureSlots = allocate_zeroed<vgl_texture>(d.textureSlotCount);
    ok = a->textureSlots != nullptr;
  }
  if (!ok) {
    release_record(a);
    return nullptr;
  }
  restore_context_ids(*a);
  a->headlessRequested = harrow::headless_requested();
  if (const char* snapshot = std::getenv("HARROW_SNAPSHOT"); snapshot != nullptr) {
    a->snapshotPath = snapshot;
  }
  const std::string module = harrow::platform::module_path(module_handle);
  if (!module.empty()) {
    choose_preferences_file(*a, module);
  }
  return a;
}

void Application_Free(Application* application) {
  if (application == nullptr) {
    return;
  }
  note_caller(*application);
  if (harrow::runtime::this_thread_is_ending() && application->drawingThread.joinable()) {
    // Freed as the process ends (a host's exit handler): the drawing thread waits at the closed
    // driver gate and is never joined; it keeps the record.
    Application_Release(application);
    return;
  }
  stop_drawing_thread(*application);
  if (application->drawingThread.joinable()) {
    // Freed from its own drawing thread: the record must outlive that thread, so it stays.
    return;
  }
  write_snapshot_at_stop(*application);
  if (glob_pr_vglStatemachine == reinterpret_cast<vgl_statemachine*>(application->graphicsContext)) {
    glob_pr_vglStatemachine = nullptr;
  }
  application->moduleHandle = nullptr;
  release_record(application);
}

void Application_Release(Application* application) {
  if (application == nullptr) {
    return;
  }
  Application& a = *application;
  note_caller(a);
  if (!a.drawingThread.joinable() || on_drawing_thread(a)) {
    // No thread to wait for (or the thread itself asks): nothing here can block.
    Application_Free(application);
    return;
  }
  // Both need no GL and no X: the last whole frame, and the placement of the last accepted move
  // or size (the writer thread only writes files).
  write_snapshot_at_stop(a);
  flush_window_preferences(a);
  a.stopRequested = true;
  a.wakeup.signal();
  {
    RunningPanels& panels = running_panels();
    std::lock_guard guard(panels.mutex);
    forget_joinable(panels, &a);
    ++panels.released;
    panels.released_threads.push_back(a.drawingThreadId);
  }
  expect_drawing_thread_end(a.drawingThreadId);
  // The port is free when the release returns; the drawing thread's frames go nowhere from now.
  if (a.server != nullptr) {
    a.server->stop();
  }
  // A host may exit right after unloading, while this thread ends a frame in the GL driver: the
  // unloading thread's ending guard closes the driver gate first.
  a.drawingThread.detach();
  // From here the record belongs to whichever side is last: the thread frees it as it ends, or
  // it has ended already and it is freed here.
  if (a.threadEnd.exchange(ThreadEnd::kReleased) == ThreadEnd::kEnded) {
    free_released_record(&a);
  }
}

void Application_Reset(Application* application) {
  if (application == nullptr) {
    return;
  }
  Application& a = *application;
  const PanelDescriptor& d = *a.descriptor;
  // With a drawing thread the panel must not change in the middle of a frame.
  const bool lock = a.threadRunning.load();
  if (lock) {
    a.drawMutex.lock();
  }
  for (std::uint32_t i = 0; i < d.layerCount; ++i) {
    if (d.layers[i].init != nullptr) {
      d.layers[i].init(a.layerContexts[i]);
    }
  }
  {
    std::lock_guard guard(a.eventMutex);
    restore_context_ids(a);
  }
  if (d.resetBehaviours != nullptr) {
    d.resetBehaviours();
  }
  {
    std::lock_guard guard(a.eventMutex);
    a.mouseQueue.clear();
    a.keyboardQueue.clear();
  }
  if (lock) {
    a.drawMutex.unlock();
  }
}

int Application_CreateWindow(Application* application, ApplicationWindow parent_window) {
  if (application == nullptr) {
    return 0;
  }
  Application& a = *application;
  note_caller(a);
  // A panel opened as the process ends would wait at the closed driver gate for ever.
  if (harrow::runtime::this_thread_is_ending()) {
    return 0;
  }
  Application_Reset(application);
  if (a.window.load() != 0) {
    return 1;
  }
  const PanelDescriptor& d = *a.descriptor;
  if (d.screenWidth == 0 || d.screenHeight == 0 || d.screenWidth > kMaxClientSide ||
      d.screenHeight > kMaxClientSide) {
    return 0;
  }
  a.aspectRatio = static_cast<double>(d.screenWidth) / static_cast<double>(d.screenHeight);
  a.maxWindowWidth = static_cast<std::int32_t>(d.screenWidth);
  a.maxWindowHeight = static_cast<std::int32_t>(d.screenHeight);
  a.parentWindow = parent_window;
  stop_drawing_thread(a);
  if (a.drawingThread.joinable()) {
    return 0;  // called from the drawing thread itself
  }
  // A record released a moment ago (its library unloaded and loaded again) may still be ending
  // its drawing thread, which shares the graphics library's and the panel's globals with this one.
  if (!wait_for_released_threads(kReleasedRecordsLimit)) {
    std::puts("the previous panel is still closing.");
    std::fflush(stdout);
    return 0;
  }
  const bool headless = a.headlessRequested.load() || (!a.hostChoices && harrow::headless_requested());
  a.headlessRequested = headless;
  if (parent_window != 0 || headless) {
    place_at_requested_size(a);
  } else {
    read_placement(a);
  }
  start_drawing_thread(a);
  // Whether the window opened, not whether it is still open: a user may close it at once.
  return a.windowOpened ? 1 : 0;
}

int Application_Draw(Application* application) {
  if (application == nullptr) {
    return 0;
  }
  Application& a = *application;
  note_caller(a);
  const PanelDescriptor& d = *a.descriptor;
  if (d.setAsynchronousAck != nullptr) {
    d.setAsynchronousAck();
  }
  // As the process ends the drawing thread draws no more frames: nothing to ask for or wait for.
  if (a.threadRunning.load() && a.cancelled.load() == 0 && !harrow::runtime::this_thread_is_ending()) {
    if (d.asynchronousDraw == 0) {
      a.drawRequested = 1;
      post_paint(a);
      // Every exit of the drawing thread sets `cancelled`, so this never waits for a thread
      // that is gone; the drawing thread wakes this wait as soon as the frame is shown.
      while (a.drawRequested.load() != 0 && a.cancelled.load() == 0 && a.threadRunning.load()) {
        wait_while_equal(a.drawRequested, 1, kSynchronousPoll);
      }
    } else if (a.drawRequested.load() == 0) {
      post_paint(a);
    }
  }
  if (auto refresh = a.refreshCallback.load(); refresh != nullptr) {
    refresh();
  }
  return 0;
}

int Application_RefreshCallback(Application* application, void (*function)()) {
  if (application == nullptr) {
    return 1;
  }
  application->refreshCallback = function;
  return 0;
}

std::uint32_t Application_Cancelled(Application* application) {
  return application != nullptr ? application->cancelled.load() : 0;
}

void Application_EnterIOMutex(Application* application) {
  if (application != nullptr) {
    note_caller(*application);
    application->drawMutex.lock();
  }
}

void Application_EndIOMutex(Application* application) {
  if (application != nullptr) {
    application->drawMutex.unlock();
  }
}

void Application_setBackgroundColorIndex(Application* application, const vgl_color* color_table,
                                         std::uint32_t index) {
  if (application == nullptr || color_table == nullptr) {
    return;
  }
  const PanelDescriptor& d = *application->descriptor;
  // Out of the descriptor's table the entry does not exist: keep the colour.
  if (color_table == d.colorTable && d.colorCount != nullptr && index >= *d.colorCount) {
    return;
  }
  // The drawing thread reads the colour at every frame, whichever thread sets it.
  std::lock_guard guard(application->backgroundMutex);
  application->backgroundColor[0] = color_table[index].red;
  application->backgroundColor[1] = color_table[index].green;
  application->backgroundColor[2] = color_table[index].blue;
}

const PanelDescriptor* Application_GetParams(Application* application) {
  return application != nullptr ? application->descriptor : nullptr;
}

ApplicationWindow Application_GetWindow(Application* application) {
  return application != nullptr ? application->window.load() : 0;
}

void* Application_GetLayerContext(Application* application, std::uint32_t index) {
  if (application == nullptr || index >= application->descriptor->layerCount) {
    return nullptr;
  }
  return application->layerContexts[index];
}

KeyboardContext* Application_GetKeyboardContext(Application* application, std::uint32_t index) {
  if (application == nullptr || index >= application->descriptor->keyboardContextCount) {
    return nullptr;
  }
  return &application->keyboardContexts[index];
}

PointerContext* Application_GetPointerContext(Application* application, std::uint32_t index) {
  if (application == nullptr || index >= application->descriptor->pointerContextCount) {
    return nullptr;
  }
  return &application->pointerContexts[index];
}

KeyboardContext* Application_FindKeyboardContext(Application* application, std::int32_t id) {
  if (application == nullptr) {
    return nullptr;
  }
  for (std::uint32_t i = 0; i < application->descriptor->keyboardContextCount; ++i) {
    if (id == -1 || application->keyboardContexts[i].id == static_cast<std::uint32_t>(id)) {
      return &application->keyboardContexts[i];
    }
  }
  return nullptr;
}

PointerContext* Application_FindPointerContext(Application* application, std::int32_t id) {
  if (application == nullptr) {
    return nullptr;
  }
  for (std::uint32_t i = 0; i < application->descriptor->pointerContextCount; ++i) {
    if (id == -1 || application->pointerContexts[i].id == static_cast<std::uint32_t>(id)) {
      return &application->pointerContexts[i];
    }
  }
  return nullptr;
}

int Application_SetClientSize(Application* application, std::int32_t width, std::int32_t height) {
  if (application == nullptr || application->window.load() != 0 || width <= 0 || height <= 0 ||
      width > kMaxClientSide || height > kMaxClientSide) {
    return 0;
  }
  application->requestedClientWidth = width;
  application->requestedClientHeight = height;
  return 1;
}

int Application_SetHostChoices(Application* application, int headless, const char* preferences_path) {
  if (application == nullptr || application->window.load() != 0 || application->threadRunning.load()) {
    return 0;
  }
  Application& a = *application;
  a.hostChoices = true;
  a.headlessRequested = headless != 0;
  a.snapshotPath.clear();
  a.preferencesPath = preferences_path != nullptr ? preferences_path : "";
  a.preferencesFolderToMake.clear();
  return 1;
}

int Application_Serve(Application* application, const char* address, int view_only, char* message,
                      std::size_t message_size) {
  std::string text;
  int served = 0;
  if (application == nullptr || address == nullptr) {
    text = "no panel or no address";
  } else if (application->window.load() != 0 || application->threadRunning.load()) {
    text = "the panel is served before its window opens";
  } else if (application->server != nullptr) {
    text = "the panel is served already";
  } else {
    ServeRequest request;
    request.address = address;
    request.view_only = view_only != 0;
    if (const char* token = std::getenv("HARROW_SERVE_TOKEN"); token != nullptr) {
      request.token = token;
    }
    PanelServer::Started started = PanelServer::start(*application, request);
    text = std::move(started.message);
    if (started.server != nullptr) {
      application->server.reset(started.server.release());
      served = 1;
    }
  }
  if (message != nullptr && message_size > 0) {
    const std::size_t length = std::min(text.size(), message_size - 1);
    std::memcpy(message, text.data(), length);
    message[length] = '\0';
  }
  return served;
}

int Application_WaitForFrame(Application* application, std::int32_t limit_ms) {
  if (application == nullptr || limit_ms < 0) {
    return 0;
  }
  Application& a = *application;
  if (!a.threadRunning.load() || a.cancelled.load() != 0 || on_drawing_thread(a) ||
      harrow::runtime::this_thread_is_ending()) {
    return 0;
  }
  // Read before the request: a frame drawn from now on took the I/O lock after this caller (or
  // any other) last released it, so it shows what was written under it.
  const std::uint64_t before = a.framesDrawn.load();
  a.drawRequested = 1;
  post_paint(a);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  while (a.framesDrawn.load() == before) {
    if (a.cancelled.load() != 0 || !a.threadRunning.load() || std::chrono::steady_clock::now() >= end) {
      return 0;
    }
    std::this_thread::sleep_for(kSynchronousPoll / 5);
  }
  return 1;
}

}  // extern "C"
