// Input: X input translated into the runtime's terms, window messages into queued events, and
// the queues drained one event of each kind per frame.

#include <gtest/gtest.h>

#include "application_record.h"
#include "harrow/platform/input_translation.h"
#include "test_panel.h"

namespace harrow::runtime {
namespace {

using platform::MessageKind;
using platform::WindowMessage;
using testing::TestPanel;

// X's values under X's names, spelled out: only the platform layer includes X headers.
// NOLINTBEGIN(readability-identifier-naming)
constexpr unsigned ShiftMask = 1, LockMask = 2, ControlMask = 4, Mod1Mask = 8;
// X numbers the middle button 2, the right button 3, and reports wheel steps as presses of 4 (up)
// and 5 (down); the checks further down expect the runtime to swap middle and right.
constexpr unsigned Button1 = 1, Button2 = 2, Button3 = 3, Button4 = 4, Button5 = 5;
// Keysyms from 0x20 to 0xff equal their Latin-1 codes, so XK_eacute 0xe9 must come out as
// character 233 rather than a negative char.
constexpr std::uint32_t XK_a = 0x61, XK_Z = 0x5a, XK_eacute = 0xe9, XK_Left = 0xff51, XK_KP_Left = 0xff96,
                        XK_F1 = 0xffbe, XK_F10 = 0xffc7, XK_F11 = 0xffc8, XK_F12 = 0xffc9, XK_Prior = 0xff55,
                        XK_Delete = 0xffff, XK_Return = 0xff0d, XK_BackSpace = 0xff08, XK_Tab = 0xff09,
                        XK_Escape = 0xff1b, XK_KP_4 = 0xffb4, XK_Shift_L = 0xffe1;
// NOLINTEND(readability-identifier-naming)

TEST(InputTranslation, KeysymsButtonsAndModifiers) {
  // In every case at most one of special and character is non-zero; both are zero when the key
  // types nothing or its code point is beyond 16 bits.
  struct KeyCase {
    const char* name;
    std::uint32_t keysym;
    unsigned state;
    std::uint32_t special;
    std::uint32_t character;
  } keys[] = {
      {"a", XK_a, 0, 0, 97},
      {"e acute is Latin-1 233, not a sign-extended byte", XK_eacute, 0, 0, 233},
      {"Left", XK_Left, 0, 65553, 0},
      {"keypad Left", XK_KP_Left, 0, 65553, 0},
      {"F1", XK_F1, 0, 65537, 0},
      {"F10", XK_F10, 0, 65546, 0},
      {"F11", XK_F11, 0, 65547, 0},
      {"F12", XK_F12, 0, 65548, 0},
      {"Page Up", XK_Prior, 0, 65549, 0},
      {"Delete", XK_Delete, 0, 65558, 0},
      {"Return", XK_Return, 0, 0, 13},
      {"BackSpace", XK_BackSpace, 0, 0, 8},
      {"Tab", XK_Tab, 0, 0, 9},
      {"Escape", XK_Escape, 0, 0, 27},
      {"Control+a", XK_a, ControlMask, 0, 1},
      {"Control+Z", XK_Z, ControlMask | ShiftMask, 0, 26},
      {"keypad 4", XK_KP_4, 0, 0, '4'},
      {"Unicode keysym (euro)", 0x010020ac, 0, 0, 0x20ac},
      {"beyond 16 bits is dropped", 0x0101F600, 0, 0, 0},
      {"Shift alone types nothing", XK_Shift_L, ShiftMask, 0, 0},
  };
  // SCOPED_TRACE adds the case name to any failure. For example, the Unicode keysym 0x010020ac
  // carries its code point in the low bits, so 0x20ac is expected, while 0x0101F600 needs 17 bits
  // and gives 0.
  for (const KeyCase& k : keys) {
    SCOPED_TRACE(k.name);
    const platform::KeyTranslation t = platform::translate_keysym(k.keysym, k.state);
    EXPECT_EQ(t.special_key, k.special);
    EXPECT_EQ(t.character, k.character);
  }
  using Kind = platform::ButtonTranslation::Kind;
  // Runtime numbering is 1 left, 2 right, 3 middle.
  EXPECT_EQ(platform::translate_x_button(Button1).button, 1u);
  EXPECT_EQ(platform::translate_x_button(Button2).button, 3u);  // middle
  EXPECT_EQ(platform::translate_x_button(Button3).button, 2u);  // right
  EXPECT_EQ(platform::translate_x_button(Button4).kind, Kind::kWheel);
  EXPECT_GT(platform::translate_x_button(Button4).wheel_delta, 0);
  EXPECT_LT(platform::translate_x_button(Button5).wheel_delta, 0);
  EXPECT_EQ(platform::translate_x_button(8).kind, Kind::kNone);
  // Shift+Control gives 3 and Shift+Alt gives 1, so Shift maps to bit 1, Control to bit 2, and Alt
  // and Caps Lock are not passed on.
  EXPECT_EQ(platform::translate_x_modifiers(ShiftMask | ControlMask), 3u);
  EXPECT_EQ(platform::translate_x_modifiers(ShiftMask | Mod1Mask), 1u);
  EXPECT_EQ(platform::translate_x_modifiers(LockMask), 0u);
}

// A record without a window: the window procedure and the queues work on it directly.
class QueueTest : public ::testing::Test {
 protected:
  // No window is created, so there is no drawing thread and the test thread pops the queues
  // itself. System events must be switched on or nothing is recorded, and the client size is set
  // by hand because pointer positions are scaled from it.
  void SetUp() override {
    TestPanel::reset_log();
    application_ = Application_Allocate(&TestPanel::asynchronous(), nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    a().clientWidth = 768;
    a().clientHeight = 400;
  }
  void TearDown() override { Application_Free(application_); }
  Application& a() { return *application_; }
  void send(WindowMessage m) { window_procedure(a(), m); }
  // The reference is to the live context 0, so the next pop overwrites what it shows; each test
  // reads its fields before popping again.
  const KeyboardContext& key_after_frame() {
    pop_keyboard_event(a());
    return *Application_GetKeyboardContext(application_, 0);
  }
  const PointerContext& pointer_after_frame() {
    pop_mouse_event(a());
    return *Application_GetPointerContext(application_, 0);
  }

  Application* application_ = nullptr;
};

// Key-down with a character queues a press of 97, and key-up queues a release of the same key. A
// pop on an empty queue clears the key to 0.
TEST_F(QueueTest, TypingACharacterGivesAPressThenARelease) {
  send({.kind = MessageKind::kKeyDown, .character = 'a'});
  send({.kind = MessageKind::kKeyUp});
  const KeyboardContext& first = key_after_frame();
  EXPECT_EQ(first.key, 97u);
  EXPECT_EQ(first.pressed, 1);
  EXPECT_EQ(first.released, 0);
  const KeyboardContext& second = key_after_frame();
  EXPECT_EQ(second.key, 97u);
  EXPECT_EQ(second.pressed, 0);
  EXPECT_EQ(second.released, 1);
  const KeyboardContext& idle = key_after_frame();
  EXPECT_EQ(idle.key, 0u);
  EXPECT_EQ(idle.released, 0);
}

// A special key queues only its press, so after one pop the queue is empty. With Alt held, a
// character is dropped and only F10 is queued.
TEST_F(QueueTest, ASpecialKeyGivesOnePressAndNoRelease) {
  send({.kind = MessageKind::kKeyDown, .modifiers = 3, .special_key = platform::kKeyLeft});
  send({.kind = MessageKind::kKeyUp});
  const KeyboardContext& press = key_after_frame();
  EXPECT_EQ(press.key, 65553u);
  EXPECT_EQ(press.pressed, 1);
  EXPECT_EQ(press.modifiers, 3u);
  EXPECT_EQ(a().keyboardQueue.count, 0);
  // With Alt held only F10 reaches the panel.
  send({.kind = MessageKind::kKeyDown, .character = 'x', .system_key = true});
  send({.kind = MessageKind::kKeyDown, .special_key = platform::kKeyF10, .system_key = true});
  EXPECT_EQ(key_after_frame().key, 65546u);
  EXPECT_EQ(a().keyboardQueue.count, 0);
}

// After the resize the client is 384 by 200, half the 768 by 400 panel. x doubles (192 to 384),
// and the numbers fit a y axis that runs up from the bottom: (200 - 100) * 2 = 200 for the first
// move, and (200 - 200) * 2 = 0 for the later one. The wheel step of -120 comes out as button 5 on
// the second pop.
TEST_F(QueueTest, ButtonsCarryTheStoredPointerPositionAndModifiers) {
  // Half-size window: client (192, 100) is the panel's centre.
  send({.kind = MessageKind::kSize, .width = 384, .height = 200});
  send({.kind = MessageKind::kPointerMove, .x = 192, .y = 100});
  send({.kind = MessageKind::kButtonDown, .button = 2, .modifiers = 3});
  send({.kind = MessageKind::kWheel, .wheel_delta = -120});
  const PointerContext& press = pointer_after_frame();
  EXPECT_EQ(press.button, 2u);
  EXPECT_EQ(press.pressed, 1);
  EXPECT_EQ(press.modifiers, 3u);
  EXPECT_FLOAT_EQ(press.x, 384.0f);
  EXPECT_FLOAT_EQ(press.y, 200.0f);
  EXPECT_EQ(pointer_after_frame().button, 5u);
  // Between button events the context follows the pointer.
  send({.kind = MessageKind::kPointerMove, .x = 0, .y = 200});
  const PointerContext& idle = pointer_after_frame();
  EXPECT_EQ(idle.button, 0u);
  EXPECT_EQ(idle.pressed, 0);
  EXPECT_FLOAT_EQ(idle.x, 0.0f);
  EXPECT_FLOAT_EQ(idle.y, 0.0f);
  EXPECT_DOUBLE_EQ(Application_GetMousePosX(application_), 0.0);
}

// The 1025th record finds the 1024-entry queue full and is dropped; the oldest entries are kept
// and come out first.
TEST_F(QueueTest, AFullQueueKeeps1024EventsThatArriveOnePerFrameInOrder) {
  for (std::uint32_t i = 0; i < 1025; ++i) {
    record_keyboard_event(a(), 1000 + i, kPress, 0);
  }
  EXPECT_EQ(a().keyboardQueue.count, 1024);
  for (std::uint32_t i = 0; i < 1024; ++i) {
    ASSERT_EQ(key_after_frame().key, 1000 + i);
  }
  EXPECT_EQ(key_after_frame().key, 0u);  // the 1025th was dropped
}

// The write index is advanced before writing, so after a reset it sits at 1023 and the next event
// goes to (1023 + 1) % 1024 = 0.
TEST_F(QueueTest, ResetEmptiesTheQueuesAndTheFirstEventLandsInEntryZero) {
  record_mouse_event(a(), 1, kPress, 0);
  record_mouse_event(a(), 1, kRelease, 0);
  pop_mouse_event(a());
  Application_Reset(application_);
  EXPECT_EQ(a().mouseQueue.count, 0);
  EXPECT_EQ(a().mouseQueue.read_index, 0);
  EXPECT_EQ(a().mouseQueue.write_index, 1023);
  record_mouse_event(a(), 3, kPress, 0);
  EXPECT_EQ(a().mouseQueue.entries[0].button, 3u);
}

// The first move, with events on, stores x 100 (client and panel are both 768 wide). After
// switching off, moves and buttons are ignored. A pop also leaves the context alone, which the
// sentinel value 9 shows.
TEST_F(QueueTest, WithoutSystemEventsNothingIsRecordedOrRefreshed) {
  send({.kind = MessageKind::kPointerMove, .x = 100, .y = 100});
  Application_UseSystemEvents(application_, 0);
  send({.kind = MessageKind::kPointerMove, .x = 300, .y = 300});
  send({.kind = MessageKind::kButtonDown, .button = 1});
  EXPECT_DOUBLE_EQ(Application_GetMousePosX(application_), 100.0);
  EXPECT_EQ(a().mouseQueue.count, 0);
  Application_GetPointerContext(application_, 0)->button = 9;
  pop_mouse_event(a());
  EXPECT_EQ(Application_GetPointerContext(application_, 0)->button, 9u);
}

// Index 0 and 0xFFFFFFFF both reach pointer context 0. Index 5 matches no context, so x keeps the
// 5 set by the previous call.
TEST_F(QueueTest, CursorRequestsSetTheMatchingContexts) {
  cursor_pos_request_callback(application_, 0, 12.0f, 34.0f);
  EXPECT_FLOAT_EQ(Application_GetPointerContext(application_, 0)->x, 12.0f);
  cursor_pos_request_callback(application_, 0xFFFFFFFFu, 5.0f, 6.0f);
  EXPECT_FLOAT_EQ(Application_GetPointerContext(application_, 0)->y, 6.0f);
  cursor_pos_request_callback(application_, 5, 99.0f, 99.0f);
  EXPECT_FLOAT_EQ(Application_GetPointerContext(application_, 0)->x, 5.0f);
}

}  // namespace
}  // namespace harrow::runtime
