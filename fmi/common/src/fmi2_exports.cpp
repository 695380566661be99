// The FMI 2.0 Co-Simulation functions of an FMU binary: its only exports, the same for every
// FMU of this tree. Each checks the instance it is given, then hands the call to the instance;
// no exception leaves.

#include <harrow/fmi/fmu_instance.h>

#include <harrow/export.h>
#include <harrow/fmi/fmi2.h>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>

using harrow::fmi::FmuInstance;

namespace {

// The FMU's values (a model's record, the panel's graphics state) are globals of its library,
// so there is at most one instance; instantiating and freeing may come from any thread.
std::mutex g_instanceLock;
FmuInstance* g_instance = nullptr;  // guarded by g_instanceLock

FmuInstance* instanceOf(fmi2Component c) {
  const std::lock_guard lock(g_instanceLock);
  return c != nullptr && c == g_instance ? g_instance : nullptr;
}

template <class Call>
fmi2Status forward(fmi2Component c, Call call) {
  FmuInstance* instance = instanceOf(c);
  if (instance == nullptr) {
    return fmi2Error;  // no instance of this FMU: nobody to log through
  }
  try {
    return call(*instance);
  } catch (const std::exception& e) {
    return instance->fail(std::string("internal error: ") + e.what());
  } catch (...) {
    return instance->fail("internal error");
  }
}

void logRefusal(const fmi2CallbackFunctions& functions, fmi2String instanceName, const std::string& message) {
  if (functions.logger != nullptr) {
    functions.logger(functions.componentEnvironment, instanceName != nullptr ? instanceName : "", fmi2Error,
                     "logStatusError", "%s", message.c_str());
  }
}

bool blank(fmi2String text) { return text == nullptr || text[std::strspn(text, " \t\r\n")] == '\0'; }

fmi2Component instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                          const fmi2CallbackFunctions& functions, fmi2Boolean visible,
                          fmi2Boolean loggingOn) {
  const auto refuse = [&](const std::string& message) -> fmi2Component {
    logRefusal(functions, instanceName, "fmi2Instantiate: " + message);
    return nullptr;
  };
  if (blank(instanceName)) {
    return refuse("the instance name is empty");
  }
  if (fmuType != fmi2CoSimulation) {
    return refuse("this FMU is for Co-Simulation (fmuType 1), not fmuType " + std::to_string(fmuType));
  }
  if (fmuGUID == nullptr) {
    return refuse("the guid is a null pointer");
  }
  const std::lock_guard lock(g_instanceLock);
  if (g_instance != nullptr) {
    return refuse(std::string(harrow::fmi::kOneInstanceReason) +
                  ", and an instance of it exists (canBeInstantiatedOnlyOncePerProcess): free it first");
  }
  std::string refusal;
  std::unique_ptr<FmuInstance> made = harrow::fmi::makeInstance(
      {instanceName, fmuGUID, functions, visible != fmi2False, loggingOn != fmi2False}, refusal);
  if (made == nullptr) {
    return refuse(refusal);
  }
  g_instance = made.release();
  return g_instance;
}

// Runs under the dynamic loader's lock when the library is unloaded or the process exits, for
// an importer that never freed its instance.
__attribute__((destructor)) void abandonForgottenInstance() {
  const std::lock_guard lock(g_instanceLock);
  if (g_instance != nullptr) {
    g_instance->abandon();
  }
}

}  // namespace

extern "C" {

HARROW_API const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }
HARROW_API const char* fmi2GetVersion(void) { return fmi2Version; }

HARROW_API fmi2Component fmi2Instantiate(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                                         fmi2String, const fmi2CallbackFunctions* functions,
                                         fmi2Boolean visible, fmi2Boolean loggingOn) {
  if (functions == nullptr) {
    return nullptr;  // no logger to say why
  }
  try {
    return instantiate(instanceName, fmuType, fmuGUID, *functions, visible, loggingOn);
  } catch (const std::exception& e) {
    logRefusal(*functions, instanceName, std::string("fmi2Instantiate: internal error: ") + e.what());
  } catch (...) {
    logRefusal(*functions, instanceName, "fmi2Instantiate: internal error");
  }
  return nullptr;
}

HARROW_API void fmi2FreeInstance(fmi2Component c) {
  FmuInstance* instance = nullptr;
  {
    const std::lock_guard lock(g_instanceLock);
    if (c == nullptr || c != g_instance) {
      return;
    }
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

HARROW_API fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories,
                                          const fmi2String categories[]) {
  return forward(c, [&](FmuInstance& s) { return s.setDebugLogging(loggingOn, nCategories, categories); });
}

HARROW_API fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                          fmi2Real startTime, fmi2Boolean stopTimeDefined,
                                          fmi2Real stopTime) {
  return forward(c, [&](FmuInstance& s) {
    return s.setupExperiment(toleranceDefined, tolerance, startTime, stopTimeDefined, stopTime);
  });
}

