#ifndef HARROW_MODELS_CONVERTERS_H
#define HARROW_MODELS_CONVERTERS_H

// Generic routines that print, parse and compare composite values (arrays, structures,
// character arrays, enumerations) by walking their elements with the elements' utilities.
//
// Text syntax:
//   positional  "(" value "," value ... ")"   exactly one value per element or member
//   indexed     "{" index ":" value "," ... "}" any subset of elements, in any order
//   named       "{" member ":" value "," ... "}" any subset of members, in any order
//   "n/a" as a value keeps the previous value; blanks (space, tab) may surround values.
//   character array: "\"" characters with escapes "\"" running to the very end of the text.
//
// Every parser accepts a null end pointer and never reads past the terminator. A null value
// address makes the array and structure parsers check the text without storing anything.

#include "value_types.h"

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's converters

extern "C" {

typedef int32_t (*ArrayToStringFunction)(const void* array, ToTextFunction elementToText, int32_t count,
                                         int32_t elementSize, EmitFunction emit, void* user);
typedef int32_t (*StringToArrayFunction)(const char* text, void* array, const TypeUtils* elementUtils,
                                         int32_t count, int32_t elementSize, const char** end);
typedef void (*ArrayComparisonFunction)(int32_t* flags, const void* a, const void* b,
                                        CompareFunction elementCompare, int32_t count, int32_t elementSize,
                                        const RealTolerance* tolerance, const char* name, EmitFunction emit,
                                        void* user);
typedef int32_t (*CharArrayToStringFunction)(const void* array, ToTextFunction unused, int32_t count,
                                             int32_t stride, EmitFunction emit, void* user, int32_t trim,
                                             int32_t trimValue);
typedef int32_t (*StringToCharArrayFunction)(const char* text, void* array, const TypeUtils* unused,
                                             int32_t count, int32_t unusedSize, const char** end, int32_t pad,
                                             int32_t padValue);
typedef int32_t (*StructureToStringFunction)(const void* structure, const MemberDescription* members,
                                             int32_t count, EmitFunction emit, void* user);
typedef int32_t (*StringToStructureFunction)(const char* text, void* structure,
                                             const MemberDescription* members, int32_t count,
                                             const char** end);
typedef void (*StructureComparisonFunction)(int32_t* flags, const void* a, const void* b,
                                            const MemberDescription* members, int32_t count,
                                            const RealTolerance* tolerance, const char* name,
                                            EmitFunction emit, void* user);
typedef void (*EnumToStringFunction)(int32_t value, const NameValuePair* table, int32_t count,
                                     EmitFunction emit, void* user);
typedef int32_t (*StringToEnumFunction)(const char* text, int32_t* value, const NameValuePair* table,
                                        int32_t count, const char** end);

// The table the simulator reaches through PmiGetConverter.
struct ConverterTable {
  ArrayToStringFunction arrayToString;
  StringToArrayFunction stringToArray;
  ArrayComparisonFunction arrayComparison;
  CharArrayToStringFunction charArrayToString;
  StringToCharArrayFunction stringToCharArray;
  StructureToStringFunction structureToString;
  StringToStructureFunction stringToStructure;
  StructureComparisonFunction structureComparison;
  EnumToStringFunction enumToString;
  StringToEnumFunction stringToEnum;
  const char* realFormat;  // "%.17g": every real printed reads back bit for bit
};

// The converter table of this library (internal: the simulator gets it through pConverter).
extern const ConverterTable converter;

int32_t ArrayToString(const void* array, ToTextFunction elementToText, int32_t count, int32_t elementSize,
                      EmitFunction emit, void* user);
int32_t StringToArray(const char* text, void* array, const TypeUtils* elementUtils, int32_t count,
                      int32_t elementSize, const char** end);
// Names the differing elements "name[i]" through emit; when no element is equal, emits the
// array name once instead.
void ArrayComparison(int32_t* flags, const void* a, const void* b, CompareFunction elementCompare,
                     int32_t count, int32_t elementSize, const RealTolerance* tolerance, const char* name,
                     EmitFunction emit, void* user);
int32_t CharArrayToString(const void* array, ToTextFunction unused, int32_t count, int32_t stride,
                          EmitFunction emit, void* user, int32_t trim, int32_t trimValue);
int32_t StringToCharArray(const char* text, void* array, const TypeUtils* unused, int32_t count,
                          int32_t unusedSize, const char** end, int32_t pad, int32_t padValue);
int32_t StructureToString(const void* structure, const MemberDescription* members, int32_t count,
                          EmitFunction emit, void* user);
int32_t StringToStructure(const char* text, void* structure, const MemberDescription* members, int32_t count,
                          const char** end);
// Names the differing members "name.member" through emit; when no member is equal, emits the
// structure name once instead.
void StructureComparison(int32_t* flags, const void* a, const void* b, const MemberDescription* members,
                         int32_t count, const RealTolerance* tolerance, const char* name, EmitFunction emit,
                         void* user);
// Emits the name of the first pair holding the value, "?" when none does.
HARROW_API void EnumToString(int32_t value, const NameValuePair* table, int32_t count, EmitFunction emit,
                             void* user);
// Takes the longest name that prefixes the text (the first of equally long ones).
HARROW_API int32_t StringToEnum(const char* text, int32_t* value, const NameValuePair* table, int32_t count,
                                const char** end);

// End of the value starting at text: the "," or closing bracket at nesting depth 0 that ends
// it, or the terminator. Quoted strings and characters are skipped whole. Null for null text.
const char* NextToken(const char* text);
// Parses one value (blanks around it allowed) with the record's from-text function.
int32_t StringToType(const char* text, void* value, const TypeUtils* utils, const char** end);
// Value of "\xHH" at the start of text (either case), else -1.
int32_t HexaToChar(const char* text);

}  // extern "C"

static_assert(offsetof(ConverterTable, realFormat) == 10 * sizeof(void*));
static_assert(sizeof(ConverterTable) == 88);

// NOLINTEND(readability-identifier-naming)
#endif
