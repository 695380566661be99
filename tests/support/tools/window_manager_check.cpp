// harrow_window_manager_check: exits 0 when a window manager manages the screen of $DISPLAY
// (another client holds the root window's substructure redirection), 1 when none does, 2 when
// the display cannot be opened. Its own process, so that its X error handler is nobody else's.

#include <X11/Xlib.h>

namespace {

bool g_refused = false;

int on_error(Display*, XErrorEvent* event) {
  g_refused = event->error_code == BadAccess;
  return 0;
}

}  // namespace

int main() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return 2;
  }
  XSetErrorHandler(on_error);
  // Only one client may redirect the root's substructure: the window manager.
  XSelectInput(display, DefaultRootWindow(display), SubstructureRedirectMask);
  XSync(display, False);
  XCloseDisplay(display);
  return g_refused ? 0 : 1;
}
