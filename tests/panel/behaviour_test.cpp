// The behaviour layer: pointer copies by slot and id, and the queries widgets make.

#include <gtest/gtest.h>

#include <thread>

#include "harrow/panel/behaviours.h"

namespace {

class BehaviourLayer : public ::testing::Test {
 protected:
  // The behaviour layer's globals live for the process, so each test starts with no pointer or
  // keyboard copy.
  void SetUp() override {
    last_pointer_event = 0;
    last_keyboard_event = 0;
  }
};

TEST_F(BehaviourLayer, WithoutAPointerCopyTheQueriesPutThePointerOutsideEveryWidget) {
  float x = 5;
  float y = 5;
  // With no copy stored, even -1, which asks for any copy, finds nothing, and both coordinates
  // come back as kPointerNowhere.
  HARROW_PANEL(locate)(-1, &x, &y);
  EXPECT_EQ(x, kPointerNowhere);
  EXPECT_EQ(y, kPointerNowhere);
  // Outputs start at 7 so the zeros below show that the query wrote them; the null modifiers
  // output is skipped.
  std::uint8_t pressed = 7;
  std::uint8_t released = 7;
  std::uint32_t button = 7;
  HARROW_PANEL(pointer)(0, &pressed, &released, &button, &x, &y, nullptr);
  EXPECT_EQ(pressed, 0);
  EXPECT_EQ(released, 0);
  EXPECT_EQ(button, 0u);
  EXPECT_EQ(x, kPointerNowhere);
}

TEST_F(BehaviourLayer, PointerCopyIsFoundByItsIdOrByMinusOne) {
  PointerContext context{0, 120.5f, 33.0f, 1, 1, 0, 2};
  BHVR_Pointer(&context);
  EXPECT_EQ(last_pointer_event, 1);
  struct Case {
    std::int32_t id;
    bool found;
  };
  // -1 and the copy's own id 0 find it; id 3 has no copy, so x becomes kPointerNowhere and the
  // modifiers 0.
  for (const Case c : {Case{-1, true}, Case{0, true}, Case{3, false}}) {
    float x = 0;
    float y = 0;
    std::uint32_t modifiers = 0;
    HARROW_PANEL(pointer)(c.id, nullptr, nullptr, nullptr, &x, &y, &modifiers);
    EXPECT_EQ(x, c.found ? 120.5f : kPointerNowhere) << "id " << c.id;
    EXPECT_EQ(modifiers, c.found ? 2u : 0u) << "id " << c.id;
  }
}

TEST_F(BehaviourLayer, SameIdOverwritesItsSlotAndAnUnknownIdFindsNoSlot) {
  PointerContext first{0, 1, 2, 0, 0, 0, 0};
  PointerContext moved{0, 10, 20, 1, 1, 0, 0};
  PointerContext other{4, 99, 99, 0, 0, 0, 0};
  BHVR_Pointer(&first);
  BHVR_Pointer(&moved);
  BHVR_Pointer(&other);
  // The null copy is ignored and the copy with id 4 takes no slot: last_pointer_event stays 1, and
  // -1 still finds the id 0 slot, which now holds the moved copy's 10, 20.
  BHVR_Pointer(nullptr);
  EXPECT_EQ(last_pointer_event, 1);
  float x = 0;
  float y = 0;
  HARROW_PANEL(locate)(-1, &x, &y);
  EXPECT_EQ(x, 10.0f);
  EXPECT_EQ(y, 20.0f);
}

TEST_F(BehaviourLayer, KeyboardCopyAnswersTheKeyboardQuery) {
  struct Case {
    const char* what;
    KeyboardContext event;
    std::int32_t asked_id;
    bool found;
  };
  const Case cases[] = {
      {"a key pressed with Shift", {0, 65547, 1, 0, 1}, 0, true},
      {"a key released with Control", {0, 'a', 0, 1, 2}, 0, true},
      {"the same key's press and release in one copy", {0, 'b', 1, 1, 3}, 0, true},
      {"another keyboard's copy", {0, 'c', 1, 0, 0}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    last_keyboard_event = 0;
    KeyboardContext event = c.event;
    BHVR_Keyboard(&event);
    // Filled with 9 so that a 0 for an unfound copy shows the query cleared it.
    std::uint8_t pressed = 9;
    std::uint8_t released = 9;
    std::uint32_t code = 9;
    std::uint32_t modifiers = 9;
    HARROW_PANEL(keyboard)(c.asked_id, &pressed, &released, &code, &modifiers);
    EXPECT_EQ(pressed, c.found ? c.event.pressed : 0);
    EXPECT_EQ(released, c.found ? c.event.released : 0);
    EXPECT_EQ(code, c.found ? c.event.key : 0u);
    EXPECT_EQ(modifiers, c.found ? c.event.modifiers : 0u);
  }
}

TEST_F(BehaviourLayer, CursorRequestGoesToTheStoredCallbackWithItsUserPointer) {
  struct Seen {
    void* user = nullptr;
    std::uint32_t id = 9;
    float x = 0;
    float y = 0;
  };
  // Static because the callback is a captureless lambda, which converts to a plain function
  // pointer and so cannot capture seen.
  static Seen seen;
  int user = 0;
  HARROW_PANEL(cursor)(0, 1, 1);  // nothing stored yet: nothing happens
  BHVR_CursorPosRequest([](void* u, std::uint32_t id, float x, float y) { seen = {u, id, x, y}; }, &user);
  HARROW_PANEL(cursor)(0, 12.5f, 7.0f);
  EXPECT_EQ(seen.user, &user);
  EXPECT_EQ(seen.id, 0u);
  EXPECT_EQ(seen.x, 12.5f);
  EXPECT_EQ(seen.y, 7.0f);
  // Clears the stored callback, whose user pointer names a local of this test, so no later cursor
  // call reaches it.
  BHVR_CursorPosRequest(nullptr, nullptr);
}

// The flag is set on the caller's thread while the drawing thread reads and clears it.
TEST_F(BehaviourLayer, AcknowledgeSetOnAnotherThreadIsSeenAndClearedByTheStep) {
  // This first step clears any flag left over before the test sets it.
  BHVR_Step();
  std::thread caller([] { BHVR_SetAsynchronousACK(); });
  caller.join();
  // The store made on the other thread is seen after join, and the next step clears it.
  EXPECT_EQ(BHVR_AsynchronousACK.load(), 1);
  BHVR_Step();
  EXPECT_EQ(BHVR_AsynchronousACK.load(), 0);
}

}  // namespace
