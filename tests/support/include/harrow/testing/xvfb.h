#ifndef HARROW_TESTING_XVFB_H
#define HARROW_TESTING_XVFB_H

// Tests on a real X server: an Xvfb of their own on a free display number (-displayfd, so
// parallel tests never collide; no window manager), real input through xdotool (XTEST), and a
// close request as a window manager would send it (a WM_DELETE_WINDOW client message).

#include <dlfcn.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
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
  int status = -1;  // exit status, or -1 when it did not run or ended by a signal
  std::string output;
};

// Runs a program (looked up in PATH) with DISPLAY set, waits for it and collects its output.
CommandResult run_on_display(const std::string& display, const std::vector<std::string>& argv);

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
