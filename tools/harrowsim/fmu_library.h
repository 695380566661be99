#ifndef HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H

// The binary of an FMI 2.0 FMU as an importer sees it: loaded with dlopen, every one of the
// standard's functions found by its plain name (a library that lacks one is refused, as
// importers refuse it).

#include <harrow/fmi/fmi2.h>

#include <memory>
#include <string>
#include <type_traits>

namespace harrow::sim {

// A pointer to the function fmi2XTYPE names, whether the declarations give fmi2XTYPE as the
// function's type or as a pointer to it.
template <class T>
using FmiFunction = std::add_pointer_t<std::remove_pointer_t<T>>;

struct Fmi2Api {
  FmiFunction<fmi2GetTypesPlatformTYPE> getTypesPlatform;
  FmiFunction<fmi2GetVersionTYPE> getVersion;
  FmiFunction<fmi2SetDebugLoggingTYPE> setDebugLogging;
  FmiFunction<fmi2InstantiateTYPE> instantiate;
  FmiFunction<fmi2FreeInstanceTYPE> freeInstance;
  FmiFunction<fmi2SetupExperimentTYPE> setupExperiment;
  FmiFunction<fmi2EnterInitializationModeTYPE> enterInitializationMode;
  FmiFunction<fmi2ExitInitializationModeTYPE> exitInitializationMode;
  FmiFunction<fmi2TerminateTYPE> terminate;
  FmiFunction<fmi2ResetTYPE> reset;
  FmiFunction<fmi2GetRealTYPE> getReal;
  FmiFunction<fmi2GetIntegerTYPE> getInteger;
  FmiFunction<fmi2GetBooleanTYPE> getBoolean;
  FmiFunction<fmi2GetStringTYPE> getString;
  FmiFunction<fmi2SetRealTYPE> setReal;
  FmiFunction<fmi2SetIntegerTYPE> setInteger;
  FmiFunction<fmi2SetBooleanTYPE> setBoolean;
  FmiFunction<fmi2SetStringTYPE> setString;
  FmiFunction<fmi2GetFMUstateTYPE> getFMUstate;
  FmiFunction<fmi2SetFMUstateTYPE> setFMUstate;
  FmiFunction<fmi2FreeFMUstateTYPE> freeFMUstate;
  FmiFunction<fmi2SerializedFMUstateSizeTYPE> serializedFMUstateSize;
  FmiFunction<fmi2SerializeFMUstateTYPE> serializeFMUstate;
  FmiFunction<fmi2DeSerializeFMUstateTYPE> deSerializeFMUstate;
  FmiFunction<fmi2GetDirectionalDerivativeTYPE> getDirectionalDerivative;
  FmiFunction<fmi2SetRealInputDerivativesTYPE> setRealInputDerivatives;
  FmiFunction<fmi2GetRealOutputDerivativesTYPE> getRealOutputDerivatives;
  FmiFunction<fmi2DoStepTYPE> doStep;
  FmiFunction<fmi2CancelStepTYPE> cancelStep;
  FmiFunction<fmi2GetStatusTYPE> getStatus;
  FmiFunction<fmi2GetRealStatusTYPE> getRealStatus;
  FmiFunction<fmi2GetIntegerStatusTYPE> getIntegerStatus;
  FmiFunction<fmi2GetBooleanStatusTYPE> getBooleanStatus;
  FmiFunction<fmi2GetStringStatusTYPE> getStringStatus;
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
