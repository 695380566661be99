// X11 + GLX host.

#include "harrow/platform/window_host.h"

namespace harrow::platform {

// Not built yet: without a window backend the runtime draws headless.
std::unique_ptr<WindowHost> create_x11_host(const WindowRequest&, HostError* error) {
  if (error != nullptr) {
    *error = {};
  }
  return nullptr;
}

bool x11_display_available() { return false; }

}  // namespace harrow::platform
