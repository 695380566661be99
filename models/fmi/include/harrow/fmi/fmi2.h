/*
 * Declares the C interface of FMI 2.0 Co-Simulation: the scalar types and status enums, the
 * callback table a host hands to an FMU, one function type per entry point, and the entry points
 * themselves. A host calls fmi2Instantiate with an fmi2CallbackFunctions table and gets back an
 * opaque fmi2Component, which it passes to every later call. The standard's usual order is
 * fmi2SetupExperiment, then fmi2EnterInitializationMode and fmi2ExitInitializationMode, then
 * fmi2DoStep once per communication step with getters and setters between steps, and finally
 * fmi2Terminate and fmi2FreeInstance. The extern "C" block gives C++ code unmangled names.
 */
#ifndef HARROW_FMI_FMI2_H
#define HARROW_FMI_FMI2_H

/* The C declarations of FMI 2.0 Co-Simulation (platform "default"), shared by the FMUs we
   export and the FMUs harrowSim imports. Plain C, so that any C or C++ code can include it;
   the names, types and values are those every FMI 2.0 tool expects. */

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* fmi2GetTypesPlatform returns this string, letting a host confirm that both sides were built with
   these type definitions; fmi2GetVersion returns the version string below in the same way. */
#define fmi2TypesPlatform "default"
#define fmi2Version "2.0"

/* Handles are untyped pointers. An FMU casts fmi2Component back to its own instance data, and the
   host never looks inside them. */
typedef void* fmi2Component;
typedef void* fmi2ComponentEnvironment;
typedef void* fmi2FMUstate;
/* Identifies one variable of the model. References are unique only within each base type, so the
   same number can name both a Real and an Integer. */
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer;
/* Booleans travel as int, with fmi2True and fmi2False below as their two values. */
typedef int fmi2Boolean;
typedef char fmi2Char;
typedef const fmi2Char* fmi2String;
/* The element type of the buffers that fmi2SerializeFMUstate fills and fmi2DeSerializeFMUstate
   reads. */
typedef char fmi2Byte;

#define fmi2True 1
#define fmi2False 0

/* Statuses grow in severity from fmi2OK to fmi2Fatal. fmi2Pending is returned only by an
   asynchronous fmi2DoStep that is still running. */
typedef enum { fmi2OK, fmi2Warning, fmi2Discard, fmi2Error, fmi2Fatal, fmi2Pending } fmi2Status;
typedef enum { fmi2ModelExchange, fmi2CoSimulation } fmi2Type;
/* Selects what fmi2GetStatus and its typed siblings report; for example, fmi2LastSuccessfulTime is
   read through fmi2GetRealStatus. */
typedef enum { fmi2DoStepStatus, fmi2PendingStatus, fmi2LastSuccessfulTime, fmi2Terminated } fmi2StatusKind;

/* A printf-style logger: message is a format string completed by the variadic arguments. */
typedef void (*fmi2CallbackLogger)(fmi2ComponentEnvironment componentEnvironment, fmi2String instanceName,
                                   fmi2Status status, fmi2String category, fmi2String message, ...);
/* Follows the calloc contract: nobj objects of size bytes each, zero-filled. freeMemory releases
   them. */
typedef void* (*fmi2CallbackAllocateMemory)(size_t nobj, size_t size);
typedef void (*fmi2CallbackFreeMemory)(void* obj);
/* An FMU running fmi2DoStep asynchronously calls this when the step ends. A host that wants
   synchronous steps leaves it null. */
typedef void (*fmi2StepFinished)(fmi2ComponentEnvironment componentEnvironment, fmi2Status status);

/* Passed by pointer to fmi2Instantiate. The FMU uses it to log, allocate and free memory, and
   signal finished steps. */
typedef struct {
  fmi2CallbackLogger logger;
  fmi2CallbackAllocateMemory allocateMemory;
  fmi2CallbackFreeMemory freeMemory;
  fmi2StepFinished stepFinished;
  /* Opaque to the FMU and passed back unchanged as the first argument of logger and stepFinished,
     so the host can find its own context. */
  fmi2ComponentEnvironment componentEnvironment;
} fmi2CallbackFunctions;

