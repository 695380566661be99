#ifndef HARROW_FMI_FMU_INSTANCE_H
#define HARROW_FMI_FMU_INSTANCE_H

// What every FMU binary of this tree is to its FMI 2.0 Co-Simulation exports: one instance
// type behind this interface, and one function that makes it. The exports (fmi2_exports.cpp)
// are the same for every FMU: they check the instance handle, keep at most one instance per
// process, make the checks of fmi2Instantiate that do not depend on the FMU, and hand each
// call to the instance, catching every exception.
//
// Each member function is one FMI call; the importer serialises the calls on an instance.

#include <harrow/fmi/fmi2.h>

#include <cstddef>
#include <memory>
#include <string>

namespace harrow::fmi {

class FmuInstance {
 public:
  virtual ~FmuInstance() = default;

  // Logs `message` as an error and moves the instance to its error phase.
  virtual fmi2Status fail(const std::string& message) = 0;
  // A function whose capability the FMU does not have.
  virtual fmi2Status unsupported(const char* function) = 0;

  virtual fmi2Status setDebugLogging(fmi2Boolean loggingOn, std::size_t count,
                                     const fmi2String categories[]) = 0;
  virtual fmi2Status setupExperiment(fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,
                                     fmi2Boolean stopTimeDefined, fmi2Real stopTime) = 0;
  virtual fmi2Status enterInitializationMode() = 0;
  virtual fmi2Status exitInitializationMode() = 0;
  virtual fmi2Status doStep(fmi2Real current, fmi2Real step) = 0;
  virtual fmi2Status terminate() = 0;
  virtual fmi2Status reset() = 0;

  virtual fmi2Status getReal(const fmi2ValueReference vr[], std::size_t n, fmi2Real value[]) = 0;
  virtual fmi2Status getInteger(const fmi2ValueReference vr[], std::size_t n, fmi2Integer value[]) = 0;
  virtual fmi2Status getBoolean(const fmi2ValueReference vr[], std::size_t n, fmi2Boolean value[]) = 0;
  virtual fmi2Status getString(const fmi2ValueReference vr[], std::size_t n, fmi2String value[]) = 0;
  virtual fmi2Status setReal(const fmi2ValueReference vr[], std::size_t n, const fmi2Real value[]) = 0;
  virtual fmi2Status setInteger(const fmi2ValueReference vr[], std::size_t n, const fmi2Integer value[]) = 0;
  virtual fmi2Status setBoolean(const fmi2ValueReference vr[], std::size_t n, const fmi2Boolean value[]) = 0;
  virtual fmi2Status setString(const fmi2ValueReference vr[], std::size_t n, const fmi2String value[]) = 0;

  // FMU states: an FMU without canGetAndSetFMUstate keeps these.
  virtual fmi2Status getState(fmi2FMUstate*) { return unsupported("fmi2GetFMUstate"); }
  virtual fmi2Status setState(fmi2FMUstate) { return unsupported("fmi2SetFMUstate"); }
  virtual fmi2Status freeState(fmi2FMUstate*) { return unsupported("fmi2FreeFMUstate"); }
  virtual fmi2Status serializedStateSize(fmi2FMUstate, std::size_t*) {
    return unsupported("fmi2SerializedFMUstateSize");
  }
  virtual fmi2Status serializeState(fmi2FMUstate, fmi2Byte[], std::size_t) {
    return unsupported("fmi2SerializeFMUstate");
  }
  virtual fmi2Status deserializeState(const fmi2Byte[], std::size_t, fmi2FMUstate*) {
    return unsupported("fmi2DeSerializeFMUstate");
  }

  virtual fmi2Status getStatus(fmi2StatusKind kind, fmi2Status* value) = 0;
  virtual fmi2Status getRealStatus(fmi2StatusKind kind, fmi2Real* value) = 0;
  virtual fmi2Status getIntegerStatus(fmi2StatusKind kind, fmi2Integer* value) = 0;
  virtual fmi2Status getBooleanStatus(fmi2StatusKind kind, fmi2Boolean* value) = 0;
  virtual fmi2Status getStringStatus(fmi2StatusKind kind, fmi2String* value) = 0;

  // The library is being unloaded (under the dynamic loader's lock) and the importer never
  // freed this instance: let go of whatever must not be waited for there.
  virtual void abandon() {}
};

// What fmi2Instantiate was given, once its common checks have passed.
struct InstanceRequest {
  std::string name;
  const char* guid;
  const fmi2CallbackFunctions& functions;  // valid during the call only: an instance copies it
  bool visible;
  bool loggingOn;
};

// Defined once by each FMU binary. Makes the instance, or returns null and says why in
// `refusal` (logged by the caller). Called under the exports' instance lock, with no other
// instance alive.
std::unique_ptr<FmuInstance> makeInstance(const InstanceRequest& request, std::string& refusal);

// Defined once by each FMU binary: why it holds one instance per process, the start of the
// message that refuses a second one.
extern const char kOneInstanceReason[];

}  // namespace harrow::fmi

#endif
