#include "fmu_library.h"

#include "shared_library.h"

#include <cstring>

namespace harrow::sim {

namespace {

template <class F>
bool find(void* handle, const char* name, F& function, std::string& error) {
  return lookUp(handle, name, function, "the FMU's binary", error);
}

}  // namespace

std::unique_ptr<FmuLibrary> FmuLibrary::open(const std::string& path, std::string& error) {
  void* const handle = openSharedLibrary(path, RTLD_NOW | RTLD_LOCAL, error);
  if (handle == nullptr)
    return nullptr;
  std::unique_ptr<FmuLibrary> library(new FmuLibrary(handle));
  if (!library->bind(error))
    return nullptr;
  const char* version = library->api_.getVersion();
  if (version == nullptr || std::strcmp(version, fmi2Version) != 0) {
    error = "the FMU's binary implements FMI version \"" + std::string(version != nullptr ? version : "") +
            "\", not " + fmi2Version;
    return nullptr;
  }
  const char* platform = library->api_.getTypesPlatform();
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
  return find(h, "fmi2GetTypesPlatform", a.getTypesPlatform, error) &&
         find(h, "fmi2GetVersion", a.getVersion, error) &&
         find(h, "fmi2SetDebugLogging", a.setDebugLogging, error) &&
         find(h, "fmi2Instantiate", a.instantiate, error) &&
         find(h, "fmi2FreeInstance", a.freeInstance, error) &&
         find(h, "fmi2SetupExperiment", a.setupExperiment, error) &&
         find(h, "fmi2EnterInitializationMode", a.enterInitializationMode, error) &&
         find(h, "fmi2ExitInitializationMode", a.exitInitializationMode, error) &&
         find(h, "fmi2Terminate", a.terminate, error) && find(h, "fmi2Reset", a.reset, error) &&
         find(h, "fmi2GetReal", a.getReal, error) && find(h, "fmi2GetInteger", a.getInteger, error) &&
         find(h, "fmi2GetBoolean", a.getBoolean, error) && find(h, "fmi2GetString", a.getString, error) &&
         find(h, "fmi2SetReal", a.setReal, error) && find(h, "fmi2SetInteger", a.setInteger, error) &&
         find(h, "fmi2SetBoolean", a.setBoolean, error) && find(h, "fmi2SetString", a.setString, error) &&
         find(h, "fmi2GetFMUstate", a.getFMUstate, error) &&
         find(h, "fmi2SetFMUstate", a.setFMUstate, error) &&
         find(h, "fmi2FreeFMUstate", a.freeFMUstate, error) &&
         find(h, "fmi2SerializedFMUstateSize", a.serializedFMUstateSize, error) &&
         find(h, "fmi2SerializeFMUstate", a.serializeFMUstate, error) &&
         find(h, "fmi2DeSerializeFMUstate", a.deSerializeFMUstate, error) &&
         find(h, "fmi2GetDirectionalDerivative", a.getDirectionalDerivative, error) &&
         find(h, "fmi2SetRealInputDerivatives", a.setRealInputDerivatives, error) &&
         find(h, "fmi2GetRealOutputDerivatives", a.getRealOutputDerivatives, error) &&
         find(h, "fmi2DoStep", a.doStep, error) && find(h, "fmi2CancelStep", a.cancelStep, error) &&
         find(h, "fmi2GetStatus", a.getStatus, error) &&
         find(h, "fmi2GetRealStatus", a.getRealStatus, error) &&
         find(h, "fmi2GetIntegerStatus", a.getIntegerStatus, error) &&
         find(h, "fmi2GetBooleanStatus", a.getBooleanStatus, error) &&
         find(h, "fmi2GetStringStatus", a.getStringStatus, error);
}

}  // namespace harrow::sim
