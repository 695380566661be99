// X11 + GLX host: a window on the drawing thread's own X connection, with a GLX context
// (RGBA 8 bits each, 8 stencil bits, no depth, double-buffered).
//
// X errors: Xlib's default handlers end the process, and the process may be a simulator that
// must live on. Loss of our connection goes to a per-connection exit handler that marks the
// host lost (the connection is never touched again); protocol errors of our connections are
// trapped around the calls that may fail; errors of other connections go to the handlers that
// were installed before ours, which are put back when our last connection closes.

#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xge.h>
#include <X11/extensions/Xrandr.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <set>
#include <string_view>

#include "harrow/platform/input_translation.h"
#include "harrow/platform/gl_context.h"
#include "harrow/platform/window_host.h"

namespace harrow::platform {
namespace {

// --- error handling shared by every connection of the process --------------------------------
//
// Xlib keeps one error handler and one I/O error handler for the whole process. Ours are
// installed while one of our connections may be open and the previous ones are put back when
// the last goes: the host may unload the library that holds ours, and Xlib would then call into
// unmapped code on the host's next error. A handler the host installed over ours meanwhile is
// left in place.

struct ErrorHandlers {
  std::multiset<Display*> our_displays;  // a pointer freed by one host may be opened by another
  int users = 0;                         // live ErrorHandlerUse objects
  XErrorHandler previous_error = nullptr;
  XIOErrorHandler previous_io = nullptr;
};

std::mutex g_error_mutex;
ErrorHandlers g_handlers;  // guarded by g_error_mutex
thread_local int t_trapped_error = 0;
thread_local bool t_forwarding = false;

// Calls the handler that was there before ours, once per error: a host handler installed over
// ours that forwards to the one it replaced would otherwise bring the error back here for ever.
template <class Handler, class... Args>
int forward(Handler previous, Args... args) {
  if (previous == nullptr || t_forwarding)
    return 0;
  t_forwarding = true;
  const int result = previous(args...);
  t_forwarding = false;
  return result;
}

int on_error(Display* display, XErrorEvent* event) {
  XErrorHandler previous = nullptr;
  {
    std::lock_guard guard(g_error_mutex);
    if (g_handlers.our_displays.count(display) != 0) {
      t_trapped_error = event->error_code;  // never fatal on our own connections
      return 0;
    }
    previous = g_handlers.previous_error;
  }
  return forward(previous, display, event);
}

int on_io_error(Display* display) {
  XIOErrorHandler previous = nullptr;
  {
    std::lock_guard guard(g_error_mutex);
    if (g_handlers.our_displays.count(display) != 0)
      return 0;  // the connection's exit handler takes over
    previous = g_handlers.previous_io;
  }
  return forward(previous, display);
}

// Puts `previous` back unless someone installed a handler over `ours`. Xlib cannot tell which
// handler is installed without setting one: ours is set while looking, so that an error in
// between is still forwarded to the previous handler.
template <class Handler>
void restore_unless_replaced(Handler (*set)(Handler), Handler ours, Handler previous) {
  const Handler current = set(ours);
  set(current == ours ? previous : current);
}

// Our handlers stay installed while one of these lives; the connection it is told about is
// treated as ours until it ends.
class ErrorHandlerUse {
 public:
  ErrorHandlerUse() {
    std::lock_guard guard(g_error_mutex);
    if (g_handlers.users++ == 0) {
      g_handlers.previous_error = XSetErrorHandler(on_error);
      g_handlers.previous_io = XSetIOErrorHandler(on_io_error);
    }
  }
  ~ErrorHandlerUse() {
    std::lock_guard guard(g_error_mutex);
    if (display_ != nullptr)
      g_handlers.our_displays.erase(g_handlers.our_displays.find(display_));
    if (--g_handlers.users == 0) {
      restore_unless_replaced<XErrorHandler>(XSetErrorHandler, on_error, g_handlers.previous_error);
      restore_unless_replaced<XIOErrorHandler>(XSetIOErrorHandler, on_io_error, g_handlers.previous_io);
    }
  }
  ErrorHandlerUse(const ErrorHandlerUse&) = delete;
  ErrorHandlerUse& operator=(const ErrorHandlerUse&) = delete;

