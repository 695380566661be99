/*
 * Tests the growable text buffer and the text list from sim_string with allocation functions that
 * log every live block. Each test can therefore check buffer sizes, reuse and release, and
 * TearDown fails any test that leaves a block live. Both containers take an allocate and release
 * pair when created and use it for all later growth; only the default-allocation test relies on
 * the sanitizer build instead.
 */
#include "sim_string.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace {

// Allocation functions that record every live block and its size; `failing` makes the next
// allocations return null.
struct AllocationLog {
  // Maps each allocated, not yet released block to its byte size.
  std::map<void*, size_t> live;
  size_t last_size = 0;
  int allocations = 0;
  bool failing = false;
};
AllocationLog g_log;

// Same signature as calloc; while failing is set it returns null without logging, so growth code
// sees an allocation failure.
void* tracked_alloc(size_t count, size_t size) {
  if (g_log.failing)
    return nullptr;
  void* block = std::calloc(count, size);
  g_log.live[block] = count * size;
  g_log.last_size = count * size;
  ++g_log.allocations;
  return block;
}

void tracked_release(void* block) {
  // Erasing returns 0 for an unknown or already released block, so a double release fails the
  // test.
  EXPECT_EQ(g_log.live.erase(block), 1u) << "released a block that is not live";
  std::free(block);
}

class SimStringTest : public ::testing::Test {
 protected:
  // The log is global, so each test starts from an empty one.
  void SetUp() override { g_log = AllocationLog{}; }
  void TearDown() override { EXPECT_TRUE(g_log.live.empty()) << g_log.live.size() << " blocks leaked"; }

  size_t block_size(const void* block) const {
    auto found = g_log.live.find(const_cast<void*>(block));
    return found == g_log.live.end() ? 0 : found->second;
  }
};

// The first block is 512 bytes with capacity 511, one byte being kept for the terminator. 511
// characters reach the capacity and double it to 1022 in a 1023-byte block. 3000 more need 3511,
// so capacity doubles twice, to 2044 and then 4088.
TEST_F(SimStringTest, TextGrowsByDoublingAndKeepsItsContent) {
  SimString s;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  EXPECT_EQ(block_size(s.buffer), 512u);
  EXPECT_EQ(s.capacity, 511);
  EXPECT_STREQ(SimStringGet(&s), "");

  // 511 characters reach the capacity: the buffer doubles.
  const std::string first(511, 'a');
  EXPECT_EQ(SimStringAppend(first.c_str(), &s), 1);
  EXPECT_EQ(s.capacity, 1022);
  EXPECT_EQ(block_size(s.buffer), 1023u);
  EXPECT_EQ(s.length, 511);
  EXPECT_EQ(SimStringGet(&s), first);
  EXPECT_EQ(g_log.live.size(), 1u);  // the first buffer was released

  // A long append doubles as often as needed.
  const std::string second(3000, 'b');
  SimStringAppend(second.c_str(), &s);
  EXPECT_EQ(s.capacity, 4088);
  EXPECT_EQ(block_size(s.buffer), 4089u);
  EXPECT_EQ(SimStringGet(&s), first + second);
  SimStringFree(&s);
}

