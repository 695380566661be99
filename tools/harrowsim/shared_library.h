#ifndef HARROW_SIM_SHARED_LIBRARY_H
#define HARROW_SIM_SHARED_LIBRARY_H

// Loading a plug-in with dlopen and finding its exports, with every failure put in words.

#include <dlfcn.h>

#include <string>

namespace harrow::sim {

// The handle of the library at `path`, or null with the loader's reason in `error`.
inline void* open_shared_library(const std::string& path, int flags, std::string& error) {
  dlerror();
  void* const handle = dlopen(path.c_str(), flags);
  if (handle == nullptr) {
    const char* const reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path;
  }
  return handle;
}

// Finds export `name`; when it is missing, says so in `error`, naming the library as `what`.
template <class F>
bool look_up(void* handle, const char* name, F& function, const char* what, std::string& error) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr)
    error = std::string(what) + " has no export " + name;
  return function != nullptr;
}

}  // namespace harrow::sim

#endif