HARROW_API fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
  return forward(c, [](FmuInstance& s) { return s.enterInitializationMode(); });
}
HARROW_API fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  return forward(c, [](FmuInstance& s) { return s.exitInitializationMode(); });
}
HARROW_API fmi2Status fmi2Terminate(fmi2Component c) {
  return forward(c, [](FmuInstance& s) { return s.terminate(); });
}
HARROW_API fmi2Status fmi2Reset(fmi2Component c) {
  return forward(c, [](FmuInstance& s) { return s.reset(); });
}

HARROW_API fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                  fmi2Real value[]) {
  return forward(c, [&](FmuInstance& s) { return s.getReal(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2Integer value[]) {
  return forward(c, [&](FmuInstance& s) { return s.getInteger(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2Boolean value[]) {
  return forward(c, [&](FmuInstance& s) { return s.getBoolean(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                    fmi2String value[]) {
  return forward(c, [&](FmuInstance& s) { return s.getString(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                  const fmi2Real value[]) {
  return forward(c, [&](FmuInstance& s) { return s.setReal(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2Integer value[]) {
  return forward(c, [&](FmuInstance& s) { return s.setInteger(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2Boolean value[]) {
  return forward(c, [&](FmuInstance& s) { return s.setBoolean(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                    const fmi2String value[]) {
  return forward(c, [&](FmuInstance& s) { return s.setString(vr, nvr, value); });
}

HARROW_API fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* FMUstate) {
  return forward(c, [&](FmuInstance& s) { return s.getState(FMUstate); });
}
HARROW_API fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate FMUstate) {
  return forward(c, [&](FmuInstance& s) { return s.setState(FMUstate); });
}
HARROW_API fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate* FMUstate) {
  return forward(c, [&](FmuInstance& s) { return s.freeState(FMUstate); });
}
HARROW_API fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate FMUstate, size_t* size) {
  return forward(c, [&](FmuInstance& s) { return s.serializedStateSize(FMUstate, size); });
}
HARROW_API fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate FMUstate,
                                            fmi2Byte serializedState[], size_t size) {
  return forward(c, [&](FmuInstance& s) { return s.serializeState(FMUstate, serializedState, size); });
}
HARROW_API fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte serializedState[], size_t size,
                                              fmi2FMUstate* FMUstate) {
  return forward(c, [&](FmuInstance& s) { return s.deserializeState(serializedState, size, FMUstate); });
}

// No FMU of this tree provides derivatives or asynchronous steps.
HARROW_API fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference[], size_t,
                                                   const fmi2ValueReference[], size_t, const fmi2Real[],
                                                   fmi2Real[]) {
  return forward(c, [](FmuInstance& s) { return s.unsupported("fmi2GetDirectionalDerivative"); });
}
HARROW_API fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                                  const fmi2Integer[], const fmi2Real[]) {
  return forward(c, [](FmuInstance& s) { return s.unsupported("fmi2SetRealInputDerivatives"); });
}
HARROW_API fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                                   const fmi2Integer[], fmi2Real[]) {
  return forward(c, [](FmuInstance& s) { return s.unsupported("fmi2GetRealOutputDerivatives"); });
}

HARROW_API fmi2Status fmi2DoStep(fmi2Component c, fmi2Real currentCommunicationPoint,
                                 fmi2Real communicationStepSize, fmi2Boolean) {
  return forward(c,
                 [&](FmuInstance& s) { return s.doStep(currentCommunicationPoint, communicationStepSize); });
}
HARROW_API fmi2Status fmi2CancelStep(fmi2Component c) {
  return forward(c, [](FmuInstance& s) { return s.unsupported("fmi2CancelStep"); });
}

HARROW_API fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Status* value) {
  return forward(c, [&](FmuInstance& s) { return s.getStatus(kind, value); });
}
HARROW_API fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Real* value) {
  return forward(c, [&](FmuInstance& s) { return s.getRealStatus(kind, value); });
}
HARROW_API fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Integer* value) {
  return forward(c, [&](FmuInstance& s) { return s.getIntegerStatus(kind, value); });
}
HARROW_API fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Boolean* value) {
  return forward(c, [&](FmuInstance& s) { return s.getBooleanStatus(kind, value); });
}
HARROW_API fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind kind, fmi2String* value) {
  return forward(c, [&](FmuInstance& s) { return s.getStringStatus(kind, value); });
}

}  // extern "C"

// Every function of the header is defined above, with the header's signature.
#define HARROW_FMI2_CHECK_SIGNATURE(result, name, parameters) \
  static_assert(std::is_same_v<decltype(&name), name##TYPE>, #name " has the FMI 2.0 signature");
HARROW_FMI2_FUNCTIONS(HARROW_FMI2_CHECK_SIGNATURE)
