#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <mutex>

#include "harrow/platform/gl_context.h"

namespace harrow::platform {
namespace {

// The libraries the GL dispatch layers load with dlopen: the vendor libraries (libGLX_mesa,
// libEGL_mesa) and the DRI drivers with the libraries they bring (LLVM, gallium).
bool is_gl_driver(const char* path) {
  return std::strstr(path, "_mesa.so") != nullptr || std::strstr(path, "_dri.so") != nullptr ||
         std::strstr(path, "libgallium") != nullptr || std::strstr(path, "libLLVM") != nullptr;
}

int pin_gl_driver(dl_phdr_info* info, std::size_t, void*) {
  if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' && is_gl_driver(info->dlpi_name)) {
    // Already loaded: this only takes a reference that is never given back.
    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
  }
  return 0;
}

}  // namespace

void keep_gl_driver_loaded() {
  static std::once_flag pinned;
  std::call_once(pinned, [] { dl_iterate_phdr(pin_gl_driver, nullptr); });
}

}  // namespace harrow::platform
