// The window procedure: each window message handled on the drawing thread, the window states
// and F11, and the window's preferences.

#include "application_record.h"
#include "harrow/platform/files.h"
#include "vgl/frame.h"
#include "window_geometry.h"

namespace harrow::runtime {
namespace {

using platform::MessageKind;
using platform::WindowMessage;

// Move, size and activation show the window's content again, drawn anew: the drawable may
// have lost it, so the next frame is drawn even when it equals the last one.
void request_redraw(Application& a) {
  vglForgetLastFrame();
  if (a.descriptor->asynchronousDraw != 0) {
    a.drawRequested = 1;
  } else if (a.drawRequested.load() == 0) {
    draw_pixel_cache(a);
  }
}

bool top_level(const Application& a) {
  return a.parentWindow == 0 && a.host != nullptr && !a.host->headless();
}

Placement normal_placement(const Application& a) {
  return {a.windowX, a.windowY, a.clientWidth, a.clientHeight};
}

void handle_key_down(Application& a, const WindowMessage& m) {
  if (m.system_key) {
    // Alt held: only F10 reaches the panel.
    if (m.special_key == platform::kKeyF10) {
      record_keyboard_event(a, platform::kKeyF10, kPress, m.modifiers);
    }
    a.pendingKey = 0;
    return;
  }
  a.pendingKey = m.special_key;
  if (m.special_key == platform::kKeyF11 && top_level(a)) {
    toggle_full_screen(a);
  }
  if (a.pendingKey != 0) {
    record_keyboard_event(a, a.pendingKey, kPress, m.modifiers);
  }
  a.pendingKey = 0;
  // The character of the key follows as its own press; its release comes with the key up.
  if (m.special_key == 0 && m.character != 0) {
    a.pendingKey = m.character;
    record_keyboard_event(a, a.pendingKey, kPress, m.modifiers);
  }
}

}  // namespace

void window_procedure(Application& a, const WindowMessage& m) {
  switch (m.kind) {
    case MessageKind::kClose:
    case MessageKind::kDestroy:
      a.cancelled = 1;
      a.stopRequested = true;
      return;
    case MessageKind::kMove:
      if (m.x < 1 || m.y < 1) {
        return;
      }
      // Full-screen positions are not the window's normal placement.
      if (a.windowState == kStateNormal || a.windowState == kStateBorderless) {
        a.windowX = m.x;
        a.windowY = m.y;
        if (top_level(a)) {
          request_window_preferences(a);
        }
      }
      request_redraw(a);
      return;
    case MessageKind::kSize:
      if (m.width <= 0 || m.height <= 0) {
        return;
      }
      if (m.width != a.clientWidth || m.height != a.clientHeight) {
        a.clientWidth = m.width;
        a.clientHeight = m.height;
        if (top_level(a) && (a.windowState == kStateNormal || a.windowState == kStateBorderless)) {
          request_window_preferences(a);
        }
      }
      request_redraw(a);
      return;
    case MessageKind::kActivate:
      request_redraw(a);
      return;
    case MessageKind::kDeactivate:
      return;
    case MessageKind::kPaint:
      // Exposed: the next frame is drawn whatever it holds.
      vglForgetLastFrame();
      frame_requested(a);
      return;
    case MessageKind::kPointerMove:
      if (auto p = client_to_panel(m.x, m.y, a.clientWidth, a.clientHeight, a.descriptor->screenWidth,
                                   a.descriptor->screenHeight)) {
        record_mouse_pos(a, p->x, p->y);
      }
      return;
    case MessageKind::kButtonDown:
    case MessageKind::kButtonUp:
      if (m.button >= 1 && m.button <= 3) {
        record_mouse_event(a, m.button, m.kind == MessageKind::kButtonDown ? kPress : kRelease, m.modifiers);
      }
      return;
    case MessageKind::kWheel:
      record_mouse_event(a, m.wheel_delta > 0 ? 4 : 5, kPress, m.modifiers);
      return;
    case MessageKind::kKeyDown:
      handle_key_down(a, m);
      return;
    case MessageKind::kKeyUp:
      if (a.pendingKey != 0) {
        record_keyboard_event(a, a.pendingKey, kRelease, m.modifiers);
      }
      a.pendingKey = 0;
      return;
  }
}

void frame_requested(Application& a) {
  if (a.descriptor->asynchronousDraw != 0) {
    a.drawRequested = 1;
  } else if (a.drawRequested.load() == 0) {
    draw_pixel_cache(a);
  }
}

void toggle_full_screen(Application& a) {
  if (a.descriptor->asynchronousDraw != 0) {
    a.drawRequested = 1;
  }
  const Placement saved{a.savedRect.x, a.savedRect.y, a.savedRect.width, a.savedRect.height};
  const ToggleResult next = toggle_full_screen_state(a.windowState, normal_placement(a), saved,
                                                     a.maxWindowWidth, a.maxWindowHeight);
  a.savedRect = {next.saved.x, next.saved.y, next.saved.width, next.saved.height};
  a.windowX = next.normal.x;
  a.windowY = next.normal.y;
  a.clientWidth = next.normal.width;
  a.clientHeight = next.normal.height;
  load_screen_state(a, next.state);
  if (a.host != nullptr) {
    a.host->take_focus();
  }
}

void load_screen_state(Application& a, std::int32_t state) {
  if (a.host == nullptr) {
    return;
  }
  vglForgetLastFrame();
  const platform::ScreenRect monitor = a.host->monitor_rect();
  const ScreenState target = screen_state_geometry(
      state, {monitor.x, monitor.y, monitor.width, monitor.height}, a.aspectRatio, normal_placement(a));
  a.windowState = target.state;
  platform::WindowStyle style = platform::WindowStyle::kFramed;
  if (target.state == kStateBorderless) {
    style = platform::WindowStyle::kBorderless;
  } else if (target.state >= kStateFullScreenAspect) {
    style = platform::WindowStyle::kFullScreen;
  }
  a.host->place(style, {target.client.x, target.client.y, target.client.width, target.client.height});
  if (target.state >= kStateFullScreenAspect) {
    // The full-screen client size is known now; the configure notice confirms it later.
    a.clientWidth = target.client.width;
    a.clientHeight = target.client.height;
  }
}

void request_window_preferences(Application& a) {
  if (a.preferencesPath.empty() || a.parentWindow != 0) {
    return;
  }
  if (!a.preferencesFolderToMake.empty()) {
    // Made for the first write only: a folder removed later is the user's choice.
    harrow::platform::create_private_folders(a.preferencesFolderToMake);
    a.preferencesFolderToMake.clear();
  }
  // In the full-screen states the stored placement is the normal one the window returns to.
  Placement p = normal_placement(a);
  if (a.windowState >= kStateFullScreenAspect) {
    p = {a.savedRect.x, a.savedRect.y, a.savedRect.width, a.savedRect.height};
  }
  a.preferencesWriter.request(a.preferencesPath, {p, a.windowState});
}

}  // namespace harrow::runtime