  // Errors of `display` are trapped from now on; call once, with a connection still open.
  void adopt(Display* display) {
    std::lock_guard guard(g_error_mutex);
    display_ = display;
    g_handlers.our_displays.insert(display);
  }

 private:
  Display* display_ = nullptr;
};

// Runs `call` with protocol errors of `display` trapped; true when it raised none.
template <class Call>
bool trapped(Display* display, Call&& call) {
  t_trapped_error = 0;
  call();
  XSync(display, False);
  const bool ok = t_trapped_error == 0;
  t_trapped_error = 0;
  return ok;
}

bool has_extension(const char* list, std::string_view name) {
  if (list == nullptr)
    return false;
  std::string_view all(list);
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find(' ', pos);
    if (end == std::string_view::npos)
      end = all.size();
    if (all.substr(pos, end - pos) == name)
      return true;
    pos = end + 1;
  }
  return false;
}

// libXext keeps, per connection, a record for each extension it serves (MIT-SHM, the Generic
// Event extension, RandR), created by the first call that needs it. Created on a dead connection
// it goes wrong: Xlib's extension query then answers from an uninitialised reply, and libXext
// 1.3.4 frees a Generic Event record whose version query failed but leaves it in its
// process-wide list, where the process's next connection trips over it (a crash in
// XextFindDisplay). GLX did that whenever a lost connection was closed: Xlib runs the closing
// hooks newest first, so GLX's, registered at the first GLX call, ran after libXext had dropped
// its MIT-SHM record, and GLX's release of the window's shared image (XShmDetach) created it
// anew. Created here, before any GLX call, the records outlive GLX's closing hook.
void create_extension_records(Display* display) {
  int event_base = 0;
  int error_base = 0;
  XShmQueryExtension(display);
  XGEQueryExtension(display, &event_base, &error_base);
  XRRQueryExtension(display, &event_base, &error_base);
}

struct MotifHints {
  unsigned long flags;
  unsigned long functions;
  unsigned long decorations;
  long input_mode;
  unsigned long status;
};

constexpr long kInputEvents =
    KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
constexpr long kWindowEvents = StructureNotifyMask | ExposureMask | FocusChangeMask;

class X11Host final : public WindowHost {
 public:
  // Opens the connection with our error handlers already in place; connected() tells.
  explicit X11Host(const WindowRequest& request) : display_(XOpenDisplay(nullptr)), request_(request) {
    if (display_ == nullptr)
      return;
    handlers_.adopt(display_);
    XSetIOErrorExitHandler(display_, &X11Host::on_connection_lost, this);
    create_extension_records(display_);
  }

  ~X11Host() override {
    if (display_ == nullptr)
      return;
    if (!lost_.load()) {
      release_if_current();
      if (context_ != nullptr)
        glXDestroyContext(display_, context_);
      if (window_ != 0)
        XDestroyWindow(display_, window_);
      if (colormap_ != 0)
        XFreeColormap(display_, colormap_);
    }
    // A lost connection is closed too: Xlib has marked it dead and sends nothing on it any
    // more, and closing it releases the display for the GL library, which would otherwise wait
    // on it at exit.
    XCloseDisplay(display_);
  }

  bool connected() const { return display_ != nullptr; }
  bool create(HostError* error);

