#ifndef HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H

// The binary of an FMI 2.0 FMU as an importer sees it: loaded with dlopen, every one of the
// standard's functions found by its plain name (a library that lacks one is refused, as
// importers refuse it).

#include <harrow/fmi/fmi2.h>

#include <memory>
#include <string>

namespace harrow::sim {

// Every function of the standard, from the list in fmi2.h, each member named as the function
// it points to.
struct Fmi2Api {
#define HARROW_FMI2_API_MEMBER(result, name, parameters) result(*name) parameters;
  HARROW_FMI2_FUNCTIONS(HARROW_FMI2_API_MEMBER)
#undef HARROW_FMI2_API_MEMBER
};

class FmuLibrary {
 public:
  // Loads the library at `path` and finds all its functions; null with the reason in `error`
  // when it cannot be loaded, lacks a function or is of another FMI version or platform.
  static std::unique_ptr<FmuLibrary> open(const std::string& path, std::string& error);

  ~FmuLibrary();
  FmuLibrary(const FmuLibrary&) = delete;
  FmuLibrary& operator=(const FmuLibrary&) = delete;

  const Fmi2Api& api() const { return api_; }

 private:
  explicit FmuLibrary(void* handle) : handle_(handle) {}
  bool bind(std::string& error);

  void* handle_;
  Fmi2Api api_{};
};

}  // namespace harrow::sim

#endif
