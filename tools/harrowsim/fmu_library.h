#ifndef HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_FMU_LIBRARY_H

// The binary of an FMI 2.0 FMU as an importer sees it: loaded with dlopen, every one of the
// standard's functions found by its plain name (a library that lacks one is refused, as
// importers refuse it).

#include <harrow/fmi/fmi2.h>

#include <memory>
#include <string>

namespace harrow::sim {

struct Fmi2Api {
  fmi2GetTypesPlatformTYPE* getTypesPlatform;
  fmi2GetVersionTYPE* getVersion;
  fmi2SetDebugLoggingTYPE* setDebugLogging;
  fmi2InstantiateTYPE* instantiate;
  fmi2FreeInstanceTYPE* freeInstance;
  fmi2SetupExperimentTYPE* setupExperiment;
  fmi2EnterInitializationModeTYPE* enterInitializationMode;
  fmi2ExitInitializationModeTYPE* exitInitializationMode;
  fmi2TerminateTYPE* terminate;
  fmi2ResetTYPE* reset;
  fmi2GetRealTYPE* getReal;
  fmi2GetIntegerTYPE* getInteger;
  fmi2GetBooleanTYPE* getBoolean;
  fmi2GetStringTYPE* getString;
  fmi2SetRealTYPE* setReal;
  fmi2SetIntegerTYPE* setInteger;
  fmi2SetBooleanTYPE* setBoolean;
  fmi2SetStringTYPE* setString;
  fmi2GetFMUstateTYPE* getFMUstate;
  fmi2SetFMUstateTYPE* setFMUstate;
  fmi2FreeFMUstateTYPE* freeFMUstate;
  fmi2SerializedFMUstateSizeTYPE* serializedFMUstateSize;
  fmi2SerializeFMUstateTYPE* serializeFMUstate;
  fmi2DeSerializeFMUstateTYPE* deSerializeFMUstate;
  fmi2GetDirectionalDerivativeTYPE* getDirectionalDerivative;
  fmi2SetRealInputDerivativesTYPE* setRealInputDerivatives;
  fmi2GetRealOutputDerivativesTYPE* getRealOutputDerivatives;
  fmi2DoStepTYPE* doStep;
  fmi2CancelStepTYPE* cancelStep;
  fmi2GetStatusTYPE* getStatus;
  fmi2GetRealStatusTYPE* getRealStatus;
  fmi2GetIntegerStatusTYPE* getIntegerStatus;
  fmi2GetBooleanStatusTYPE* getBooleanStatus;
  fmi2GetStringStatusTYPE* getStringStatus;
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
