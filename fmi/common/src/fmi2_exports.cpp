// The FMI 2.0 Co-Simulation functions of an FMU binary: its only exports, the same for every
// FMU of this tree. Each checks the instance it is given and hands the call to it; fmi2Instantiate
// makes the checks that do not depend on the FMU (the name, the type, the guid). No exception
// leaves: one that escapes an FMU makes its instance fatal.

#include "slave.h"

#include <harrow/export.h>
#include <harrow/fmi/fmi2.h>
#include <harrow/fmi/fmu_instance.h>

#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <type_traits>

using harrow::fmi::Slave;

namespace {

// The FMU's values (a model's record, the panel's graphics state) are globals of its library,
// so there is at most one instance; instantiating and freeing may come from any thread.
std::mutex g_instance_lock;
// Non-null only from a successful fmi2Instantiate until fmi2FreeInstance; every export compares
// its fmi2Component with this pointer, so a null, freed or foreign handle finds no instance and is
// never dereferenced.
Slave* g_instance = nullptr;  // guarded by g_instance_lock

// Null and any handle but the live one give nullptr, which forward turns into a bare fmi2Error;
// the lock covers only the comparison.
Slave* instance_of(fmi2Component c) {
  const std::lock_guard lock(g_instance_lock);
  return c != nullptr && c == g_instance ? g_instance : nullptr;
}

// A fatal instance refuses every call. An exception that escapes the FMU may have left its
// process-wide values half changed, so the instance cannot go on: fatal, not an error that
// fmi2Reset would clear. The message of a failed allocation is written without allocating.
template <class Call>
fmi2Status forward(fmi2Component c, const char* function, Call call) {
  Slave* instance = instance_of(c);
  if (instance == nullptr) {
    return fmi2Error;  // no instance of this FMU: nobody to log through
  }
  // The fatal check comes before the call, so once an instance is fatal no FMU code runs for it
  // again; each refused call still returns fmi2Fatal and is logged.
  if (instance->fatal()) {
    return instance->refuse_when_fatal(function);
  }
  // Every exception the call throws ends here, because none may cross the C boundary into the
  // importer; the call's own status is returned unchanged.
  try {
    return call(*instance);
  } catch (const std::bad_alloc&) {
    // std::bad_alloc is caught before std::exception, from which it derives, so it gets a literal
    // reason instead of its what() text.
    return instance->go_fatal(function, "out of memory");
  } catch (const std::exception& e) {
    return instance->go_fatal(function, e.what());
  } catch (...) {
    return instance->go_fatal(function, "internal error");
  }
}

// Logs a refusal of fmi2Instantiate, when no Slave exists yet, straight through the importer's
// callbacks: a null logger means silence, a null name is sent as "", and the message is the
// argument of "%s", so a '%' in it is not read as a format.
void log_refusal(const fmi2CallbackFunctions& functions, fmi2String instance_name,
                 const std::string& message) {
  if (functions.logger != nullptr) {
    functions.logger(functions.componentEnvironment, instance_name != nullptr ? instance_name : "", fmi2Error,
                     "logStatusError", "%s", message.c_str());
  }
}

// strspn counts the leading spaces, tabs, CRs and LFs, and the text is blank when the character
// after them is the terminator. Example: "  \t" gives 3 and text[3] is '\0', so blank; " a" gives
// 1 and text[1] is 'a', so not.
bool blank(fmi2String text) { return text == nullptr || text[std::strspn(text, " \t\r\n")] == '\0'; }

// The checks that need no lock and no FMU come first, then those under the lock; each refusal logs
// one message prefixed with "fmi2Instantiate: " and returns nullptr, and only the last step
// registers an instance.
fmi2Component instantiate(fmi2String instance_name, fmi2Type fmu_type, fmi2String fmu_guid,
                          const fmi2CallbackFunctions& functions, fmi2Boolean visible,
                          fmi2Boolean logging_on) {
  const auto refuse = [&](const std::string& message) -> fmi2Component {
    log_refusal(functions, instance_name, "fmi2Instantiate: " + message);
    return nullptr;
  };
  if (blank(instance_name)) {
    return refuse("the instance name is empty");
  }
  // The importer's number is printed as it came: a Model Exchange request (fmi2ModelExchange, 0)
  // reads "not fmuType 0".
  if (fmu_type != fmi2CoSimulation) {
    return refuse("this FMU is for Co-Simulation (fmuType 1), not fmuType " + std::to_string(fmu_type));
  }
  if (fmu_guid == nullptr) {
    return refuse("the guid is a null pointer");
  }
  // Held until the function returns, so the check that no instance exists and the assignment of
  // g_instance cannot interleave with another fmi2Instantiate or fmi2FreeInstance.
  const std::lock_guard lock(g_instance_lock);
  if (g_instance != nullptr) {
    return refuse(std::string(harrow::fmi::kOneInstanceReason) +
                  ", and an instance of it exists (canBeInstantiatedOnlyOncePerProcess): free it first");
  }
  std::string refusal;
  // When no guid comes back, the text left in refusal is what gets logged.
  const std::optional<std::string> guid = harrow::fmi::description_guid(refusal);
  if (!guid) {
    return refuse(refusal);
  }
  // Compares the texts, not the pointers; the importer's guid goes through printable before it is
  // logged, as it may hold any bytes.
  if (*guid != fmu_guid) {
    return refuse("the guid \"" + harrow::fmi::printable(fmu_guid) + "\" is not this FMU's \"" + *guid +
                  "\": the modelDescription.xml does not belong to this binary");
  }
  // Any non-zero fmi2Boolean counts as true, here and for logging_on below.
  std::unique_ptr<harrow::fmi::FmuInstance> made =
      harrow::fmi::make_instance({visible != fmi2False}, refusal);
  if (made == nullptr) {
    return refuse(refusal);
  }
  // The Slave copies the name into a std::string and takes ownership of the FmuInstance; if this
  // throws, g_instance stays null.
  g_instance = new Slave(instance_name, functions, logging_on != fmi2False, std::move(made));
  return g_instance;
}

// Runs under the dynamic loader's lock when the library is unloaded or the process exits, for
// an importer that never freed its instance.
__attribute__((destructor)) void abandon_forgotten_instance() {
  const std::lock_guard lock(g_instance_lock);
  if (g_instance != nullptr) {
    g_instance->abandon();
  }
}

}  // namespace

