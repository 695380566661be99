// harrow_x_simulator SCENARIO LIBRARY [CYCLES]: a simulator with an X connection and X error
// handlers of its own that loads the display plug-in LIBRARY with dlopen, opens it, draws a few
// cycles and unloads it, then checks that its own X state survived. Run as a child process by
// the tests, so that a crash is the child's status, not the test runner's. Prints one line per
// check and exits 0 when every check held, 1 when one failed; a crash or a hang (ended by an
// alarm) is a signal.
//
// Scenarios:
//   handler-before  installs its handlers, then loads and unloads the plug-in CYCLES times
//                   (default 2), with a BadWindow on its connection while the panel is open;
//                   after the last unload a BadWindow on its connection must reach its error
//                   handler, and the loss of its connection its I/O error handler.
//   handler-after   loads and opens the plug-in, installs its handlers on top, unloads; loads,
//                   opens and unloads again; then the same two errors must reach its handlers.
//   glx-context     makes a GLX context of its own current on this thread (a pbuffer on its own
//                   connection), loads, opens, draws and unloads the plug-in; its context must
//                   still be current and draw.

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <dlfcn.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

namespace {

int g_failures = 0;
int g_host_errors = 0;  // errors that reached the host's handler
int g_last_error_code = 0;
int g_last_request_code = 0;

void check(bool ok, const char* what) {
  std::printf("%s: %s\n", ok ? "ok" : "FAILED", what);
  std::fflush(stdout);
  g_failures += ok ? 0 : 1;
}

int host_error_handler(Display*, XErrorEvent* event) {
  ++g_host_errors;
  g_last_error_code = event->error_code;
  g_last_request_code = event->request_code;
  return 0;
}

// Xlib ends the process after an I/O error handler returns: this one reports and ends it with
// the status of the checks so far.
int host_io_error_handler(Display*) {
  std::printf("ok: the host's I/O error handler was called\n");
  std::fflush(stdout);
  _exit(g_failures == 0 ? 0 : 1);
}

void install_host_handlers() {
  XSetErrorHandler(host_error_handler);
  XSetIOErrorHandler(host_io_error_handler);
}

// The plug-in as a simulator drives it: load, open, a few cycles of lock and draw, unload.
class Plugin {
 public:
  explicit Plugin(const char* path) : path_(path) {}