/* The type of each function, for the casts of a host that finds them with dlsym. */
typedef const char* fmi2GetTypesPlatformTYPE(void);
/* Each TYPE is a function type, not a pointer type, so a host casts the result of dlsym to
   fmi2GetVersionTYPE* and calls through that. */
typedef const char* fmi2GetVersionTYPE(void);
typedef fmi2Status fmi2SetDebugLoggingTYPE(fmi2Component c, fmi2Boolean loggingOn, size_t nCategories,
                                           const fmi2String categories[]);
/* fmuGUID must match the GUID in the FMU's model description, and fmuResourceLocation is a URI of
   its resources directory. A null result means instantiation failed. */
typedef fmi2Component fmi2InstantiateTYPE(fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID,
                                          fmi2String fmuResourceLocation, const fmi2CallbackFunctions* functions,
                                          fmi2Boolean visible, fmi2Boolean loggingOn);
typedef void fmi2FreeInstanceTYPE(fmi2Component c);
/* tolerance and stopTime are read only when their flag is fmi2True. */
typedef fmi2Status fmi2SetupExperimentTYPE(fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance,
                                           fmi2Real startTime, fmi2Boolean stopTimeDefined, fmi2Real stopTime);
typedef fmi2Status fmi2EnterInitializationModeTYPE(fmi2Component c);
typedef fmi2Status fmi2ExitInitializationModeTYPE(fmi2Component c);
typedef fmi2Status fmi2TerminateTYPE(fmi2Component c);
typedef fmi2Status fmi2ResetTYPE(fmi2Component c);
/* Getters and setters work on parallel arrays: vr[i] names the variable whose value goes in
   value[i], for each i below nvr. */
typedef fmi2Status fmi2GetRealTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]);
typedef fmi2Status fmi2GetIntegerTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      fmi2Integer value[]);
typedef fmi2Status fmi2GetBooleanTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      fmi2Boolean value[]);
typedef fmi2Status fmi2GetStringTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     fmi2String value[]);
typedef fmi2Status fmi2SetRealTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                   const fmi2Real value[]);
typedef fmi2Status fmi2SetIntegerTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      const fmi2Integer value[]);
typedef fmi2Status fmi2SetBooleanTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                      const fmi2Boolean value[]);
typedef fmi2Status fmi2SetStringTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                     const fmi2String value[]);
/* fmi2GetFMUstate saves a snapshot, fmi2SetFMUstate rolls the instance back to it, and
   fmi2FreeFMUstate releases it. */
typedef fmi2Status fmi2GetFMUstateTYPE(fmi2Component c, fmi2FMUstate* FMUstate);
typedef fmi2Status fmi2SetFMUstateTYPE(fmi2Component c, fmi2FMUstate FMUstate);
typedef fmi2Status fmi2FreeFMUstateTYPE(fmi2Component c, fmi2FMUstate* FMUstate);
/* Gives the buffer size for fmi2SerializeFMUstate. fmi2DeSerializeFMUstate later turns those bytes
   back into a state handle. */
typedef fmi2Status fmi2SerializedFMUstateSizeTYPE(fmi2Component c, fmi2FMUstate FMUstate, size_t* size);
typedef fmi2Status fmi2SerializeFMUstateTYPE(fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[],
                                             size_t size);
typedef fmi2Status fmi2DeSerializeFMUstateTYPE(fmi2Component c, const fmi2Byte serializedState[], size_t size,
                                               fmi2FMUstate* FMUstate);
/* Fills dvUnknown with the change of the nUnknown unknowns caused by changes dvKnown of the nKnown
   knowns, a Jacobian-times-vector product. */
typedef fmi2Status fmi2GetDirectionalDerivativeTYPE(fmi2Component c, const fmi2ValueReference vUnknown_ref[],
                                                    size_t nUnknown, const fmi2ValueReference vKnown_ref[],
                                                    size_t nKnown, const fmi2Real dvKnown[], fmi2Real dvUnknown[]);
