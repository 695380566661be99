#include "model_library.h"

#include <dlfcn.h>

namespace harrow::sim {

namespace {

template <class F>
bool lookUp(void* handle, const char* name, F& function, std::string& error) {
  function = reinterpret_cast<F>(dlsym(handle, name));
  if (function == nullptr)
    error = std::string("the library has no export ") + name;
  return function != nullptr;
}

}  // namespace

std::unique_ptr<ModelLibrary> ModelLibrary::open(const std::string& path, int flags, std::string& error) {
  void* const handle = dlopen(path.c_str(), flags);
  if (handle == nullptr) {
    const char* const reason = dlerror();
    error = reason != nullptr ? reason : "cannot load " + path;
    return nullptr;
  }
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
  return lookUp(h, "PmiInitValues", a.initValues, error) &&
         lookUp(h, "PmiSetUpdateCallback", a.setUpdateCallback, error) &&
         lookUp(h, "PmiSetOutputMessageCallback", a.setOutputMessageCallback, error) &&
         lookUp(h, "PmiGetCheckSum", a.getCheckSum, error) &&
         lookUp(h, "PmiGetTvuTypesCheckSum", a.getTypesCheckSum, error) &&
         lookUp(h, "PmiGetMapping", a.getMapping, error) &&
         lookUp(h, "PmiGetConverter", a.getConverter, error) &&
         lookUp(h, "PmiGetSizeofReal", a.getSizeofReal, error) &&
         lookUp(h, "PmiGetDefaultRealFormat", a.getDefaultRealFormat, error) &&
         lookUp(h, "PmiGetDumpSize", a.getDumpSize, error) && lookUp(h, "PmiInit", a.init, error) &&
         lookUp(h, "PmiStep", a.step, error) && lookUp(h, "PmiReset", a.reset, error) &&
         lookUp(h, "PmiStop", a.stop, error) && lookUp(h, "PmiGatherDumpData", a.gatherDumpData, error) &&
         lookUp(h, "PmiRestoreDumpData", a.restoreDumpData, error) &&
         lookUp(h, "PmiUpdateValues", a.updateValues, error) &&
         lookUp(h, "PmiConnectExternalInputs", a.connectExternalInputs, error) &&
         lookUp(h, "UpdateSimulatorValues", a.updateSimulatorValues, error) &&
         lookUp(h, "PmiOutputMessage", a.outputMessage, error) && lookUp(h, "valid", a.valid, error) &&
         lookUp(h, "notvalid", a.notvalid, error);
}

}  // namespace harrow::sim
