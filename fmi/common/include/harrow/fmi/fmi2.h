/*
 * HARROW_FMI2_FUNCTIONS names every FMI function once, with its result, name and parenthesised
 * parameter list. Each user of the list expands it with a macro of its own, so the signatures
 * cannot drift apart between uses. Here it is expanded only into the fmi2<Name>TYPE pointer types.
 * HARROW_FMI2_FUNCTION_COUNT is a plain literal equal to the 34 entries of the list, so it must be
 * changed together with the list. Under C++, everything sits inside extern "C", so the functions
 * keep unmangled names that dlsym can look up.
 */
#ifndef HARROW_FMI_FMI2_H
#define HARROW_FMI_FMI2_H

/* FMI 2.0 Co-Simulation: the types, constants and functions an FMU binary exports and an
 * importer calls, for the "default" platform (x86-64 Linux). Valid C and C++: an FMU defines
 * the functions, an importer takes their addresses with dlsym and calls them through the
 * fmi2<Name>TYPE pointer types. */

#include <stddef.h>

// NOLINTBEGIN(readability-identifier-naming): the FMI 2.0 names

#ifdef __cplusplus
extern "C" {
#endif

// These strings name the platform and version that the types and pointer signatures below are laid
// out for. A binary that reports other strings cannot be called through these types.
#define fmi2TypesPlatform "default"
#define fmi2Version "2.0"

// Handles are opaque pointers that only the FMU that made them interprets. The importer just
// stores them and passes them back.
typedef void* fmi2Component;            /* one instance */
typedef void* fmi2ComponentEnvironment; /* the importer's context, handed back to its callbacks */
typedef void* fmi2FMUstate;             /* a saved copy of an instance's state */
// A value reference is unique only within one base type's space, so the same number can name one
// Real variable and a different Integer variable.
typedef unsigned int fmi2ValueReference;
typedef double fmi2Real;
typedef int fmi2Integer; /* also the values of Enumeration variables */
// On this platform an fmi2Boolean is a 4-byte int. So a bool array cannot stand in for an
// fmi2Boolean[] argument of fmi2GetBoolean or fmi2SetBoolean.
typedef int fmi2Boolean; /* fmi2True or fmi2False; never a C++ bool */
typedef char fmi2Char;
typedef const fmi2Char* fmi2String; /* NUL-terminated UTF-8 */
// harrow's model FMUs fill these bytes with the layout of state_format.h. A size from
// fmi2SerializedFMUstateSize tells the importer how large a buffer to hand to
// fmi2SerializeFMUstate.
typedef char fmi2Byte;              /* bytes of a serialized state */

// These are plain int macros rather than enumerators, so C and C++ callers compare fmi2Boolean
// values against the same numbers.
#define fmi2True 1
#define fmi2False 0

// The values from fmi2OK to fmi2Fatal rise with severity, so the worse of two statuses is the
// larger one. fmi2Pending (5) stands outside that order.
typedef enum {
  fmi2OK = 0,
  fmi2Warning = 1,
  fmi2Discard = 2,
  fmi2Error = 3,
  fmi2Fatal = 4,
  fmi2Pending = 5
} fmi2Status;

// fmi2Instantiate receives one of these. The functions declared here are the Co-Simulation set, so
// an importer asks for fmi2CoSimulation (1).
typedef enum { fmi2ModelExchange = 0, fmi2CoSimulation = 1 } fmi2Type;

// This selects what a status query reports, and the answer comes through the function of matching
// type. For example, fmi2LastSuccessfulTime is read with fmi2GetRealStatus, and fmi2Terminated
// with fmi2GetBooleanStatus.
typedef enum {
  fmi2DoStepStatus = 0,
  fmi2PendingStatus = 1,
  fmi2LastSuccessfulTime = 2,
  fmi2Terminated = 3
} fmi2StatusKind;

/* message is a printf format: an FMU passes text through "%s". */
typedef void (*fmi2CallbackLogger)(fmi2ComponentEnvironment componentEnvironment, fmi2String instanceName,
                                   fmi2Status status, fmi2String category, fmi2String message, ...);
// Like calloc, this takes a count of objects and the size of each. Memory from it goes back
// through freeMemory.
typedef void* (*fmi2CallbackAllocateMemory)(size_t nobj, size_t size);
typedef void (*fmi2CallbackFreeMemory)(void* obj);
// An FMU calls this when a step that fmi2DoStep answered with fmi2Pending has ended, passing that
// step's final status.
typedef void (*fmi2StepFinished)(fmi2ComponentEnvironment componentEnvironment, fmi2Status status);

/* Filled by the importer; the members are not const. */
typedef struct {
  // The importer's componentEnvironment is handed back to this logger as its first argument with
  // every message.
  fmi2CallbackLogger logger;
  fmi2CallbackAllocateMemory allocateMemory;
  fmi2CallbackFreeMemory freeMemory;
  // This is needed only by an FMU that runs its steps asynchronously. An importer that never
  // receives fmi2Pending can leave it null.
  fmi2StepFinished stepFinished;
  fmi2ComponentEnvironment componentEnvironment;
} fmi2CallbackFunctions;

/* Each function once as a pointer type (for dlsym) and, where the includer defines the
 * functions, as a declaration. */
#define HARROW_FMI2_FUNCTIONS(X)                                                                                  \
  X(const char*, fmi2GetTypesPlatform, (void))                                                                    \
  X(const char*, fmi2GetVersion, (void))                                                                          \
  X(fmi2Status, fmi2SetDebugLogging,                                                                              \
    (fmi2Component c, fmi2Boolean loggingOn, size_t nCategories, const fmi2String categories[]))                 \
  X(fmi2Component, fmi2Instantiate,                                                                               \
    (fmi2String instanceName, fmi2Type fmuType, fmi2String fmuGUID, fmi2String fmuResourceLocation,               \
     const fmi2CallbackFunctions* functions, fmi2Boolean visible, fmi2Boolean loggingOn))                         \
  X(void, fmi2FreeInstance, (fmi2Component c))                                                                    \
  X(fmi2Status, fmi2SetupExperiment,                                                                              \
    (fmi2Component c, fmi2Boolean toleranceDefined, fmi2Real tolerance, fmi2Real startTime,                       \
     fmi2Boolean stopTimeDefined, fmi2Real stopTime))                                                             \
  X(fmi2Status, fmi2EnterInitializationMode, (fmi2Component c))                                                   \
  X(fmi2Status, fmi2ExitInitializationMode, (fmi2Component c))                                                    \
  X(fmi2Status, fmi2Terminate, (fmi2Component c))                                                                 \
  X(fmi2Status, fmi2Reset, (fmi2Component c))                                                                     \
  X(fmi2Status, fmi2GetReal, (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Real value[]))     \
  X(fmi2Status, fmi2GetInteger,                                                                                   \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Integer value[]))                            \
  X(fmi2Status, fmi2GetBoolean,                                                                                   \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2Boolean value[]))                            \
  X(fmi2Status, fmi2GetString, (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, fmi2String value[])) \
  X(fmi2Status, fmi2SetReal,                                                                                      \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Real value[]))                         \
  X(fmi2Status, fmi2SetInteger,                                                                                   \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer value[]))                      \
  X(fmi2Status, fmi2SetBoolean,                                                                                   \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Boolean value[]))                      \
  X(fmi2Status, fmi2SetString,                                                                                    \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2String value[]))                       \
  X(fmi2Status, fmi2GetFMUstate, (fmi2Component c, fmi2FMUstate * FMUstate))                                      \
  X(fmi2Status, fmi2SetFMUstate, (fmi2Component c, fmi2FMUstate FMUstate))                                        \
  X(fmi2Status, fmi2FreeFMUstate, (fmi2Component c, fmi2FMUstate * FMUstate))                                     \
  X(fmi2Status, fmi2SerializedFMUstateSize, (fmi2Component c, fmi2FMUstate FMUstate, size_t * size))              \
  X(fmi2Status, fmi2SerializeFMUstate,                                                                            \
    (fmi2Component c, fmi2FMUstate FMUstate, fmi2Byte serializedState[], size_t size))                            \
  X(fmi2Status, fmi2DeSerializeFMUstate,                                                                          \
    (fmi2Component c, const fmi2Byte serializedState[], size_t size, fmi2FMUstate* FMUstate))                     \
  X(fmi2Status, fmi2GetDirectionalDerivative,                                                                     \
    (fmi2Component c, const fmi2ValueReference vUnknown_ref[], size_t nUnknown,                                   \
     const fmi2ValueReference vKnown_ref[], size_t nKnown, const fmi2Real dvKnown[], fmi2Real dvUnknown[]))       \
  X(fmi2Status, fmi2SetRealInputDerivatives,                                                                      \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[],                       \
     const fmi2Real value[]))                                                                                     \
  X(fmi2Status, fmi2GetRealOutputDerivatives,                                                                     \
    (fmi2Component c, const fmi2ValueReference vr[], size_t nvr, const fmi2Integer order[], fmi2Real value[]))    \
  X(fmi2Status, fmi2DoStep,                                                                                       \
    (fmi2Component c, fmi2Real currentCommunicationPoint, fmi2Real communicationStepSize,                         \
     fmi2Boolean noSetFMUStatePriorToCurrentPoint))                                                               \
  X(fmi2Status, fmi2CancelStep, (fmi2Component c))                                                                \
  X(fmi2Status, fmi2GetStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Status* value))                      \
  X(fmi2Status, fmi2GetRealStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Real* value))                    \
  X(fmi2Status, fmi2GetIntegerStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Integer* value))              \
  X(fmi2Status, fmi2GetBooleanStatus, (fmi2Component c, const fmi2StatusKind s, fmi2Boolean* value))             \
  X(fmi2Status, fmi2GetStringStatus, (fmi2Component c, const fmi2StatusKind s, fmi2String* value))

// This pastes TYPE onto each name and takes the parameter list as given, with its parentheses. So
// X(fmi2Status, fmi2Reset, (fmi2Component c)) becomes typedef fmi2Status
// (*fmi2ResetTYPE)(fmi2Component c);.
#define HARROW_FMI2_POINTER_TYPE(result, name, parameters) typedef result(*name##TYPE) parameters;
// This produces one pointer typedef per listed function, 34 in all. The helper macro is undefined
// right after, so includers can reuse the name for their own expansion.
HARROW_FMI2_FUNCTIONS(HARROW_FMI2_POINTER_TYPE)
#undef HARROW_FMI2_POINTER_TYPE

/* The number of functions every FMU binary exports. */
#define HARROW_FMI2_FUNCTION_COUNT 34

#ifdef __cplusplus
}
#endif

// NOLINTEND(readability-identifier-naming)
#endif
