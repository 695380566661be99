// The behaviour operators as sequences of frames: pointer state and acknowledge flag in, outputs
// out.

#include <gtest/gtest.h>

#include <vector>

#include "harrow/panel/behaviours.h"

namespace {

struct ToggleFrame {
  std::uint8_t inside;
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint32_t button;
  // Written to BHVR_AsynchronousACK before the frame runs.
  std::uint8_t ack;  // a draw request acknowledged before this frame
  std::uint8_t expected_state;
};

struct ToggleCase {
  const char* name;
  // With 2 the state flips on a release inside after a press inside with button 1; with 1 it flips
  // on the press itself; a press in the first frame, button 2, or the wheel buttons 4 and 5 never
  // click.
  std::uint32_t behaviour;
  std::vector<ToggleFrame> frames;
};

class ToggleButtonOperator : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(ToggleButtonOperator, StateFollowsTheClicks) {
  // Fresh memory per case, so the first frame is the one that later frames' press and release
  // edges are measured against.
  ToggleButton_memory memory;
  ToggleButton_init(&memory);
  int frame = 0;
  for (const ToggleFrame& f : GetParam().frames) {
    // The flag is a process-wide global, so each frame sets its own value and the test clears it
    // at the end for later tests.
    BHVR_AsynchronousACK = f.ack;
    // 9 marks an output the operator did not write.
    std::uint8_t clicked = 9;
    std::uint8_t state = 9;
    wrapper_ToggleButton(GetParam().behaviour, f.inside, f.pressed, f.released, f.button, 0, 0, &clicked,
                         &state, &memory);
    EXPECT_EQ(state, f.expected_state) << "frame " << frame;
    ++frame;
  }
  BHVR_AsynchronousACK = 0;
}

// Frames: inside, pressed, released, button, ack, expected state.
INSTANTIATE_TEST_SUITE_P(
    Sequences, ToggleButtonOperator,
    ::testing::Values(
        ToggleCase{"ClickInsideFlipsOnTheRelease",
                   2,
                   {{1, 0, 0, 0, 0, 0},
                    {1, 1, 0, 1, 0, 0},
                    {1, 0, 0, 0, 0, 0},
                    {1, 0, 1, 1, 0, 1},
                    {1, 0, 0, 0, 0, 1}}},
        ToggleCase{"SecondClickFlipsBack",
                   2,
                   {{1, 0, 0, 0, 0, 0},
                    {1, 1, 0, 1, 0, 0},
                    {1, 0, 1, 1, 0, 1},
                    {1, 1, 0, 1, 0, 1},
                    {1, 0, 1, 1, 0, 0}}},
        ToggleCase{"PressInsideReleaseOutsideDoesNotFlip",
                   2,
                   {{1, 0, 0, 0, 0, 0},
                    {1, 1, 0, 1, 0, 0},
                    {0, 0, 0, 0, 0, 0},
                    {0, 0, 1, 1, 0, 0},
                    {1, 0, 0, 0, 0, 0}}},
        ToggleCase{"PressOutsideReleaseInsideDoesNotFlip",
                   2,
                   {{0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0}, {1, 0, 1, 1, 0, 0}}},
        ToggleCase{"RightButtonNeverArms", 2, {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 2, 0, 0}, {1, 0, 1, 2, 0, 0}}},
        ToggleCase{"WheelOverTheButtonDoesNotClick",
                   2,
                   {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 4, 0, 0}, {1, 1, 0, 5, 0, 0}}},
        ToggleCase{
            "PressInTheFirstFrameIsNoEdge", 1, {{1, 1, 0, 1, 0, 0}, {1, 1, 0, 1, 0, 0}, {1, 0, 0, 0, 0, 0}}},
        ToggleCase{"OtherBehaviourFlipsOnThePress",
                   1,
                   {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 1, 0, 1}, {1, 0, 1, 1, 0, 1}, {1, 1, 0, 1, 0, 0}}},
        ToggleCase{"OtherBehaviourRightButtonNeverClicks", 1, {{1, 0, 0, 0, 0, 0}, {1, 1, 0, 2, 0, 0}}}),
    [](const ::testing::TestParamInfo<ToggleCase>& info) { return std::string(info.param.name); });