  bool headless() const override { return false; }
  std::uintptr_t handle() const override { return window_; }
  bool make_current() override {
    return !lost_.load() && glXMakeContextCurrent(display_, window_, window_, context_) == True;
  }
  void release_current() override {
    if (!lost_.load())
      release_if_current();
  }
  void close_window() override {
    if (lost_.load())
      return;
    release_if_current();
    if (window_ != 0) {
      XDestroyWindow(display_, window_);
      window_ = 0;
    }
    XFlush(display_);
  }
  void swap_buffers() override {
    if (!lost_.load())
      glXSwapBuffers(display_, window_);
  }
  // The GL driver asks the server for the window's size at the first clear or draw after a
  // swap. When the server cannot answer (it is gone), Mesa's software loader (22.3) takes what
  // its stack held as that size, reallocates the window's buffers to it and rasterises the
  // frame past them. So the driver asks here, at a clear of no buffer that rasterises nothing,
  // and a connection found lost then, or before, draws nothing more.
  bool prepare_drawable() override {
    if (lost_.load())
      return false;
    glClear(0);
    return !lost_.load();
  }
  void set_swap_interval(int interval) override;
  WaitResult wait_messages(int wake_fd, int timeout_ms, std::vector<WindowMessage>& out) override;
  void place(WindowStyle style, const ScreenRect& client) override;
  void set_input_enabled(bool enabled) override {
    if (lost_.load())
      return;
    XSelectInput(display_, window_, kWindowEvents | (enabled ? kInputEvents : 0));
    XFlush(display_);
  }
  ScreenRect monitor_rect() override;
  void warp_pointer(std::int32_t x, std::int32_t y) override {
    if (lost_.load())
      return;
    XWarpPointer(display_, None, window_, 0, 0, 0, 0, x, y);
    XFlush(display_);
  }
  // As the server has it, not as this connection's events have told it so far: a focus set just
  // now (by the user, the window manager or a test) may not have reached the event queue yet, and
  // a warp asked for meanwhile would be lost. One round trip; asked only for a warp.
  bool focused() const override {
    if (lost_.load())
      return false;
    Window focus = None;
    int revert_to = 0;
    XGetInputFocus(display_, &focus, &revert_to);
    return focus == window_;
  }
  void take_focus() override {
    if (lost_.load())
      return;
    trapped(display_, [&] {
      XRaiseWindow(display_, window_);
      XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
    });
  }

 private:
  static void on_connection_lost(Display*, void* self) { static_cast<X11Host*>(self)->lost_ = true; }
  // Releases our context when it is this thread's current one, and nothing else: the host is
  // destroyed on the thread that stops the panel, which may be a simulator's thread with a GL
  // context of its own current.
  void release_if_current() {
    if (context_ != nullptr && glXGetCurrentContext() == context_ && glXGetCurrentDisplay() == display_)
      glXMakeContextCurrent(display_, None, None, nullptr);
  }
  void translate(XEvent& event, std::vector<WindowMessage>& out);
  void set_size_hints(bool limited);
  void root_position(std::int32_t& x, std::int32_t& y);

