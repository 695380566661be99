#ifndef HARROW_TESTING_XVFB_H
#define HARROW_TESTING_XVFB_H

// Tests on a real X server: an Xvfb of their own on a free display number (-displayfd, so
// parallel tests never collide; no window manager unless the test starts one), real input
// through xdotool (XTEST), and a close request as a window manager would send it (a
// WM_DELETE_WINDOW client message).

#include <dlfcn.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace harrow::testing {

class XvfbServer {
 public:
  // Starts Xvfb with one screen of the given size and depth 24; null (and a reason) on failure.
  static std::unique_ptr<XvfbServer> start(int width = 1920, int height = 1080, std::string* error = nullptr);
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  const std::string& display() const { return display_; }  // ":N"
  pid_t pid() const { return pid_; }
  // Ends the server at once (SIGKILL), as a crashed or killed X server would.
  void kill_now();

 private:
  XvfbServer(pid_t pid, std::string display) : pid_(pid), display_(std::move(display)) {}
  pid_t pid_;
  std::string display_;
};

struct CommandResult {
  int status = -1;         // exit status, or -1 when it did not run, ended by a signal or timed out
  bool timed_out = false;  // still running at the limit, and killed
  std::string output;
};

// Runs a program (looked up in PATH) with DISPLAY set, waits for it and collects its output.
// A program still running after `limit` (an `xdotool ... --sync` waiting for a window that never
// comes) is killed and reported on standard error, so that a fault fails the test, not hangs it.
CommandResult run_on_display(const std::string& display, const std::vector<std::string>& argv,
                             std::chrono::milliseconds limit = std::chrono::seconds(60));

// xdotool with the given arguments; true when it succeeded.
bool xdotool(const std::string& display, const std::vector<std::string>& arguments);

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};
// Position and size of a window as the X server has it (xdotool getwindowgeometry).
std::optional<WindowGeometry> window_geometry(const std::string& display, std::uint64_t window);

// A window as the X server shows it (xwininfo). Its position is that of its top-left corner
// inside its border: for a window framed by a window manager, its client area. (xdotool's window
// geometry adds the window's offset in its frame once more.)
struct ScreenPosition {
  int x = 0;
  int y = 0;
  bool operator==(const ScreenPosition&) const = default;
};
inline void PrintTo(const ScreenPosition& p, std::ostream* out) { *out << "(" << p.x << ", " << p.y << ")"; }
struct WindowOnScreen {
  ScreenPosition position;
  bool viewable = false;
  bool framed = false;  // its parent is not the root window: a window manager's frame
};
std::optional<WindowOnScreen> window_on_screen(const std::string& display, std::uint64_t window);

// The colour of one pixel of a viewable window as 0xRRGGBB (client coordinates, origin top left);
// nullopt when it cannot be read.
std::optional<std::uint32_t> window_pixel(const std::string& display, std::uint64_t window, int x, int y);

// Starts a program (looked up in PATH) with DISPLAY set and the `environment` entries
// (NAME=VALUE) set or replaced, and returns at once; the program is ended with the test process.
// -1 when it cannot be started.
pid_t start_on_display(const std::string& display, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment = {});
// Its exit status once it ends; -1 when it ended by a signal or was still running after `limit`
// (it is then killed).
int wait_for_exit(pid_t pid, int limit_ms);

// The first window that `xdotool search` finds with `search` (e.g. {"--name", "^harrowPanel$"}),
// once there is one. Gives up, with the reason in `why`, when the `owner` process (a program that
// should open it; -1 when the window is this process's) ends first, or after `limit`.
std::optional<std::uint64_t> wait_for_window(const std::string& display,
                                             const std::vector<std::string>& search, pid_t owner,
                                             std::string* why,
                                             std::chrono::milliseconds limit = std::chrono::seconds(60));

// A window manager that frames windows (twm, reparenting each window into a frame with a title
// bar), started on a test's display with its built-in defaults (no user's .twmrc changes the
// frames). Ends with the object, or with the test process.
class WindowManager {
 public:
  // True when twm can be found in PATH.
  static bool installed();
  // Returns once twm manages the screen; null (and a reason) when it does not within 10 s.
  static std::unique_ptr<WindowManager> start(const std::string& display, std::string* error = nullptr);
  ~WindowManager();
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

 private:
  explicit WindowManager(pid_t pid) : pid_(pid) {}
  pid_t pid_;
};

// True when a window manager manages the display's screen.
bool window_manager_running(const std::string& display);

// Sends WM_DELETE_WINDOW to the window, as a window manager's close button does.
bool send_close_request(const std::string& display, std::uint64_t window);

// Mesa unloads its GL driver when the process's last X connection closes. Kept loaded, the leak
// checker can name the driver's own allocations at exit (suppressed as the driver's) instead of
// reporting them from an unknown module.
inline void keep_gl_driver_loaded() {
  static const bool pinned = [] {
    for (const char* library :
         {"libGLX_mesa.so.0", "swrast_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"}) {
      dlopen(library, RTLD_LAZY | RTLD_NODELETE);
    }
    return true;
  }();
  (void)pinned;
}

// What every windowed test does first: the GL driver kept loaded, an Xvfb of the test's own
// started, and the process pointed at it (DISPLAY set; HARROW_HEADLESS and HARROW_SNAPSHOT,
// which would keep the program off the display, cleared). Null (and a reason) on failure.
inline std::unique_ptr<XvfbServer> start_test_display(int width, int height, std::string* error) {
  keep_gl_driver_loaded();
  std::unique_ptr<XvfbServer> server = XvfbServer::start(width, height, error);
  if (server != nullptr) {
    setenv("DISPLAY", server->display().c_str(), 1);
    unsetenv("HARROW_HEADLESS");
    unsetenv("HARROW_SNAPSHOT");
  }
  return server;
}

}  // namespace harrow::testing

#endif
