#ifndef HARROW_TOOLS_HARROWSIM_MODEL_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_MODEL_LIBRARY_H

// A model plug-in as a simulator sees it: loaded with dlopen and driven only through its
// exports, looked up by name with dlsym.

#include <harrow/pmi/abi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace harrow::sim {

// Every function of the simulator interface.
// NOLINTBEGIN(readability-identifier-naming): each named after the export it points to (initValues
// for PmiInitValues), as the models' tests and benchmark call them
struct PmiApi {
  void (*initValues)(PmiSimulator*);
  void (*setUpdateCallback)(PmiUpdateCallback);
  void (*setOutputMessageCallback)(PmiOutputMessageCallback);
  const char* (*getCheckSum)();
  const char* (*getTypesCheckSum)();
  const PmiScope* (*getMapping)();
  const void* (*getConverter)();
  std::int32_t (*getSizeofReal)();
  const char* (*getDefaultRealFormat)();
  std::int32_t (*getDumpSize)();
  std::int32_t (*init)();
  std::int32_t (*step)();
  std::int32_t (*reset)();
  std::int32_t (*stop)();
  void (*gatherDumpData)(void*);
  void (*restoreDumpData)(const void*);
  void (*updateValues)();
  void (*connectExternalInputs)();
  void (*updateSimulatorValues)();
  void (*outputMessage)(std::int32_t, std::int32_t);
  std::int32_t (*valid)();
  std::int32_t (*notvalid)();
};
// NOLINTEND(readability-identifier-naming)

class ModelLibrary {
 public:
  // Loads the library at `path` with the dlopen `flags` and looks up the whole interface.
  // Returns null and explains why in `error` when the file cannot be loaded or an export
  // is missing.
  static std::unique_ptr<ModelLibrary> open(const std::string& path, int flags, std::string& error);

  ~ModelLibrary();
  ModelLibrary(const ModelLibrary&) = delete;
  ModelLibrary& operator=(const ModelLibrary&) = delete;

  const PmiApi& api() const { return api_; }
  void* handle() const { return handle_; }
  // Any export by name; null when the library has none of that name.
  void* symbol(const char* name) const;
  template <class T>
  T* data(const char* name) const {
    return static_cast<T*>(symbol(name));
  }

 private:
  explicit ModelLibrary(void* handle) : handle_(handle) {}
  bool bind(std::string& error);

  void* handle_;
  PmiApi api_{};
};

}  // namespace harrow::sim

#endif