typedef fmi2Status fmi2SetRealInputDerivativesTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                                   const fmi2Integer order[], const fmi2Real value[]);
typedef fmi2Status fmi2GetRealOutputDerivativesTYPE(fmi2Component c, const fmi2ValueReference vr[], size_t nvr,
                                                    const fmi2Integer order[], fmi2Real value[]);
/* Advances from currentCommunicationPoint by communicationStepSize. Passing fmi2True in the last
   argument tells the FMU it will not be rolled back before this point, so it may drop saved
   history. */
typedef fmi2Status fmi2DoStepTYPE(fmi2Component c, fmi2Real currentCommunicationPoint,
                                  fmi2Real communicationStepSize, fmi2Boolean noSetFMUStatePriorToCurrentPoint);
/* Stops a step that returned fmi2Pending. */
typedef fmi2Status fmi2CancelStepTYPE(fmi2Component c);
/* Each typed status getter answers the kinds of its own type, such as fmi2GetBooleanStatus with
   fmi2Terminated. */
typedef fmi2Status fmi2GetStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Status* value);
typedef fmi2Status fmi2GetRealStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Real* value);
typedef fmi2Status fmi2GetIntegerStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Integer* value);
typedef fmi2Status fmi2GetBooleanStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value);
typedef fmi2Status fmi2GetStringStatusTYPE(fmi2Component c, const fmi2StatusKind s, fmi2String* value);

/* The functions an FMU's library exports, by their plain names. */
fmi2GetTypesPlatformTYPE fmi2GetTypesPlatform;
/* Each entry point is declared through its function type, so a declaration cannot drift from the
   TYPE a host uses for its dlsym casts. The FMU's library defines them under these plain names. */
fmi2GetVersionTYPE fmi2GetVersion;
fmi2SetDebugLoggingTYPE fmi2SetDebugLogging;
fmi2InstantiateTYPE fmi2Instantiate;
fmi2FreeInstanceTYPE fmi2FreeInstance;
fmi2SetupExperimentTYPE fmi2SetupExperiment;
fmi2EnterInitializationModeTYPE fmi2EnterInitializationMode;
fmi2ExitInitializationModeTYPE fmi2ExitInitializationMode;
fmi2TerminateTYPE fmi2Terminate;
fmi2ResetTYPE fmi2Reset;
fmi2GetRealTYPE fmi2GetReal;
fmi2GetIntegerTYPE fmi2GetInteger;
fmi2GetBooleanTYPE fmi2GetBoolean;
fmi2GetStringTYPE fmi2GetString;
fmi2SetRealTYPE fmi2SetReal;
fmi2SetIntegerTYPE fmi2SetInteger;
fmi2SetBooleanTYPE fmi2SetBoolean;
fmi2SetStringTYPE fmi2SetString;
fmi2GetFMUstateTYPE fmi2GetFMUstate;
fmi2SetFMUstateTYPE fmi2SetFMUstate;
fmi2FreeFMUstateTYPE fmi2FreeFMUstate;
fmi2SerializedFMUstateSizeTYPE fmi2SerializedFMUstateSize;
fmi2SerializeFMUstateTYPE fmi2SerializeFMUstate;
fmi2DeSerializeFMUstateTYPE fmi2DeSerializeFMUstate;
fmi2GetDirectionalDerivativeTYPE fmi2GetDirectionalDerivative;
fmi2SetRealInputDerivativesTYPE fmi2SetRealInputDerivatives;
fmi2GetRealOutputDerivativesTYPE fmi2GetRealOutputDerivatives;
fmi2DoStepTYPE fmi2DoStep;
fmi2CancelStepTYPE fmi2CancelStep;
fmi2GetStatusTYPE fmi2GetStatus;
fmi2GetRealStatusTYPE fmi2GetRealStatus;
fmi2GetIntegerStatusTYPE fmi2GetIntegerStatus;
fmi2GetBooleanStatusTYPE fmi2GetBooleanStatus;
fmi2GetStringStatusTYPE fmi2GetStringStatus;

#ifdef __cplusplus
}
#endif

#endif