// Empty and null texts are no-ops that still return 1: no length change, no list item, no
// allocation.
TEST_F(SimStringTest, EmptyAppendsChangeNothingInEitherContainer) {
  SimString s;
  SimStringList l;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  SimStringListAllocEx(&l, tracked_alloc, tracked_release);
  SimStringAppend("ab", &s);
  SimStringListAppend("ab", &l);
  const int allocations = g_log.allocations;

  for (const char* empty : {"", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(SimStringAppend(empty, &s), 1);
    EXPECT_EQ(SimStringListAppend(empty, &l), 1);
  }
  EXPECT_STREQ(SimStringGet(&s), "ab");
  EXPECT_EQ(s.length, 2);
  EXPECT_EQ(SimStringListGetCount(&l), 1);
  EXPECT_EQ(g_log.allocations, allocations);
  SimStringFree(&s);
  SimStringListFree(&l);
}

// Reset keeps the block, so the next append writes into the same buffer.
TEST_F(SimStringTest, ResetEmptiesTheTextAndReusesTheBuffer) {
  SimString s;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  SimStringAppend("first", &s);
  char* buffer = s.buffer;
  SimStringReset(&s);
  EXPECT_STREQ(SimStringGet(&s), "");
  EXPECT_EQ(s.length, 0);
  SimStringAppend("second", &s);
  EXPECT_EQ(s.buffer, buffer);
  EXPECT_STREQ(SimStringGet(&s), "second");
  SimStringFree(&s);
}

// Get returns an empty string for a null or unallocated string, and appending to an unallocated
// string returns 0. Free leaves the string unallocated, so a second Free releases nothing that
// tracked_release would reject.
TEST_F(SimStringTest, GetNeverReturnsNullAndFreeIsSafeToRepeat) {
  EXPECT_STREQ(SimStringGet(nullptr), "");
  SimString unallocated{};
  EXPECT_STREQ(SimStringGet(&unallocated), "");
  EXPECT_EQ(SimStringAppend("x", &unallocated), 0);

  SimString s;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  SimStringAppend("text", &s);
  SimStringFree(&s);
  EXPECT_TRUE(g_log.live.empty());
  EXPECT_STREQ(SimStringGet(&s), "");
  SimStringFree(&s);  // no second release
}

// The source points into the buffer being grown, so the text must be taken before the old block
// goes; after ten doublings abc is 3072 characters.
TEST_F(SimStringTest, TextAppendedToItselfSurvivesTheMove) {
  SimString s;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  std::string expected = "abc";
  SimStringAppend(expected.c_str(), &s);
  for (int i = 0; i < 10; ++i) {
    SimStringAppend(SimStringGet(&s), &s);
    expected += expected;
  }
  SimStringAppend(SimStringGet(&s) + 1, &s);  // a tail of itself
  expected += expected.substr(1);
  EXPECT_EQ(SimStringGet(&s), expected);
  SimStringFree(&s);
}

// 600 characters need growth past capacity 511; when the allocation fails the append returns 0 and
// leaves text and capacity as they were.
TEST_F(SimStringTest, FailedGrowthKeepsTheText) {
  SimString s;
  SimStringAllocEx(&s, tracked_alloc, tracked_release);
  SimStringAppend("kept", &s);
  g_log.failing = true;
  EXPECT_EQ(SimStringAppend(std::string(600, 'x').c_str(), &s), 0);
  EXPECT_STREQ(SimStringGet(&s), "kept");
  EXPECT_EQ(s.capacity, 511);
  g_log.failing = false;
  SimStringFree(&s);
}

// The item array starts with 32 pointer-sized slots and doubles when full: 32 items fit, 33 need
// 64 and 65 need 128.
TEST_F(SimStringTest, ListHoldsPointerSizedSlotsThroughGrowth) {
  // 17 items overran an array sized for 4-byte slots; 33 and 65 items move it.
  struct Case {
    int items;
    int32_t capacity;
  };
  for (const Case c : {Case{17, 32}, Case{32, 32}, Case{33, 64}, Case{65, 128}}) {
    SimStringList l;
    SimStringListAllocEx(&l, tracked_alloc, tracked_release);
    EXPECT_EQ(block_size(l.items), 32 * sizeof(char*));
    for (int i = 0; i < c.items; ++i) {
      EXPECT_EQ(SimStringListAppend(("item " + std::to_string(i)).c_str(), &l), 1);
    }
    EXPECT_EQ(SimStringListGetCount(&l), c.items);
    EXPECT_EQ(l.capacity, c.capacity);
    EXPECT_EQ(block_size(SimStringListGetData(&l)), c.capacity * sizeof(char*));
    for (int i = 0; i < c.items; ++i) {
      EXPECT_EQ(SimStringListGetData(&l)[i], "item " + std::to_string(i)) << c.items;
    }
    SimStringListFree(&l);
    EXPECT_TRUE(g_log.live.empty()) << c.items;
  }
}

// Reset releases every item text but keeps the array, which the next append reuses; after Free the
// data pointer is null.
TEST_F(SimStringTest, ListResetReleasesTextsAndReusesTheArray) {
  SimStringList l;
  SimStringListAllocEx(&l, tracked_alloc, tracked_release);
  for (const char* text : {"a", "b", "c"})
    SimStringListAppend(text, &l);
  char** items = SimStringListGetData(&l);
  SimStringListReset(&l);
  EXPECT_EQ(SimStringListGetCount(&l), 0);
  EXPECT_EQ(g_log.live.size(), 1u);  // only the array
  SimStringListAppend("d", &l);
  EXPECT_EQ(SimStringListGetData(&l), items);
  EXPECT_STREQ(SimStringListGetData(&l)[0], "d");
  SimStringListFree(&l);
  SimStringListFree(&l);  // no second release
  EXPECT_EQ(SimStringListGetData(&l), nullptr);
}

TEST_F(SimStringTest, DefaultAllocationFunctions) {
  SimString s;
  SimStringList l;
  SimStringAlloc(&s);
  SimStringListAlloc(&l);
  for (int i = 0; i < 40; ++i) {
    SimStringAppend("0123456789abcdef", &s);
    SimStringListAppend("text", &l);
  }
  // 40 appends of 16 characters give 640, past the first capacity, so the default functions also
  // handle growth.
  EXPECT_EQ(s.length, 640);
  EXPECT_EQ(SimStringListGetCount(&l), 40);
  SimStringFree(&s);  // the sanitizer build reports anything left
  SimStringListFree(&l);
}

// SimRealloc copies the smaller of the two sizes, so 8 to 4 keeps abcd and releases the old block.
// When allocation fails it returns null and leaves the old block live for the caller to release.
TEST_F(SimStringTest, ReallocCopiesTheSmallerSizeAndKeepsTheOldBlockOnFailure) {
  auto* old = static_cast<char*>(tracked_alloc(8, 1));
  std::memcpy(old, "abcdefg", 8);
  auto* shrunk = static_cast<char*>(SimRealloc(old, 8, 4, tracked_alloc, tracked_release));
  EXPECT_EQ(std::string(shrunk, 4), "abcd");
  EXPECT_EQ(g_log.live.size(), 1u);

  g_log.failing = true;
  EXPECT_EQ(SimRealloc(shrunk, 4, 64, tracked_alloc, tracked_release), nullptr);
  EXPECT_EQ(block_size(shrunk), 4u);  // still live, not released
  g_log.failing = false;
  tracked_release(shrunk);
}

}  // namespace
