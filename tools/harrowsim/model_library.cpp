/*
 * Loads a model plug-in with open_shared_library and binds each function of PmiApi to the export
 * of the same role, so that a simulator calls the model only through these pointers. open is the
 * only way to build a ModelLibrary, since the constructor is private: it loads, wraps the handle,
 * then runs bind once. A ModelLibrary owns its handle and closes it when destroyed. Exports
 * outside the interface are reached by name through symbol and data.
 */
#include "model_library.h"

#include <dlfcn.h>

#include "shared_library.h"

namespace harrow::sim {

namespace {

template <class F>
bool find_export(void* handle, const char* name, F& function, std::string& error) {
  return look_up(handle, name, function, "the library", error);
}

}  // namespace

// When bind fails, the returned null drops the unique_ptr, whose destructor closes the handle, so
// a library with a missing export is not kept open.
std::unique_ptr<ModelLibrary> ModelLibrary::open(const std::string& path, int flags, std::string& error) {
  void* const handle = open_shared_library(path, flags, error);
  if (handle == nullptr)
    return nullptr;
  std::unique_ptr<ModelLibrary> library(new ModelLibrary(handle));
  if (!library->bind(error))
    return nullptr;
  return library;
}

// Copying is deleted, so each handle is closed exactly once; pointers taken from api(), symbol or
// data are not to be used after this runs.
ModelLibrary::~ModelLibrary() { dlclose(handle_); }

void* ModelLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

// The && chain stops at the first lookup that fails, so no later export is looked up and `error`
// describes only that failure. The strings are the exported symbol names, which must match
// exactly.
bool ModelLibrary::bind(std::string& error) {
  void* const h = handle_;
  PmiApi& a = api_;
  return find_export(h, "PmiInitValues", a.init_values, error) &&
         find_export(h, "PmiSetUpdateCallback", a.set_update_callback, error) &&
         find_export(h, "PmiSetOutputMessageCallback", a.set_output_message_callback, error) &&
         find_export(h, "PmiGetCheckSum", a.get_check_sum, error) &&
         find_export(h, "PmiGetTvuTypesCheckSum", a.get_types_check_sum, error) &&
         find_export(h, "PmiGetMapping", a.get_mapping, error) &&
         find_export(h, "PmiGetConverter", a.get_converter, error) &&
         find_export(h, "PmiGetSizeofReal", a.get_sizeof_real, error) &&
         find_export(h, "PmiGetDefaultRealFormat", a.get_default_real_format, error) &&
         find_export(h, "PmiGetDumpSize", a.get_dump_size, error) &&
         find_export(h, "PmiInit", a.init, error) && find_export(h, "PmiStep", a.step, error) &&
         find_export(h, "PmiReset", a.reset, error) && find_export(h, "PmiStop", a.stop, error) &&
         find_export(h, "PmiGatherDumpData", a.gather_dump_data, error) &&
         find_export(h, "PmiRestoreDumpData", a.restore_dump_data, error) &&
         find_export(h, "PmiUpdateValues", a.update_values, error) &&
         find_export(h, "PmiConnectExternalInputs", a.connect_external_inputs, error) &&
         find_export(h, "UpdateSimulatorValues", a.update_simulator_values, error) &&
         find_export(h, "PmiOutputMessage", a.output_message, error) &&
         find_export(h, "valid", a.valid, error) && find_export(h, "notvalid", a.notvalid, error);
}

}  // namespace harrow::sim