TEST(ToggleButtonOperatorFlags, ClickStaysVisibleUntilADrawRequestAcknowledgesIt) {
  ToggleButton_memory memory;
  ToggleButton_init(&memory);
  std::uint8_t clicked = 0;
  std::uint8_t state = 0;
  BHVR_AsynchronousACK = 0;
  // A first frame without a press, so the press in the next frame is an edge.
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, &clicked, &state, &memory);
  // Behaviour 1 flips on the press of button 1 and raises clicked.
  wrapper_ToggleButton(1, 1, 1, 0, 1, 0, 0, &clicked, &state, &memory);
  EXPECT_EQ(clicked, 1);
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, &clicked, &state, &memory);
  EXPECT_EQ(clicked, 1) << "no request acknowledged the click yet";
  BHVR_AsynchronousACK = 1;
  // Once a draw request is acknowledged, clicked falls back to 0 while the state stays flipped.
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, &clicked, &state, &memory);
  EXPECT_EQ(clicked, 0);
  EXPECT_EQ(state, 1);
  BHVR_AsynchronousACK = 0;
}

TEST(ToggleButtonOperatorFlags, ForcedInitialStateWinsAndASameCycleClickInvertsIt) {
  ToggleButton_memory memory;
  ToggleButton_init(&memory);
  std::uint8_t clicked = 0;
  std::uint8_t state = 0;
  // The two inputs after the button, both 1, make the state 1 from the first frame on, without any
  // click.
  wrapper_ToggleButton(1, 1, 0, 0, 0, 1, 1, &clicked, &state, &memory);
  EXPECT_EQ(state, 1);
  wrapper_ToggleButton(1, 1, 0, 0, 0, 1, 1, &clicked, &state, &memory);
  EXPECT_EQ(state, 1);
  // A click in this frame inverts the forced 1 to 0 within the same cycle.
  wrapper_ToggleButton(1, 1, 1, 0, 1, 1, 1, &clicked, &state, &memory);
  EXPECT_EQ(state, 0);
}

TEST(ToggleButtonOperatorFlags, ResetLoadsTheInitialStateAgain) {
  ToggleButton_memory memory;
  ToggleButton_init(&memory);
  std::uint8_t state = 0;
  // A null clicked output is skipped.
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, nullptr, &state, &memory);
  wrapper_ToggleButton(1, 1, 1, 0, 1, 0, 0, nullptr, &state, &memory);
  ASSERT_EQ(state, 1);
  // Reset returns the memory to its start, so the next frame loads the initial state 0 again and
  // the earlier click is undone.
  wrapper_ToggleButton_reset(&memory);
  wrapper_ToggleButton(1, 1, 0, 0, 0, 0, 0, nullptr, &state, &memory);
  EXPECT_EQ(state, 0);
}

// Knob ------------------------------------------------------------------------------------------

struct KnobFrame {
  std::uint8_t enabled;
  std::uint8_t pressed;
  std::uint8_t released;
  std::uint8_t hovered;
  // Pointer angle round the knob centre in degrees: 90 is the top, and going clockwise lowers it.
  float angle;
};

struct KnobRun {
  std::vector<float> values;
  InfiniteKnob_memory memory;
};

// Runs the frames from a fresh memory and records the value after each; -1 marks a frame whose
// value was not written.
KnobRun run_knob(float value_per_turn, const std::vector<KnobFrame>& frames) {
  KnobRun run;
  InfiniteKnob_init(&run.memory);
  for (const KnobFrame& f : frames) {
    float value = -1;
    wrapper_InfiniteKnob(f.enabled, f.pressed, f.released, f.hovered, f.angle, value_per_turn, nullptr,
                         nullptr, nullptr, &value, &run.memory);
    run.values.push_back(value);
  }
  return run;
}

// Grabbed at the top, the pointer goes clockwise round the centre in 30-degree steps.
std::vector<KnobFrame> clockwise_turn(std::uint8_t enabled) {
  // Hover, then a press at the top grabs the knob; twelve 30-degree steps bring the pointer back
  // to 90, and a release ends the grab: 15 frames in all.
  std::vector<KnobFrame> frames = {{enabled, 0, 0, 1, 90}, {enabled, 1, 0, 1, 90}};
  for (int step = 1; step <= 12; ++step) {
    float angle = 90.0f - 30.0f * static_cast<float>(step);
    // Keeps angles in (-180, 180]: step 9 gives -180, kept as 180, and step 10 gives -210, kept as
    // 150, so the turn crosses the seam at 180.
    if (angle <= -180.0f)
      angle += 360.0f;
    frames.push_back({enabled, 0, 0, 0, angle});
  }
  frames.push_back({enabled, 0, 1, 0, 90});
  return frames;
}

