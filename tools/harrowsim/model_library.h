#ifndef HARROW_TOOLS_HARROWSIM_MODEL_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_MODEL_LIBRARY_H

// A model plug-in as a simulator sees it: loaded with dlopen and driven only through its
// exports, looked up by name with dlsym.

#include <harrow/pmi/abi.h>

#include <cstdint>
#include <memory>
#include <string>

namespace harrow::sim {

// Every function of the simulator interface, each named after the export it points to
// (init_values for PmiInitValues).
struct PmiApi {
  void (*init_values)(PmiSimulator*);
  void (*set_update_callback)(PmiUpdateCallback);
  void (*set_output_message_callback)(PmiOutputMessageCallback);
  const char* (*get_check_sum)();
  const char* (*get_types_check_sum)();
  const PmiScope* (*get_mapping)();
  const void* (*get_converter)();
  std::int32_t (*get_sizeof_real)();
  const char* (*get_default_real_format)();
  std::int32_t (*get_dump_size)();
  std::int32_t (*init)();
  std::int32_t (*step)();
  std::int32_t (*reset)();
  std::int32_t (*stop)();
  void (*gather_dump_data)(void*);
  void (*restore_dump_data)(const void*);
  void (*update_values)();
  void (*connect_external_inputs)();
  void (*update_simulator_values)();
  void (*output_message)(std::int32_t, std::int32_t);
  std::int32_t (*valid)();
  std::int32_t (*notvalid)();
};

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
