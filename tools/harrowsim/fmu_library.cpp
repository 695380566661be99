/*
 * Loads an FMU binary and fills an Fmi2Api with every function that the HARROW_FMI2_FUNCTIONS list
 * names. It then checks that the binary reports this header's FMI version and types platform. open
 * keeps the order: load, bind, then the two version calls, which need the bound pointers.
 */
#include "fmu_library.h"

#include "shared_library.h"

#include <cstring>

namespace harrow::sim {

namespace {

template <class F>
bool find(void* handle, const char* name, F& function, std::string& error) {
  return look_up(handle, name, function, "the FMU's binary", error);
}

}  // namespace

std::unique_ptr<FmuLibrary> FmuLibrary::open(const std::string& path, std::string& error) {
  // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the FMU's symbols from other
  // libraries.
  void* const handle = open_shared_library(path, RTLD_NOW | RTLD_LOCAL, error);
  if (handle == nullptr)
    return nullptr;
  std::unique_ptr<FmuLibrary> library(new FmuLibrary(handle));
  // The unique_ptr already owns the handle, so returning null here closes the library through the
  // destructor.
  if (!library->bind(error))
    return nullptr;
  const char* version = library->api_.fmi2GetVersion();
  if (version == nullptr || std::strcmp(version, fmi2Version) != 0) {
    error = "the FMU's binary implements FMI version \"" + std::string(version != nullptr ? version : "") +
            "\", not " + fmi2Version;
    return nullptr;
  }
  const char* platform = library->api_.fmi2GetTypesPlatform();
  if (platform == nullptr || std::strcmp(platform, fmi2TypesPlatform) != 0) {
    error = "the FMU's binary uses the types platform \"" + std::string(platform != nullptr ? platform : "") +
            "\", not \"" fmi2TypesPlatform "\"";
    return nullptr;
  }
  return library;
}

FmuLibrary::~FmuLibrary() { dlclose(handle_); }

bool FmuLibrary::bind(std::string& error) {
  void* const h = handle_;
  Fmi2Api& a = api_;
// Each list entry expands to one lookup, and the first missing name stops binding with its error.
#define HARROW_FMI2_FIND(result, name, parameters) \
  if (!find(h, #name, a.name, error))              \
    return false;
  HARROW_FMI2_FUNCTIONS(HARROW_FMI2_FIND)
#undef HARROW_FMI2_FIND
  return true;
}

}  // namespace harrow::sim