TEST(InfiniteKnobOperator, FullClockwiseTurnAddsOneTurnsValue) {
  const KnobRun run = run_knob(50.0f, clockwise_turn(1));
  // 360 degrees clockwise at 50 per turn adds exactly 50.
  EXPECT_NEAR(run.values.back(), 50.0f, 1e-3f);
  EXPECT_EQ(run.memory.grabbed, 0u) << "the release lets the knob go";
  // A second turn adds as much again.
  KnobRun twice = run;
  for (const KnobFrame& f : clockwise_turn(1)) {
    float value = 0;
    wrapper_InfiniteKnob(f.enabled, f.pressed, f.released, f.hovered, f.angle, 50.0f, nullptr, nullptr,
                         nullptr, &value, &twice.memory);
    twice.values.push_back(value);
  }
  EXPECT_NEAR(twice.values.back(), 100.0f, 1e-3f);
}

TEST(InfiniteKnobOperator, CrossingTheTopCountsTurnsBothWays) {
  struct Case {
    float to;
    float expected;
  };
  InfiniteKnob_memory memory;
  InfiniteKnob_init(&memory);
  float value = 0;
  // Hover, then a press at 90, grabs the knob.
  wrapper_InfiniteKnob(1, 0, 0, 1, 90, 50, nullptr, nullptr, nullptr, &value, &memory);
  wrapper_InfiniteKnob(1, 1, 0, 1, 90, 50, nullptr, nullptr, nullptr, &value, &memory);
  // Clockwise most of a turn to 100 degrees, then across the top and back.
  for (const Case c : {Case{0, 12.5f}, Case{-90, 25.0f}, Case{180, 37.5f}, Case{100, 48.6111f},
                       Case{80, 51.3889f}, Case{100, 48.6111f}, Case{80, 51.3889f}}) {
    // Each step is clockwise from the last: 90 to 0 is a quarter turn, 12.5; to -90 gives 25; to
    // 180 gives 37.5; to 100 is 80 degrees more, 350/360 of 50 = 48.6111; to 80 crosses the top to
    // 370 degrees, 51.3889; back to 100 takes the crossing off again.
    wrapper_InfiniteKnob(1, 0, 0, 0, c.to, 50, nullptr, nullptr, nullptr, &value, &memory);
    EXPECT_NEAR(value, c.expected, 1e-3f) << "to " << c.to;
  }
}

TEST(InfiniteKnobOperator, DisabledKnobKeepsItsValue) {
  KnobRun run = run_knob(50.0f, clockwise_turn(1));
  const float turned = run.values.back();
  for (const KnobFrame& f : clockwise_turn(0)) {
    float value = 0;
    std::uint32_t display = 0;
    wrapper_InfiniteKnob(f.enabled, f.pressed, f.released, f.hovered, f.angle, 50.0f, &display, nullptr,
                         nullptr, &value, &run.memory);
    // While disabled the value stays at the turned value and display reads 1 on every frame.
    EXPECT_EQ(value, turned);
    EXPECT_EQ(display, 1u);
  }
}

TEST(InfiniteKnobOperator, ResetThenADisabledCycleGoesBackToTheTopAndZero) {
  KnobRun run = run_knob(50.0f, clockwise_turn(1));
  ASSERT_NE(run.values.back(), 0.0f);
  wrapper_InfiniteKnob_reset(&run.memory);
  float angle = 0;
  float value = -1;
  // After the reset, one disabled frame with the pointer at 10 degrees puts the angle output at
  // the top, 90, and the value at 0.
  wrapper_InfiniteKnob(0, 0, 0, 0, 10, 50, nullptr, nullptr, &angle, &value, &run.memory);
  EXPECT_EQ(angle, 90.0f);
  EXPECT_EQ(value, 0.0f);
}

TEST(InfiniteKnobOperator, PointerWithoutAPressOverTheGripDoesNotTurnIt) {
  // Hovering at the top and moving without a press never grab the knob, so every value is 0.
  std::vector<KnobFrame> frames = {{1, 0, 0, 1, 90}, {1, 0, 0, 1, 60}, {1, 0, 0, 0, 30}};
  const KnobRun run = run_knob(50.0f, frames);
  for (float v : run.values)
    EXPECT_EQ(v, 0.0f);
}

// The wheel is a press of button 4 or 5 without a release: over the grip it grabs the knob as any
// button does, and the knob follows the pointer until the next release.
TEST(InfiniteKnobOperator, WheelOverTheGripGrabsTheKnobUntilARelease) {
  std::vector<KnobFrame> frames = {
      {1, 0, 0, 1, 90}, {1, 1, 0, 1, 90}, {1, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {1, 0, 0, 0, 180}};
  const KnobRun run = run_knob(40.0f, frames);
  // Grabbed at 90 by the wheel press, the pointer at 0 is a quarter turn at 40 per turn: 10; after
  // the release in frame 3 the pointer at 180 changes nothing.
  EXPECT_NEAR(run.values[2], 10.0f, 1e-4f);
  EXPECT_NEAR(run.values[4], 10.0f, 1e-4f) << "released: the value stays";
}

}  // namespace