  ErrorHandlerUse handlers_;  // first: our handlers outlive the connection's closing
  Display* display_;
  WindowRequest request_;
  Window window_ = 0;
  Colormap colormap_ = 0;
  GLXContext context_ = nullptr;
  Atom wm_protocols_ = 0;
  Atom wm_delete_ = 0;
  std::atomic<bool> lost_{false};
  std::int32_t x_ = 0;
  std::int32_t y_ = 0;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

bool choose_config(Display* display, int screen, bool transparent, GLXFBConfig* chosen,
                   XVisualInfo** visual) {
  const int attributes[] = {GLX_X_RENDERABLE,
                            True,
                            GLX_DRAWABLE_TYPE,
                            GLX_WINDOW_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_X_VISUAL_TYPE,
                            GLX_TRUE_COLOR,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            GLX_ALPHA_SIZE,
                            8,
                            GLX_STENCIL_SIZE,
                            8,
                            GLX_DOUBLEBUFFER,
                            True,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, screen, attributes, &count);
  if (configs == nullptr)
    return false;
  const int wanted_depth = transparent ? 32 : 24;
  int best = -1;
  int best_score = -1;
  for (int i = 0; i < count; ++i) {
    XVisualInfo* info = glXGetVisualFromFBConfig(display, configs[i]);
    if (info == nullptr)
      continue;
    int depth_bits = 0;
    glXGetFBConfigAttrib(display, configs[i], GLX_DEPTH_SIZE, &depth_bits);
    const int score = (info->depth == wanted_depth ? 2 : 0) + (depth_bits == 0 ? 1 : 0);
    XFree(info);
    if (score > best_score) {
      best_score = score;
      best = i;
    }
  }
  if (best >= 0) {
    *chosen = configs[best];
    *visual = glXGetVisualFromFBConfig(display, configs[best]);
  }
  XFree(configs);
  return best >= 0 && *visual != nullptr;
}

bool X11Host::create(HostError* error) {
  const int screen = DefaultScreen(display_);
  const Window root = RootWindow(display_, screen);
  GLXFBConfig config = nullptr;
  XVisualInfo* visual = nullptr;
  if (!choose_config(display_, screen, request_.transparent, &config, &visual)) {
    *error = {-2, "no GLX frame-buffer configuration with RGBA 8 and stencil 8"};
    return false;
  }
  const Window parent = request_.parent != 0 ? static_cast<Window>(request_.parent) : root;
  colormap_ = XCreateColormap(display_, root, visual->visual, AllocNone);
  XSetWindowAttributes attributes{};
  attributes.colormap = colormap_;
  attributes.border_pixel = 0;
  attributes.background_pixmap = None;
  attributes.event_mask = kWindowEvents | kInputEvents;
  x_ = request_.client.x;
  y_ = request_.client.y;
  width_ = std::max(1, request_.client.width);
  height_ = std::max(1, request_.client.height);
  const bool made = trapped(display_, [&] {
    window_ = XCreateWindow(display_, parent, x_, y_, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), 0, visual->depth, InputOutput, visual->visual,
                            CWColormap | CWBorderPixel | CWBackPixmap | CWEventMask, &attributes);
  });
  XFree(visual);
  if (!made || window_ == 0) {
    window_ = 0;
    *error = {-2, "XCreateWindow failed"};
    return false;
  }
  if (request_.parent == 0) {
    wm_protocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wm_delete_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display_, window_, &wm_delete_, 1);
    XStoreName(display_, window_, request_.title.c_str());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                    XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(request_.title.data()),
                    static_cast<int>(request_.title.size()));
    XClassHint class_hint{const_cast<char*>("harrowPanel"), const_cast<char*>("harrowPanel")};
    XSetClassHint(display_, window_, &class_hint);
    set_size_hints(true);
  }
  Bool detectable = False;
  XkbSetDetectableAutoRepeat(display_, True, &detectable);
  context_ = nullptr;
  trapped(display_, [&] { context_ = glXCreateNewContext(display_, config, GLX_RGBA_TYPE, nullptr, True); });
  if (context_ == nullptr) {
    *error = {-3, "glXCreateNewContext failed"};
    return false;
  }
  XMapWindow(display_, window_);
  XSync(display_, False);
  if (!make_current()) {
    *error = {-3, "glXMakeContextCurrent failed"};
    return false;
  }
  keep_gl_driver_loaded();
  return true;
}

void X11Host::set_size_hints(bool limited) {
  XSizeHints* hints = XAllocSizeHints();
  if (hints == nullptr)
    return;
  // Positions given to the window (here and in every later move) are the client area's, as the
  // runtime stores and restores them: static gravity asks a window manager that frames the
  // window to put the frame around the client area where it is, not the frame's corner there.
  // The frame extents are not needed for that, and many window managers never publish them.
  hints->flags = USPosition | USSize | PWinGravity;
  hints->win_gravity = StaticGravity;
  hints->x = x_;
  hints->y = y_;
  hints->width = width_;
  hints->height = height_;
  if (limited && request_.max_width > 0 && request_.max_height > 0) {
    hints->flags |= PMaxSize | PAspect;
    hints->max_width = request_.max_width;
    hints->max_height = request_.max_height;
    hints->min_aspect.x = hints->max_aspect.x = request_.max_width;
    hints->min_aspect.y = hints->max_aspect.y = request_.max_height;
  }
  XSetWMNormalHints(display_, window_, hints);
  XFree(hints);
}

void X11Host::set_swap_interval(int interval) {
  if (lost_.load())
    return;
  const char* extensions = glXQueryExtensionsString(display_, DefaultScreen(display_));
  if (has_extension(extensions, "GLX_EXT_swap_control")) {
    using Function = void (*)(Display*, GLXDrawable, int);
    if (auto f = reinterpret_cast<Function>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalEXT")))) {
      trapped(display_, [&] { f(display_, window_, interval); });
    }
  } else if (has_extension(extensions, "GLX_MESA_swap_control")) {
    using Function = int (*)(unsigned);
    if (auto f = reinterpret_cast<Function>(
            glXGetProcAddressARB(reinterpret_cast<const GLubyte*>("glXSwapIntervalMESA")))) {
      f(static_cast<unsigned>(interval));
    }
  }
}

