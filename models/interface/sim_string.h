#ifndef HARROW_MODELS_SIM_STRING_H
#define HARROW_MODELS_SIM_STRING_H

// Growing text and list of owned text copies. The caller chooses where the memory comes from
// by giving an allocation function (count, element size -> zero-filled block) and a release
// function at creation; calloc and free by default.

#include <harrow/export.h>

#include <cstddef>
#include <cstdint>

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's string functions

extern "C" {

typedef void* (*SimAllocFunction)(size_t count, size_t size);
typedef void (*SimReleaseFunction)(void* block);

struct SimString {
  SimAllocFunction alloc;
  SimReleaseFunction release;
  char* buffer;      // always NUL-terminated while allocated
  int32_t length;    // characters in the text
  int32_t capacity;  // characters the buffer holds without its terminator
};

// The item array holds real pointers (8 bytes here), and every size given to SimRealloc for
// it counts 8-byte slots: a 4-byte slot size would overrun the array from the 17th item on.
struct SimStringList {
  SimAllocFunction alloc;
  SimReleaseFunction release;
  char** items;
  int32_t count;
  int32_t capacity;  // slots in the item array
};

// Moves a block to a new one of newSize bytes, copying min(oldSize, newSize) bytes. When the
// new block cannot be obtained the old one is kept (not released) and null is returned.
HARROW_API void* SimRealloc(void* old, size_t oldSize, size_t newSize, SimAllocFunction alloc,
                            SimReleaseFunction release);

HARROW_API void SimStringAlloc(SimString* s);
HARROW_API void SimStringAllocEx(SimString* s, SimAllocFunction alloc, SimReleaseFunction release);
HARROW_API void SimStringReset(SimString* s);
// 1 when the text was appended (an empty or null text appends nothing and succeeds); 0 for a
// record without buffer, or when the buffer cannot grow (the text is then left as it was).
HARROW_API int32_t SimStringAppend(const char* text, SimString* s);
// Never null: an unallocated or null record gives an empty text.
HARROW_API const char* SimStringGet(const SimString* s);
// Releases the buffer and clears it, so a second Free or a Get afterwards is harmless.
HARROW_API void SimStringFree(SimString* s);

HARROW_API void SimStringListAlloc(SimStringList* l);
HARROW_API void SimStringListAllocEx(SimStringList* l, SimAllocFunction alloc, SimReleaseFunction release);
HARROW_API void SimStringListReset(SimStringList* l);
// Argument order lets it serve as an emit function. Empty texts are never stored.
HARROW_API int32_t SimStringListAppend(const char* text, SimStringList* l);
HARROW_API char** SimStringListGetData(const SimStringList* l);
HARROW_API int32_t SimStringListGetCount(const SimStringList* l);
HARROW_API void SimStringListFree(SimStringList* l);

}  // extern "C"

static_assert(offsetof(SimString, buffer) == 16 && offsetof(SimString, length) == 24);
static_assert(offsetof(SimString, capacity) == 28 && sizeof(SimString) == 32);
static_assert(offsetof(SimStringList, items) == 16 && offsetof(SimStringList, count) == 24);
static_assert(offsetof(SimStringList, capacity) == 28 && sizeof(SimStringList) == 32);

// NOLINTEND(readability-identifier-naming)
#endif
