#include "model_library.h"

#include <dlfcn.h>

#include "shared_library.h"

namespace harrow::sim {

namespace {

template <class F>
bool findExport(void* handle, const char* name, F& function, std::string& error) {
  return lookUp(handle, name, function, "the library", error);
}

}  // namespace

std::unique_ptr<ModelLibrary> ModelLibrary::open(const std::string& path, int flags, std::string& error) {
  void* const handle = openSharedLibrary(path, flags, error);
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
  return findExport(h, "PmiInitValues", a.initValues, error) &&
         findExport(h, "PmiSetUpdateCallback", a.setUpdateCallback, error) &&
         findExport(h, "PmiSetOutputMessageCallback", a.setOutputMessageCallback, error) &&
         findExport(h, "PmiGetCheckSum", a.getCheckSum, error) &&
         findExport(h, "PmiGetTvuTypesCheckSum", a.getTypesCheckSum, error) &&
         findExport(h, "PmiGetMapping", a.getMapping, error) &&
         findExport(h, "PmiGetConverter", a.getConverter, error) &&
         findExport(h, "PmiGetSizeofReal", a.getSizeofReal, error) &&
         findExport(h, "PmiGetDefaultRealFormat", a.getDefaultRealFormat, error) &&
         findExport(h, "PmiGetDumpSize", a.getDumpSize, error) && findExport(h, "PmiInit", a.init, error) &&
         findExport(h, "PmiStep", a.step, error) && findExport(h, "PmiReset", a.reset, error) &&
         findExport(h, "PmiStop", a.stop, error) &&
         findExport(h, "PmiGatherDumpData", a.gatherDumpData, error) &&
         findExport(h, "PmiRestoreDumpData", a.restoreDumpData, error) &&
         findExport(h, "PmiUpdateValues", a.updateValues, error) &&
         findExport(h, "PmiConnectExternalInputs", a.connectExternalInputs, error) &&
         findExport(h, "UpdateSimulatorValues", a.updateSimulatorValues, error) &&
         findExport(h, "PmiOutputMessage", a.outputMessage, error) &&
         findExport(h, "valid", a.valid, error) && findExport(h, "notvalid", a.notvalid, error);
}

}  // namespace harrow::sim