// NOLINTBEGIN(readability-identifier-naming): the FMI 2.0 functions
extern "C" {

// Both return constants of the FMI 2.0 header and need no instance.
HARROW_API const char* fmi2GetTypesPlatform(void) { return fmi2TypesPlatform; }
HARROW_API const char* fmi2GetVersion(void) { return fmi2Version; }

// The unnamed fourth argument is ignored. Without callbacks nothing can be logged, so a null
// functions gives nullptr silently.
HARROW_API fmi2Component fmi2Instantiate(fmi2String instance_name, fmi2Type fmu_type, fmi2String fmu_guid,
                                         fmi2String, const fmi2CallbackFunctions* functions,
                                         fmi2Boolean visible, fmi2Boolean logging_on) {
  if (functions == nullptr) {
    return nullptr;  // no logger to say why
  }
  // Any exception from instantiate, such as a failed allocation while building a message, is
  // logged and gives nullptr; g_instance is assigned only as instantiate's last step, so no
  // instance is left registered.
  try {
    return instantiate(instance_name, fmu_type, fmu_guid, *functions, visible, logging_on);
  } catch (const std::exception& e) {
    log_refusal(*functions, instance_name, std::string("fmi2Instantiate: internal error: ") + e.what());
  } catch (...) {
    log_refusal(*functions, instance_name, "fmi2Instantiate: internal error");
  }
  return nullptr;
}

// Also for a fatal instance: whatever the FMU's state, its memory is the importer's to free.
HARROW_API void fmi2FreeInstance(fmi2Component c) {
  // Unlinks the instance under the lock and deletes it after releasing it, so from then on every
  // export already finds no instance; a null, foreign or already freed handle is ignored.
  Slave* instance = nullptr;
  {
    const std::lock_guard lock(g_instance_lock);
    if (c == nullptr || c != g_instance) {
      return;
    }
    instance = g_instance;
    g_instance = nullptr;
  }
  delete instance;
}

HARROW_API fmi2Status fmi2SetDebugLogging(fmi2Component c, fmi2Boolean logging_on, size_t n_categories,
                                          const fmi2String categories[]) {
  // The lambdas capture the arguments by reference; forward runs them before it returns, so the
  // references never outlive the call.
  return forward(c, "fmi2SetDebugLogging",
                 [&](Slave& s) { return s.set_debug_logging(logging_on, n_categories, categories); });
}

HARROW_API fmi2Status fmi2SetupExperiment(fmi2Component c, fmi2Boolean tolerance_defined, fmi2Real tolerance,
                                          fmi2Real start_time, fmi2Boolean stop_time_defined,
                                          fmi2Real stop_time) {
  return forward(c, "fmi2SetupExperiment", [&](Slave& s) {
    return s.setup_experiment(tolerance_defined, tolerance, start_time, stop_time_defined, stop_time);
  });
}

HARROW_API fmi2Status fmi2EnterInitializationMode(fmi2Component c) {
  return forward(c, "fmi2EnterInitializationMode", [](Slave& s) { return s.enter_initialization_mode(); });
}
HARROW_API fmi2Status fmi2ExitInitializationMode(fmi2Component c) {
  return forward(c, "fmi2ExitInitializationMode", [](Slave& s) { return s.exit_initialization_mode(); });
}
HARROW_API fmi2Status fmi2Terminate(fmi2Component c) {
  return forward(c, "fmi2Terminate", [](Slave& s) { return s.terminate(); });
}
HARROW_API fmi2Status fmi2Reset(fmi2Component c) {
  return forward(c, "fmi2Reset", [](Slave& s) { return s.reset(); });
}

HARROW_API fmi2Status fmi2GetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                  fmi2Real value[]) {
  return forward(c, "fmi2GetReal", [&](Slave& s) { return s.get_real(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2Integer value[]) {
  return forward(c, "fmi2GetInteger", [&](Slave& s) { return s.get_integer(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2Boolean value[]) {
  return forward(c, "fmi2GetBoolean", [&](Slave& s) { return s.get_boolean(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2GetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                    fmi2String value[]) {
  return forward(c, "fmi2GetString", [&](Slave& s) { return s.get_string(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetReal(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                  const fmi2Real value[]) {
  return forward(c, "fmi2SetReal", [&](Slave& s) { return s.set_real(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetInteger(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2Integer value[]) {
  return forward(c, "fmi2SetInteger", [&](Slave& s) { return s.set_integer(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetBoolean(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2Boolean value[]) {
  return forward(c, "fmi2SetBoolean", [&](Slave& s) { return s.set_boolean(vr, nvr, value); });
}
HARROW_API fmi2Status fmi2SetString(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                    const fmi2String value[]) {
  return forward(c, "fmi2SetString", [&](Slave& s) { return s.set_string(vr, nvr, value); });
}

HARROW_API fmi2Status fmi2GetFMUstate(fmi2Component c, fmi2FMUstate* fmu_state) {
  return forward(c, "fmi2GetFMUstate", [&](Slave& s) { return s.get_state(fmu_state); });
}
HARROW_API fmi2Status fmi2SetFMUstate(fmi2Component c, fmi2FMUstate fmu_state) {
  return forward(c, "fmi2SetFMUstate", [&](Slave& s) { return s.set_state(fmu_state); });
}
HARROW_API fmi2Status fmi2FreeFMUstate(fmi2Component c, fmi2FMUstate* fmu_state) {
  return forward(c, "fmi2FreeFMUstate", [&](Slave& s) { return s.free_state(fmu_state); });
}
HARROW_API fmi2Status fmi2SerializedFMUstateSize(fmi2Component c, fmi2FMUstate fmu_state, size_t* size) {
  return forward(c, "fmi2SerializedFMUstateSize",
                 [&](Slave& s) { return s.serialized_state_size(fmu_state, size); });
}
HARROW_API fmi2Status fmi2SerializeFMUstate(fmi2Component c, fmi2FMUstate fmu_state,
                                            fmi2Byte serialized_state[], size_t size) {
  return forward(c, "fmi2SerializeFMUstate",
                 [&](Slave& s) { return s.serialize_state(fmu_state, serialized_state, size); });
}
HARROW_API fmi2Status fmi2DeSerializeFMUstate(fmi2Component c, const fmi2Byte serialized_state[], size_t size,
                                              fmi2FMUstate* fmu_state) {
  return forward(c, "fmi2DeSerializeFMUstate",
                 [&](Slave& s) { return s.deserialize_state(serialized_state, size, fmu_state); });
}

// No FMU of this tree provides derivatives or asynchronous steps.
HARROW_API fmi2Status fmi2GetDirectionalDerivative(fmi2Component c, const fmi2ValueReference[], size_t,
                                                   const fmi2ValueReference[], size_t, const fmi2Real[],
                                                   fmi2Real[]) {
  // The arguments are ignored; call_unsupported first checks that the function is allowed in the
  // current phase, so a call in a wrong phase is refused for that reason instead.
  return forward(c, "fmi2GetDirectionalDerivative",
                 [](Slave& s) { return s.call_unsupported("fmi2GetDirectionalDerivative"); });
}
HARROW_API fmi2Status fmi2SetRealInputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                                  const fmi2Integer[], const fmi2Real[]) {
  return forward(c, "fmi2SetRealInputDerivatives",
                 [](Slave& s) { return s.call_unsupported("fmi2SetRealInputDerivatives"); });
}
HARROW_API fmi2Status fmi2GetRealOutputDerivatives(fmi2Component c, const fmi2ValueReference[], size_t,
                                                   const fmi2Integer[], fmi2Real[]) {
  return forward(c, "fmi2GetRealOutputDerivatives",
                 [](Slave& s) { return s.call_unsupported("fmi2GetRealOutputDerivatives"); });
}

// The unnamed flag is ignored; only the communication point and the step size reach the Slave.
HARROW_API fmi2Status fmi2DoStep(fmi2Component c, fmi2Real current_communication_point,
                                 fmi2Real communication_step_size, fmi2Boolean) {
  return forward(c, "fmi2DoStep",
                 [&](Slave& s) { return s.do_step(current_communication_point, communication_step_size); });
}
// fmi2CancelStep is allowed in no phase, so a live, non-fatal instance always answers fmi2Error.
HARROW_API fmi2Status fmi2CancelStep(fmi2Component c) {
  return forward(c, "fmi2CancelStep", [](Slave& s) { return s.call_unsupported("fmi2CancelStep"); });
}

// Each status query is answered by the Slave, which checks the phase and the value pointer and,
// for most kinds, returns fmi2Discard.
HARROW_API fmi2Status fmi2GetStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Status* value) {
  return forward(c, "fmi2GetStatus", [&](Slave& s) { return s.get_status(kind, value); });
}
HARROW_API fmi2Status fmi2GetRealStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Real* value) {
  return forward(c, "fmi2GetRealStatus", [&](Slave& s) { return s.get_real_status(kind, value); });
}
HARROW_API fmi2Status fmi2GetIntegerStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Integer* value) {
  return forward(c, "fmi2GetIntegerStatus", [&](Slave& s) { return s.get_integer_status(kind, value); });
}
HARROW_API fmi2Status fmi2GetBooleanStatus(fmi2Component c, const fmi2StatusKind kind, fmi2Boolean* value) {
  return forward(c, "fmi2GetBooleanStatus", [&](Slave& s) { return s.get_boolean_status(kind, value); });
}
HARROW_API fmi2Status fmi2GetStringStatus(fmi2Component c, const fmi2StatusKind kind, fmi2String* value) {
  return forward(c, "fmi2GetStringStatus", [&](Slave& s) { return s.get_string_status(kind, value); });
}

}  // extern "C"
// NOLINTEND(readability-identifier-naming)

// Every function of the header is defined above, with the header's signature.
#define HARROW_FMI2_CHECK_SIGNATURE(result, name, parameters) \
  static_assert(std::is_same_v<decltype(&name), name##TYPE>, #name " has the FMI 2.0 signature");
// HARROW_FMI2_FUNCTIONS applies the macro to each function it lists, and each expansion compares
// the type of &name with name##TYPE, so a definition whose result or parameters differ from the
// header's stops the build with the function's name in the message.
HARROW_FMI2_FUNCTIONS(HARROW_FMI2_CHECK_SIGNATURE)