  bool load() {
    handle_ = dlopen(path_, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
      std::printf("FAILED: dlopen: %s\n", dlerror());
      return false;
    }
    init_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PNL1_harrowPanel__init"));
    lockio_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PNL1_harrowPanel__lockio"));
    draw_ = reinterpret_cast<int (*)()>(dlsym(handle_, "PNL1_harrowPanel__draw"));
    const bool found = init_ != nullptr && lockio_ != nullptr && draw_ != nullptr;
    check(found, "the plug-in's exports are there");
    return found;
  }
  bool open() {
    const bool opened = init_() == 1;
    check(opened, "the plug-in opened its window");
    return opened;
  }
  void draw_cycles(int n) {
    for (int i = 0; i < n; ++i) {
      lockio_();
      draw_();
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
  void unload() {
    dlclose(handle_);
    handle_ = nullptr;
  }

 private:
  const char* path_;
  void* handle_ = nullptr;
  int (*init_)() = nullptr;
  int (*lockio_)() = nullptr;
  int (*draw_)() = nullptr;
};

// A window id that no longer exists on the server: made and destroyed by this connection.
Window vanished_window(Display* display) {
  const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
  XDestroyWindow(display, window);
  XSync(display, False);
  return window;
}

// A BadWindow on the host's connection must reach the host's handler once.
void provoke_bad_window(Display* display, const char* when) {
  const int before = g_host_errors;
  XMapWindow(display, vanished_window(display));
  XSync(display, False);
  const bool once = g_host_errors == before + 1;
  const bool bad_window = g_last_error_code == BadWindow && g_last_request_code == X_MapWindow;
  std::printf("%s: the host's error handler got the BadWindow of XMapWindow %s\n",
              once && bad_window ? "ok" : "FAILED", when);
  g_failures += once && bad_window ? 0 : 1;
}

// After the last unload: a BadWindow on the host's connection must reach the host's handler,
// then the loss of the connection its I/O error handler, which ends the process.
int provoke_errors(Display* display) {
  provoke_bad_window(display, "after unloading");
  shutdown(ConnectionNumber(display), SHUT_RDWR);
  XSync(display, False);
  check(false, "the loss of the connection reached the host's I/O error handler");
  return 1;
}

int handler_before(Display* display, Plugin& plugin, int cycles) {
  install_host_handlers();
  for (int cycle = 0; cycle < cycles; ++cycle) {
    if (!plugin.load() || !plugin.open())
      return 1;
    plugin.draw_cycles(3);
    provoke_bad_window(display, "while the panel is open");
    plugin.unload();
  }
  return provoke_errors(display);
}

int handler_after(Display* display, Plugin& plugin) {
  if (!plugin.load() || !plugin.open())
    return 1;
  install_host_handlers();
  plugin.draw_cycles(3);
  plugin.unload();
  if (!plugin.load() || !plugin.open())
    return 1;
  plugin.draw_cycles(3);
  plugin.unload();
  return provoke_errors(display);
}

struct OwnContext {
  GLXPbuffer pbuffer = 0;
  GLXContext context = nullptr;
};

bool make_own_context(Display* display, OwnContext& own) {
  const int attributes[] = {GLX_DRAWABLE_TYPE,
                            GLX_PBUFFER_BIT,
                            GLX_RENDER_TYPE,
                            GLX_RGBA_BIT,
                            GLX_RED_SIZE,
                            8,
                            GLX_GREEN_SIZE,
                            8,
                            GLX_BLUE_SIZE,
                            8,
                            None};
  int count = 0;
  GLXFBConfig* configs = glXChooseFBConfig(display, DefaultScreen(display), attributes, &count);
  if (configs == nullptr || count == 0)
    return false;
  const int size[] = {GLX_PBUFFER_WIDTH, 16, GLX_PBUFFER_HEIGHT, 16, None};
  own.pbuffer = glXCreatePbuffer(display, configs[0], size);
  own.context = glXCreateNewContext(display, configs[0], GLX_RGBA_TYPE, nullptr, True);
  XFree(configs);
  return own.context != nullptr &&
         glXMakeContextCurrent(display, own.pbuffer, own.pbuffer, own.context) == True;
}

// The host's context is current on this thread and draws into its pbuffer.
bool own_context_works(Display* display, const OwnContext& own, float red) {
  if (glXGetCurrentContext() != own.context || glXGetCurrentDisplay() != display ||
      glXGetCurrentDrawable() != own.pbuffer) {
    return false;
  }
  glClearColor(red, 0.0f, 1.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  unsigned char pixel[4] = {};
  glReadPixels(4, 4, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
  const int expected_red = static_cast<int>(red * 255.0f + 0.5f);
  return glGetError() == GL_NO_ERROR && std::abs(pixel[0] - expected_red) <= 1 && pixel[1] == 0 &&
         pixel[2] == 255;
}

int glx_context(Display* display, Plugin& plugin) {
  OwnContext own;
  if (!make_own_context(display, own)) {
    check(false, "the host made a GLX context of its own current");
    return 1;
  }
  check(own_context_works(display, own, 0.25f), "the host's context draws before loading");
  if (!plugin.load() || !plugin.open())
    return 1;
  check(own_context_works(display, own, 0.5f), "the host's context is current and draws after opening");
  plugin.draw_cycles(3);
  plugin.unload();
  check(own_context_works(display, own, 0.75f), "the host's context is current and draws after unloading");
  glXMakeContextCurrent(display, None, None, nullptr);
  glXDestroyContext(display, own.context);
  glXDestroyPbuffer(display, own.pbuffer);
  return g_failures == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr,
                 "usage: harrow_x_simulator handler-before|handler-after|glx-context LIBRARY [CYCLES]\n");
    return 2;
  }
  alarm(120);  // a hang ends as a signal, like a crash
  const std::string_view scenario = argv[1];
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "no X display\n");
    return 2;
  }
  Plugin plugin(argv[2]);
  if (scenario == "handler-before")
    return handler_before(display, plugin, argc == 4 ? std::atoi(argv[3]) : 2);
  if (scenario == "handler-after")
    return handler_after(display, plugin);
  if (scenario == "glx-context")
    return glx_context(display, plugin);
  std::fprintf(stderr, "unknown scenario %s\n", argv[1]);
  return 2;
}
