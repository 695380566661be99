#ifndef HARROW_PMI_ABI_H
#define HARROW_PMI_ABI_H

// The binary interface a simulator sees in a model plug-in: its hook record, callback types
// and the records of the mapping tables. Simulator code may include this header alone.

#include <bit>
#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's records and exports

// The type-utilities record of a value type (declared with the value layer); the mapping
// tables only point to it.
struct TypeUtils;

// The simulator's hook record. The library reads the first three pointer-sized fields only;
// a simulator may append its own data after them.
struct PmiSimulator;
using PmiSnapshotHook = void (*)(PmiSimulator*);
struct PmiSimulator {
  void* unused;
  PmiSnapshotHook beforeSnapshot;
  PmiSnapshotHook afterSnapshot;
};

using PmiUpdateCallback = void (*)();
using PmiOutputMessageCallback = void (*)(std::int32_t, std::int32_t);

enum PmiEntryKind : std::int32_t {
  PMI_ROOT_OPERATOR = 1,
  PMI_INSTANCE = 2,
  PMI_EXPANDED_INSTANCE = 3,
  PMI_INPUT = 4,
  PMI_OUTPUT = 5,
  PMI_LOCAL = 6,
  PMI_ARRAY_ELEMENT = 21,
};

// Documented as 32-bit fields; the ones holding addresses are pointer-sized here so that no
// address is cut to 32 bits.
struct PmiIterator {
  const char* kind;  // "array" or "fold"
  std::int32_t count;
  std::int32_t countAgain;
  std::int32_t zero;
};

// In the root operator's scope a location is an absolute address, in every other scope an
// offset from the enclosing instance (or array). Both share one pointer-sized word.
union PmiLocation {
  std::uintptr_t offset;
  const void* address;
};

struct PmiScope;

struct PmiEntry {
  std::int32_t kind;
  const char* name;
  const PmiIterator* iterator;
  std::int32_t size;
  PmiLocation location;
  const TypeUtils* type;
  std::int32_t reserved1;
  std::int32_t reserved2;
  const PmiScope* subScope;
  std::int32_t flag;
  std::int32_t index;
};

struct PmiScope {
  const char* path;
  const PmiEntry* entries;
  std::int32_t count;
};

// The location word as the integer a simulator adds along a variable's path.
inline std::uintptr_t pmiLocationValue(const PmiEntry& entry) {
  return std::bit_cast<std::uintptr_t>(entry.location);
}

static_assert(sizeof(void*) == 8, "the pointer-sized layout below is the 64-bit one");
static_assert(offsetof(PmiSimulator, beforeSnapshot) == 8 && offsetof(PmiSimulator, afterSnapshot) == 16);
static_assert(sizeof(PmiLocation) == sizeof(std::uintptr_t));
static_assert(sizeof(PmiIterator) == 24 && offsetof(PmiIterator, count) == 8 &&
              offsetof(PmiIterator, countAgain) == 12 && offsetof(PmiIterator, zero) == 16);
static_assert(offsetof(PmiEntry, kind) == 0 && offsetof(PmiEntry, name) == 8 &&
              offsetof(PmiEntry, iterator) == 16 && offsetof(PmiEntry, size) == 24 &&
              offsetof(PmiEntry, location) == 32 && offsetof(PmiEntry, type) == 40 &&
              offsetof(PmiEntry, reserved1) == 48 && offsetof(PmiEntry, reserved2) == 52 &&
              offsetof(PmiEntry, subScope) == 56 && offsetof(PmiEntry, flag) == 64 &&
              offsetof(PmiEntry, index) == 68 && sizeof(PmiEntry) == 72);
static_assert(offsetof(PmiScope, entries) == 8 && offsetof(PmiScope, count) == 16 && sizeof(PmiScope) == 24);

// NOLINTEND(readability-identifier-naming)
#endif
