// The input queues: events recorded by the window procedure, popped into the contexts once per
// frame, the pointer position, and the panel's cursor requests.

#include "application_record.h"

namespace harrow::runtime {

// Queues a button event stamped with the first pointer context's id and the last position from
// record_mouse_pos. Nothing is queued while system events are off or the descriptor has no pointer
// contexts.
void record_mouse_event(Application& a, std::uint32_t button, int kind, std::uint32_t modifiers) {
  if (a.useSystemEvents.load() == 0) {
    return;
  }
  std::lock_guard guard(a.eventMutex);
  if (a.descriptor->pointerContextCount == 0) {
    return;
  }
  PointerContext entry{};
  entry.id = a.descriptor->pointerContextNames[0].id;
  entry.x = static_cast<float>(a.mouseX);
  entry.y = static_cast<float>(a.mouseY);
  entry.button = button;
  entry.pressed = kind == kPress ? 1 : 0;
  entry.released = kind == kRelease ? 1 : 0;
  entry.modifiers = modifiers;
  a.mouseQueue.push(entry);  // a full queue drops the event
}

// Same as record_mouse_event for keys, using the first keyboard context's id; no position is
// carried.
void record_keyboard_event(Application& a, std::uint32_t key, int kind, std::uint32_t modifiers) {
  if (a.useSystemEvents.load() == 0) {
    return;
  }
  std::lock_guard guard(a.eventMutex);
  if (a.descriptor->keyboardContextCount == 0) {
    return;
  }
  KeyboardContext entry{};
  entry.id = a.descriptor->keyboardContextNames[0].id;
  entry.key = key;
  entry.pressed = kind == kPress ? 1 : 0;
  entry.released = kind == kRelease ? 1 : 0;
  entry.modifiers = modifiers;
  a.keyboardQueue.push(entry);
}

void record_mouse_pos(Application& a, double x, double y) {
  if (a.useSystemEvents.load() == 0) {
    return;
  }
  std::lock_guard guard(a.eventMutex);
  a.mouseX = x;
  a.mouseY = y;
}

// Moves at most one queued event into the context with its id. With the queue empty, the first
// context's key, modifiers and flags are cleared, so a press is seen for one pop only.
void pop_keyboard_event(Application& a) {
  if (a.useSystemEvents.load() == 0) {
    return;
  }
  std::lock_guard guard(a.eventMutex);
  KeyboardContext entry{};
  if (a.keyboardQueue.pop(entry)) {
    if (KeyboardContext* context = Application_FindKeyboardContext(&a, static_cast<std::int32_t>(entry.id))) {
      *context = entry;
    }
  } else if (a.descriptor->keyboardContextCount > 0) {
    KeyboardContext& first = a.keyboardContexts[0];
    first.key = 0;
    first.modifiers = 0;
    first.pressed = 0;
    first.released = 0;
  }
}

// Like pop_keyboard_event, but when the queue is empty the first pointer context also takes the
// current position, so it keeps following the pointer.
void pop_mouse_event(Application& a) {
  if (a.useSystemEvents.load() == 0) {
    return;
  }
  std::lock_guard guard(a.eventMutex);
  PointerContext entry{};
  if (a.mouseQueue.pop(entry)) {
    if (PointerContext* context = Application_FindPointerContext(&a, static_cast<std::int32_t>(entry.id))) {
      *context = entry;
    }
  } else if (a.descriptor->pointerContextCount > 0) {
    PointerContext& first = a.pointerContexts[0];
    first.button = 0;
    first.modifiers = 0;
    first.pressed = 0;
    first.released = 0;
    first.x = static_cast<float>(a.mouseX);
    first.y = static_cast<float>(a.mouseY);
  }
}

// An id of 0xFFFFFFFF matches every pointer context. With system events on, the real pointer is
// moved too; that id becomes -1 in the call, which Application_SetMousePos treats as any pointer.
void cursor_pos_request_callback(void* user, std::uint32_t pointer_id, float x, float y) {
  auto* a = static_cast<Application*>(user);
  if (a == nullptr) {
    return;
  }
  for (std::uint32_t i = 0; i < a->descriptor->pointerContextCount; ++i) {
    if (pointer_id == 0xFFFFFFFFu || a->pointerContexts[i].id == pointer_id) {
      a->pointerContexts[i].x = x;
      a->pointerContexts[i].y = y;
    }
  }
  if (a->useSystemEvents.load() != 0) {
    Application_SetMousePos(a, x, y, static_cast<std::int32_t>(pointer_id));
  }
}

// Takes the warp stored by Application_SetMousePos and clears it under the lock, so it happens
// once, then warps outside the lock and only while focused. The y value is flipped from a
// bottom-left origin: with clientHeight 600, y 100 goes to 500.
void perform_pending_warp(Application& a) {
  std::int32_t x = 0;
  std::int32_t y = 0;
  {
    std::lock_guard guard(a.eventMutex);
    if (!a.warpPending) {
      return;
    }
    a.warpPending = false;
    x = a.warpX;
    y = a.warpY;
  }
  if (a.host != nullptr && a.host->focused()) {
    a.host->warp_pointer(x, a.clientHeight - y);
  }
}

}  // namespace harrow::runtime

using namespace harrow::runtime;

extern "C" {

void Application_UseSystemEvents(Application* application, std::uint8_t flag) {
  if (application == nullptr) {
    return;
  }
  application->useSystemEvents = flag;
  // With a window open, the drawing thread is woken to pick up the change.
  if (application->window.load() != 0) {
    application->inputStateChanged = true;
    application->wakeup.signal();
  }
}

void Application_ShowEventCursors(Application* application, std::uint8_t flag) {
  if (application != nullptr) {
    application->showEventCursors = flag;
  }
}

double Application_GetMousePosX(Application* application) {
  if (application == nullptr) {
    return 0.0;
  }
  // record_mouse_pos writes the position under this same lock.
  std::lock_guard guard(application->eventMutex);
  return application->mouseX;
}

double Application_GetMousePosY(Application* application) {
  if (application == nullptr) {
    return 0.0;
  }
  std::lock_guard guard(application->eventMutex);
  return application->mouseY;
}

void Application_SetMousePos(Application* application, double x, double y, std::int32_t pointer_id) {
  if (application == nullptr) {
    return;
  }
  Application& a = *application;
  // Only -1 or the first pointer context's id moves the pointer; any other id is ignored.
  if (pointer_id != -1 && (a.descriptor->pointerContextCount == 0 ||
                           static_cast<std::uint32_t>(pointer_id) != first_pointer_id(a))) {
    return;
  }
  // Panel units are used as client pixels here, origin bottom left.
  const auto client_x = static_cast<std::int32_t>(x);
  if (on_drawing_thread(a)) {
    if (a.host != nullptr && a.host->focused()) {
      a.host->warp_pointer(client_x, a.clientHeight - static_cast<std::int32_t>(y));
    }
    return;
  }
  // Only the drawing thread talks to the window system: hand the move over to it. The client
  // height is read there.
  if (a.window.load() == 0) {
    // With no window, the request is dropped.
    return;
  }
  {
    std::lock_guard guard(a.eventMutex);
    // A later request made before the drawing thread runs overwrites this one.
    a.warpPending = true;
    a.warpX = client_x;
    a.warpY = static_cast<std::int32_t>(y);
  }
  a.wakeup.signal();
}

}  // extern "C"