WaitResult X11Host::wait_messages(int wake_fd, int timeout_ms, std::vector<WindowMessage>& out) {
  if (lost_.load())
    return WaitResult::kConnectionLost;
  // Events Xlib has read already would not wake the poll below.
  if (XEventsQueued(display_, QueuedAfterFlush) == 0 && !lost_.load()) {
    pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake_fd, POLLIN, 0}};
    int n = 0;
    do {
      n = poll(fds, 2, timeout_ms);
    } while (n < 0 && errno == EINTR);
    if (n == 0)
      return WaitResult::kTimeout;
  }
  while (!lost_.load() && XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    if (lost_.load())
      break;
    translate(event, out);
  }
  return lost_.load() ? WaitResult::kConnectionLost : WaitResult::kReady;
}

void X11Host::root_position(std::int32_t& x, std::int32_t& y) {
  Window child = 0;
  int rx = 0;
  int ry = 0;
  const Window reference = request_.parent != 0 ? static_cast<Window>(request_.parent)
                                                : RootWindow(display_, DefaultScreen(display_));
  if (XTranslateCoordinates(display_, window_, reference, 0, 0, &rx, &ry, &child)) {
    x = rx;
    y = ry;
  }
}

void X11Host::translate(XEvent& event, std::vector<WindowMessage>& out) {
  switch (event.type) {
    case ConfigureNotify: {
      if (event.xconfigure.window != window_)
        return;
      std::int32_t x = event.xconfigure.x;
      std::int32_t y = event.xconfigure.y;
      root_position(x, y);
      if (x != x_ || y != y_) {
        x_ = x;
        y_ = y;
        out.push_back({.kind = MessageKind::kMove, .x = x, .y = y});
      }
      if (event.xconfigure.width != width_ || event.xconfigure.height != height_) {
        width_ = event.xconfigure.width;
        height_ = event.xconfigure.height;
        out.push_back({.kind = MessageKind::kSize, .width = width_, .height = height_});
      }
      return;
    }
    case FocusIn:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
        return;
      out.push_back({.kind = MessageKind::kActivate});
      return;
    case FocusOut:
      if (event.xfocus.mode == NotifyGrab || event.xfocus.mode == NotifyUngrab)
        return;
      out.push_back({.kind = MessageKind::kDeactivate});
      return;
    case Expose:
      if (event.xexpose.count == 0)
        out.push_back({.kind = MessageKind::kPaint});
      return;
    case ClientMessage:
      if (event.xclient.message_type == wm_protocols_ && wm_delete_ != 0 &&
          static_cast<Atom>(event.xclient.data.l[0]) == wm_delete_) {
        out.push_back({.kind = MessageKind::kClose});
      }
      return;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_) {
        window_ = 0;  // gone: never destroyed again
        out.push_back({.kind = MessageKind::kDestroy});
      }
      return;
    case MotionNotify:
      out.push_back({.kind = MessageKind::kPointerMove,
                     .x = event.xmotion.x,
                     .y = event.xmotion.y,
                     .modifiers = translate_x_modifiers(event.xmotion.state)});
      return;
    case ButtonPress:
    case ButtonRelease: {
      const ButtonTranslation b = translate_x_button(event.xbutton.button);
      const std::uint32_t modifiers = translate_x_modifiers(event.xbutton.state);
      // The position of a button message is that of the pointer when it happened.
      out.push_back({.kind = MessageKind::kPointerMove, .x = event.xbutton.x, .y = event.xbutton.y});
      if (b.kind == ButtonTranslation::Kind::kButton) {
        out.push_back({.kind = event.type == ButtonPress ? MessageKind::kButtonDown : MessageKind::kButtonUp,
                       .button = b.button,
                       .modifiers = modifiers});
      } else if (b.kind == ButtonTranslation::Kind::kWheel && event.type == ButtonPress) {
        out.push_back({.kind = MessageKind::kWheel, .wheel_delta = b.wheel_delta, .modifiers = modifiers});
      }
      return;
    }
    case KeyPress: {
      char text[16];
      KeySym keysym = NoSymbol;
      XLookupString(&event.xkey, text, sizeof text, &keysym, nullptr);
      const KeyTranslation k = translate_keysym(static_cast<std::uint32_t>(keysym), event.xkey.state);
      out.push_back({.kind = MessageKind::kKeyDown,
                     .modifiers = translate_x_modifiers(event.xkey.state),
                     .special_key = k.special_key,
                     .character = k.character,
                     .system_key = (event.xkey.state & Mod1Mask) != 0});
      return;
    }
    case KeyRelease:
      out.push_back({.kind = MessageKind::kKeyUp, .modifiers = translate_x_modifiers(event.xkey.state)});
      return;
    default:
      return;
  }
}

