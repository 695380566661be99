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

std::unique_ptr<ModelLibrary> ModelLibrary::open(const std::string& path, int flags, std::string& error) {
  void* const handle = open_shared_library(path, flags, error);
  if (handle == nullptr)
    return nullptr;
  std::unique_ptr<ModelLibrary> library(new ModelLibrary(handle));
  if (!library->bind(error))
    return nullptr;
  return library;
}

ModelLibrary::~ModelLibrary() { dlclose(handle_); }

void* ModelLibrary::symbol(const char* name) const { return dlsym(handle_, name); }

bool ModelLibrary::bind(std::string& error) {
  void* const h = handle_;
  PmiApi& a = api_;
  return find_export(h, "PmiInitValues", a.initValues, error) &&
         find_export(h, "PmiSetUpdateCallback", a.setUpdateCallback, error) &&
         find_export(h, "PmiSetOutputMessageCallback", a.setOutputMessageCallback, error) &&
         find_export(h, "PmiGetCheckSum", a.getCheckSum, error) &&
         find_export(h, "PmiGetTvuTypesCheckSum", a.getTypesCheckSum, error) &&
         find_export(h, "PmiGetMapping", a.getMapping, error) &&
         find_export(h, "PmiGetConverter", a.getConverter, error) &&
         find_export(h, "PmiGetSizeofReal", a.getSizeofReal, error) &&
         find_export(h, "PmiGetDefaultRealFormat", a.getDefaultRealFormat, error) &&
         find_export(h, "PmiGetDumpSize", a.getDumpSize, error) && find_export(h, "PmiInit", a.init, error) &&
         find_export(h, "PmiStep", a.step, error) && find_export(h, "PmiReset", a.reset, error) &&
         find_export(h, "PmiStop", a.stop, error) &&
         find_export(h, "PmiGatherDumpData", a.gatherDumpData, error) &&
         find_export(h, "PmiRestoreDumpData", a.restoreDumpData, error) &&
         find_export(h, "PmiUpdateValues", a.updateValues, error) &&
         find_export(h, "PmiConnectExternalInputs", a.connectExternalInputs, error) &&
         find_export(h, "UpdateSimulatorValues", a.updateSimulatorValues, error) &&
         find_export(h, "PmiOutputMessage", a.outputMessage, error) &&
         find_export(h, "valid", a.valid, error) && find_export(h, "notvalid", a.notvalid, error);
}

}  // namespace harrow::sim
