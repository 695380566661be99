#ifndef HARROW_PLATFORM_WINDOW_HOST_H
#define HARROW_PLATFORM_WINDOW_HOST_H

// The window system as the runtime sees it: a drawable with a current OpenGL context, and the
// window's events already translated into the runtime's window messages. One backend per file:
// X11 + GLX (x11_window.cpp) and headless EGL (headless_window.cpp). Every call is made on the
// thread that created the host (the drawing thread); nothing here is shared between threads.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace harrow::platform {

// Special-key codes as the panel receives them (65536 + n).
inline constexpr std::uint32_t kKeyF1 = 65537;  // F1..F12 are 65537..65548
inline constexpr std::uint32_t kKeyF10 = 65546;
inline constexpr std::uint32_t kKeyF11 = 65547;
inline constexpr std::uint32_t kKeyPageUp = 65549;
inline constexpr std::uint32_t kKeyPageDown = 65550;
inline constexpr std::uint32_t kKeyEnd = 65551;
inline constexpr std::uint32_t kKeyHome = 65552;
inline constexpr std::uint32_t kKeyLeft = 65553;
inline constexpr std::uint32_t kKeyUp = 65554;
inline constexpr std::uint32_t kKeyRight = 65555;
inline constexpr std::uint32_t kKeyDown = 65556;
inline constexpr std::uint32_t kKeyInsert = 65557;
inline constexpr std::uint32_t kKeyDelete = 65558;

// Modifier bits of input messages.
inline constexpr std::uint32_t kModifierShift = 1;
inline constexpr std::uint32_t kModifierControl = 2;

enum class MessageKind {
  kMove,         // x, y: new client position
  kSize,         // width, height: new client size
  kActivate,     // the window got the keyboard focus
  kDeactivate,   // the window lost it
  kPaint,        // the window needs its content again
  kClose,        // the user asked to close the window
  kDestroy,      // the window is gone
  kPointerMove,  // x, y: client position (origin top left)
  kButtonDown,   // button: 1 left, 2 right, 3 middle (the panel's numbering)
  kButtonUp,
  kWheel,    // wheel_delta: positive away from the user
  kKeyDown,  // special_key (0 when none), character (0 when none), system_key
  kKeyUp,
};

struct WindowMessage {
  MessageKind kind = MessageKind::kPaint;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t button = 0;
  std::int32_t wheel_delta = 0;
  std::uint32_t modifiers = 0;
  std::uint32_t special_key = 0;
  std::uint32_t character = 0;
  bool system_key = false;  // a key pressed with Alt (a "system" key)
};

// The look of the window in each state.
enum class WindowStyle {
  kFramed,      // caption, border, resizable
  kBorderless,  // no caption and no border
  kFullScreen,  // no caption and no border, and marked full screen for a window manager
};

struct ScreenRect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct WindowRequest {
  ScreenRect client;          // client position and size
  std::uintptr_t parent = 0;  // 0: top-level window
  bool transparent = false;   // an ARGB visual instead of a depth-24 one
  std::string title;          // UTF-8
  int caption_buttons = 3;    // window-menu, minimise and maximise buttons kept (0..3)
  double aspect_ratio = 1.0;  // size hints for a window manager
  std::int32_t max_width = 0;
  std::int32_t max_height = 0;
};

enum class WaitResult { kReady, kTimeout, kConnectionLost };

class WindowHost {
 public:
  virtual ~WindowHost() = default;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  virtual bool headless() const = 0;
  // Non-zero while the window exists (the X window id, or 1 for the headless drawable).
  virtual std::uintptr_t handle() const = 0;

  virtual bool make_current() = 0;
  virtual void release_current() = 0;
  // Releases the GL context and takes the window off the screen at once; the context and the
  // connection stay until the host is destroyed (closing them may unload driver modules).
  virtual void close_window() = 0;
  virtual void swap_buffers() = 0;
  // Lets the GL driver learn the drawable's size now, at a call that draws nothing; called on
  // the thread whose context is current, before anything is drawn after a swap. False when the
  // window can no longer be drawn: then nothing more may be sent to GL for it.
  virtual bool prepare_drawable() = 0;
  // Swap interval through the extension, only when the extension is listed.
  virtual void set_swap_interval(int interval) = 0;

  // Waits until `wake_fd` is readable or window events are pending (timeout_ms < 0: no limit),
  // then appends the translated messages of every pending event to `out`.
  virtual WaitResult wait_messages(int wake_fd, int timeout_ms, std::vector<WindowMessage>& out) = 0;

  // Moves and resizes the window to the client rectangle and gives it the style.
  virtual void place(WindowStyle style, const ScreenRect& client) = 0;
  virtual void set_input_enabled(bool enabled) = 0;
  // The monitor holding the window (RandR), else the whole screen.
  virtual ScreenRect monitor_rect() = 0;
  // Moves the pointer to a position in client coordinates (origin top left).
  virtual void warp_pointer(std::int32_t x, std::int32_t y) = 0;
  // Whether the window has the keyboard focus now (a warp moves the pointer only then).
  virtual bool focused() const = 0;
  virtual void take_focus() = 0;

 protected:
  WindowHost() = default;
};

// Why creating a host failed: the window could not be made (-2), or it has no GL context (-3).
struct HostError {
  int code = 0;
  std::string message;
};

std::unique_ptr<WindowHost> create_headless_host(std::int32_t width, std::int32_t height, HostError* error);

// Opens a connection to the X display named by DISPLAY (null when none can be opened: the
// caller then goes headless) and creates the window with its GLX context made current.
std::unique_ptr<WindowHost> create_x11_host(const WindowRequest& request, HostError* error);
// True when an X display can be opened (checked by opening and closing a connection).
bool x11_display_available();

}  // namespace harrow::platform

#endif