void X11Host::place(WindowStyle style, const ScreenRect& client) {
  if (lost_.load() || window_ == 0 || request_.parent != 0)
    return;
  const Atom motif = XInternAtom(display_, "_MOTIF_WM_HINTS", False);
  // Decorations: border, resize handle and title always in the framed style, then as many of
  // window menu, minimise and maximise as the window keeps.
  constexpr unsigned long kBorder = 2, kResize = 4, kTitle = 8, kMenu = 16, kMinimize = 32, kMaximize = 64;
  unsigned long decorations = 0;
  if (style == WindowStyle::kFramed) {
    decorations = kBorder | kResize | kTitle;
    const unsigned long buttons[] = {kMenu, kMinimize, kMaximize};
    for (int i = 0; i < std::clamp(request_.caption_buttons, 0, 3); ++i)
      decorations |= buttons[i];
  }
  MotifHints hints{2, 0, decorations, 0, 0};  // flags: decorations
  XChangeProperty(display_, window_, motif, motif, 32, PropModeReplace,
                  reinterpret_cast<unsigned char*>(&hints), 5);
  // Full screen for a window manager that reads it; without one the move below does it all.
  const Atom wm_state = XInternAtom(display_, "_NET_WM_STATE", False);
  const Atom fullscreen = XInternAtom(display_, "_NET_WM_STATE_FULLSCREEN", False);
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = window_;
  message.xclient.message_type = wm_state;
  message.xclient.format = 32;
  message.xclient.data.l[0] = style == WindowStyle::kFullScreen ? 1 : 0;  // add or remove
  message.xclient.data.l[1] = static_cast<long>(fullscreen);
  message.xclient.data.l[3] = 1;
  XSendEvent(display_, RootWindow(display_, DefaultScreen(display_)), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &message);
  set_size_hints(style != WindowStyle::kFullScreen);
  XMoveResizeWindow(display_, window_, client.x, client.y, static_cast<unsigned>(std::max(1, client.width)),
                    static_cast<unsigned>(std::max(1, client.height)));
  XFlush(display_);
}

ScreenRect X11Host::monitor_rect() {
  const int screen = DefaultScreen(display_);
  ScreenRect whole{0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  if (lost_.load())
    return whole;
  int event_base = 0;
  int error_base = 0;
  if (!XRRQueryExtension(display_, &event_base, &error_base))
    return whole;
  int count = 0;
  XRRMonitorInfo* monitors = nullptr;
  trapped(display_, [&] { monitors = XRRGetMonitors(display_, RootWindow(display_, screen), True, &count); });
  if (monitors == nullptr)
    return whole;
  const std::int32_t cx = x_ + width_ / 2;
  const std::int32_t cy = y_ + height_ / 2;
  ScreenRect found = whole;
  for (int i = 0; i < count; ++i) {
    const XRRMonitorInfo& m = monitors[i];
    if (cx >= m.x && cx < m.x + m.width && cy >= m.y && cy < m.y + m.height) {
      found = {m.x, m.y, m.width, m.height};
      break;
    }
    if (i == 0)
      found = {m.x, m.y, m.width, m.height};  // the window is off every monitor: the first
  }
  XRRFreeMonitors(monitors);
  return found.width > 0 && found.height > 0 ? found : whole;
}

}  // namespace

std::unique_ptr<WindowHost> create_x11_host(const WindowRequest& request, HostError* error) {
  HostError local;
  HostError& e = error != nullptr ? *error : local;
  e = {};
  auto host = std::make_unique<X11Host>(request);
  if (!host->connected()) {
    return nullptr;  // no display: code 0, the caller goes headless
  }
  if (!host->create(&e)) {
    return nullptr;
  }
  return host;
}

bool x11_display_available() {
  ErrorHandlerUse handlers;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr)
    return false;
  handlers.adopt(display);
  XCloseDisplay(display);
  return true;
}

}  // namespace harrow::platform
