/*
 * Implements a growing NUL-terminated text and a list of owned text copies for C callers. Each
 * record keeps the allocation and release functions it was created with. Alloc or AllocEx must
 * come first, since it sets those functions and the first block; Append on a record without a
 * block returns 0. Append grows storage by doubling through SimRealloc, which allocates the new
 * block, copies, and releases the old one. Reset empties the contents but keeps the memory, and
 * Free releases it.
 */
#include "sim_string.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int32_t kInitialTextCapacity = 511;  // first buffer: 512 bytes
constexpr int32_t kInitialListCapacity = 32;
constexpr int64_t kLargestCapacity = INT32_MAX - 1;  // capacity + 1 must fit the 32-bit field

const char kEmptyText[] = "";

SimAllocFunction alloc_or_default(SimAllocFunction alloc) { return alloc ? alloc : &std::calloc; }
SimReleaseFunction release_or_default(SimReleaseFunction release) { return release ? release : &std::free; }

// Smallest doubling of `capacity` that exceeds `needed`, or -1 beyond the 32-bit field.
int64_t doubled_capacity(int64_t capacity, int64_t needed) {
  // Starting at 1 lets a zero capacity grow. With capacity 511 and needed 600 the result is 1022;
  // needed 1022 gives 2044, so the result always exceeds needed.
  int64_t grown = std::max<int64_t>(capacity, 1);
  while (grown <= needed)
    grown *= 2;
  return grown <= kLargestCapacity ? grown : -1;
}

}  // namespace

extern "C" {

void* SimRealloc(void* old, size_t old_size, size_t new_size, SimAllocFunction alloc,
                 SimReleaseFunction release) {
  // The block comes from a zero-filling allocator, so bytes past the copied part read as zero; a
  // null old block yields just the new one.
  void* block = alloc_or_default(alloc)(new_size, 1);
  if (!block)
    return nullptr;
  if (old) {
    std::memcpy(block, old, std::min(old_size, new_size));
    release_or_default(release)(old);
  }
  return block;
}

void SimStringAlloc(SimString* s) { SimStringAllocEx(s, nullptr, nullptr); }

void SimStringAllocEx(SimString* s, SimAllocFunction alloc, SimReleaseFunction release) {
  if (!s)
    return;
  s->alloc = alloc_or_default(alloc);
  s->release = release_or_default(release);
  s->buffer = static_cast<char*>(s->alloc(kInitialTextCapacity + 1, 1));
  // A failed allocation leaves buffer null and capacity 0, and Append then returns 0.
  s->capacity = s->buffer ? kInitialTextCapacity : 0;
  SimStringReset(s);
}

void SimStringReset(SimString* s) {
  if (!s)
    return;
  if (s->buffer)
    s->buffer[0] = '\0';
  s->length = 0;
}

int32_t SimStringAppend(const char* text, SimString* s) {
  if (!s || !s->buffer)
    return 0;
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0)
    return 1;
  if (n > static_cast<size_t>(kLargestCapacity))
    return 0;
  const int64_t needed = int64_t{s->length} + static_cast<int64_t>(n);
  // The text may be the record's own (appending a text to itself): find it again after a move.
  const auto textAddress = reinterpret_cast<uintptr_t>(text);
  const auto bufferAddress = reinterpret_cast<uintptr_t>(s->buffer);
  // The address is compared before growing because SimRealloc releases the old block.
  const bool ownText = textAddress >= bufferAddress && textAddress <= bufferAddress + s->length;
  // Growing even when needed equals capacity keeps length strictly below capacity.
  if (needed >= s->capacity) {
    const int64_t capacity = doubled_capacity(s->capacity, needed);
    if (capacity < 0)
      return 0;
    // Copies length + 1 bytes, the text with its terminator.
    void* moved = SimRealloc(s->buffer, static_cast<size_t>(s->length) + 1, static_cast<size_t>(capacity) + 1,
                             s->alloc, s->release);
    if (!moved)
      return 0;
    s->buffer = static_cast<char*>(moved);
    s->capacity = static_cast<int32_t>(capacity);
    if (ownText)
      text = s->buffer + (textAddress - bufferAddress);
  }
  // memmove with n + 1 bytes copies the terminator too and tolerates a source inside the buffer.
  std::memmove(s->buffer + s->length, text, n + 1);
  s->length = static_cast<int32_t>(needed);
  return 1;
}

const char* SimStringGet(const SimString* s) { return (s && s->buffer) ? s->buffer : kEmptyText; }

void SimStringFree(SimString* s) {
  if (!s || !s->buffer)
    return;
  release_or_default(s->release)(s->buffer);
  s->buffer = nullptr;
  s->length = 0;
  s->capacity = 0;
}

void SimStringListAlloc(SimStringList* l) { SimStringListAllocEx(l, nullptr, nullptr); }

void SimStringListAllocEx(SimStringList* l, SimAllocFunction alloc, SimReleaseFunction release) {
  if (!l)
    return;
  l->alloc = alloc_or_default(alloc);
  l->release = release_or_default(release);
  l->count = 0;
  l->items = static_cast<char**>(l->alloc(kInitialListCapacity, sizeof(char*)));
  l->capacity = l->items ? kInitialListCapacity : 0;
  SimStringListReset(l);
}

void SimStringListReset(SimStringList* l) {
  if (!l)
    return;
  if (l->items) {
    // Each item is released with the record's release function, pairing with the record's
    // allocator used by Append.
    for (int32_t i = 0; i < l->count; ++i)
      release_or_default(l->release)(l->items[i]);
  }
  l->count = 0;
}

int32_t SimStringListAppend(const char* text, SimStringList* l) {
  if (!l || !l->items)
    return 0;
  const size_t n = text ? std::strlen(text) : 0;
  if (n == 0)
    return 1;
  if (l->count + 1 > l->capacity) {
    // From 32 slots the array doubles: 32, 64, 128.
    const int64_t capacity = std::max<int64_t>(int64_t{l->capacity} * 2, kInitialListCapacity);
    if (capacity > kLargestCapacity)
      return 0;
    // Only the filled slots are copied into the new array.
    void* moved = SimRealloc(l->items, static_cast<size_t>(l->count) * sizeof(char*),
                             static_cast<size_t>(capacity) * sizeof(char*), l->alloc, l->release);
    if (!moved)
      return 0;
    l->items = static_cast<char**>(moved);
    l->capacity = static_cast<int32_t>(capacity);
  }
  char* copy = static_cast<char*>(alloc_or_default(l->alloc)(n + 1, 1));
  if (!copy)
    return 0;
  std::memcpy(copy, text, n + 1);
  // The list owns the copy until Reset or Free releases it.
  l->items[l->count++] = copy;
  return 1;
}

// Append moves the array when it grows, so this pointer holds only until the next Append or Free.
char** SimStringListGetData(const SimStringList* l) { return l ? l->items : nullptr; }

int32_t SimStringListGetCount(const SimStringList* l) { return l ? l->count : 0; }

void SimStringListFree(SimStringList* l) {
  if (!l)
    return;
  SimStringListReset(l);
  if (l->items)
    release_or_default(l->release)(l->items);
  l->items = nullptr;
  l->capacity = 0;
}

}  // extern "C"
