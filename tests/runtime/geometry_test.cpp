// Pure pieces of the runtime: the program's options and pacing, the environment switches, window
// sizing and states, the stored placement, the preferences path, pointer conversion.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "harrow/environment.h"
#include "program_options.h"
#include "window_geometry.h"

namespace harrow::runtime {
namespace {

struct OptionsCase {
  std::vector<std::string> arguments;
  std::int32_t period;
  bool headless;
  std::uint64_t frames;  // 0: no limit
  std::string snapshot;
  bool help = false;
  const char* error = nullptr;  // words the command-line error must hold; null: no error
};

// The default period passed in is 33 ms, which is what a command line without a usable period
// gets, while a period that is given but unusable (missing, not a number, negative, out of range,
// or followed by a stray argument) yields 0 rather than the default. A bad --frames value leaves
// the period at 33 and the frame count at 0.
TEST(ProgramOptions, PeriodRuleAndOptions) {
  const OptionsCase cases[] = {
      {{}, 33, false, 0, ""},
      {{"-period", "20"}, 20, false, 0, ""},
      {{"50"}, 50, false, 0, ""},
      {{"-period"}, 0, false, 0, ""},
      {{"-period", "abc"}, 0, false, 0, ""},
      {{"4294967329"}, 0, false, 0, ""},
      {{"-5"}, 0, false, 0, ""},
      {{"  17"}, 17, false, 0, ""},
      {{"-period", "20", "x"}, 0, false, 0, ""},
      {{"ignored", "-period", "12"}, 12, false, 0, ""},
      {{"--headless", "50"}, 50, true, 0, ""},
      {{"50", "--headless"}, 50, true, 0, ""},
      {{"--frames", "3", "-period", "20"}, 20, false, 3, ""},
      {{"-period", "--headless", "20"}, 20, true, 0, ""},
      {{"--snapshot", "out.bmp", "7"}, 7, false, 0, "out.bmp"},
      {{"--frames", "18446744073709551615"}, 33, false, 18446744073709551615u, ""},
      // A frame count that is not a whole number from 1 on, or an option without its value,
      // is a wrong command line; it never falls into the period rule.
      {{"--frames", "x"},
       33,
       false,
       0,
       "",
       false,
       "--frames needs a whole number of frames from 1 on, not \"x\""},
      {{"--frames", "0"}, 33, false, 0, "", false, "not \"0\""},
      {{"--frames", "-3"}, 33, false, 0, "", false, "not \"-3\""},
      {{"--frames", "+3"}, 33, false, 0, "", false, "not \"+3\""},
      {{"--frames", "3x"}, 33, false, 0, "", false, "not \"3x\""},
      {{"--frames", " 3"}, 33, false, 0, "", false, "not \" 3\""},
      {{"--frames", ""}, 33, false, 0, "", false, "not \"\""},
      {{"--frames", "18446744073709551616"}, 33, false, 0, "", false, "--frames"},
      {{"50", "--frames"}, 50, false, 0, "", false, "--frames needs a number of frames"},
      {{"--frames", "--headless"}, 33, false, 0, "", false, "not \"--headless\""},
      {{"-period", "20", "--snapshot"}, 20, false, 0, "", false, "--snapshot needs a file name"},
      {{"--snapshot", ""}, 33, false, 0, "", false, "--snapshot needs a file name"},
      {{"--frames", "x", "--snapshot"}, 33, false, 0, "", false, "--frames needs"},  // the first one said
      // Help is taken out like the other options; unknown arguments stay ignored.
      {{"--help"}, 33, false, 0, "", true},
      {{"-h", "50"}, 50, false, 0, "", true},
      {{"-period", "20", "--help"}, 20, false, 0, "", true},
      {{"--unknown", "-x", "20"}, 20, false, 0, ""},
  };
  // Each argument is quoted in the trace so empty or spaced arguments stay visible; {"--frames",
  // ""} shows as '--frames' ''.
  for (const OptionsCase& c : cases) {
    std::string joined;
    for (const auto& a : c.arguments)
      joined += "'" + a + "' ";
    SCOPED_TRACE(joined);
    const ProgramOptions o = parse_program_options(33, c.arguments);
    EXPECT_EQ(o.period_ms, c.period);
    EXPECT_EQ(o.headless, c.headless);
    // frames is optional and value_or(0) maps "no limit" to 0, which is why "--frames 0" has to be
    // an error rather than a count.
    EXPECT_EQ(o.frames.value_or(0), c.frames);
    EXPECT_EQ(o.snapshot, c.snapshot);
    EXPECT_EQ(o.help, c.help);
    // Only a substring of the error is checked, so the message can be reworded around the quoted
    // value without breaking the cases.
    if (c.error == nullptr) {
      EXPECT_EQ(o.error, "");
    } else {
      EXPECT_THAT(o.error, ::testing::HasSubstr(c.error));
    }
  }
}

// HARROW_HEADLESS and the other switches: on when set, not empty and not "0", in the runtime,
// harrowSim (both through harrow::headless_requested) and the scripts (scripts/harrow-env.sh).
TEST(EnvironmentFlag, OnWhenSetNotEmptyAndNotZeroInTheProgramsAndTheScripts) {
  // Only unset, empty and exactly "0" are off; "00", " 0" and even "no" are on, because any other
  // non-empty value switches the flag on.
  const struct {
    const char* value;  // null: unset
    bool on;
  } cases[] = {{nullptr, false}, {"", false}, {"0", false}, {"1", true},  {"yes", true},
               {"true", true},   {"2", true}, {"00", true}, {" 0", true}, {"no", true}};
  // The script is sourced and harrow_headless_requested is run; exit status 0 means on. timeout
  // bounds a shell that hangs.
  const std::string script = std::string("timeout 60 bash -c '. \"") + HARROW_SCRIPTS_DIR +
                             "/harrow-env.sh\" && harrow_headless_requested'";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value == nullptr ? "unset" : std::string("\"") + c.value + "\"");
    if (c.value == nullptr) {
      unsetenv("HARROW_HEADLESS");
    } else {
      setenv("HARROW_HEADLESS", c.value, 1);
    }
    EXPECT_EQ(harrow::headless_requested(), c.on);
    // setenv above changed this process's environment, so the shell started here sees the same
    // value the C++ check just saw.
    const int status = std::system(script.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status) == 0, c.on) << "scripts/harrow-env.sh";
  }
  // Unset again so later tests in this process do not inherit the last case's "no", which reads as
  // on.
  unsetenv("HARROW_HEADLESS");
}

TEST(FramePacing, SleepsTheRestOfThePeriodWithAMonotonicClock) {
  // A fake millisecond clock: the sleep hook advances now by the requested amount instead of
  // waiting, so the pacing is exact and instant.
  std::int64_t now = 1000;
  std::vector<std::int64_t> sleeps;
  std::vector<std::int64_t> frame_times = {10, 50, 33, 0};
  std::size_t frame = 0;
  const FrameLoopClock clock{[&] { return now; },
                             [&](std::int64_t ms) {
                               sleeps.push_back(ms);
                               now += ms;
                             }};
  // The stop predicate turns true once all four frame times are used, and each draw advances the
  // clock by its frame's time. With no frame limit, the last frame (0 ms) is still followed by its
  // 33 ms sleep before the predicate ends the loop.
  const std::uint64_t drawn = run_frame_loop(
      33, std::nullopt, [&] { return frame == frame_times.size(); }, [&] { now += frame_times[frame++]; },
      clock);
  EXPECT_EQ(drawn, 4u);
  // 10 ms of drawing leaves 23; a 50 ms frame is followed at once; 33 leaves nothing; 0 leaves 33.
  EXPECT_EQ(sleeps, (std::vector<std::int64_t>{23, 33}));
  EXPECT_EQ(now, 1000 + 10 + 23 + 50 + 33 + 0 + 33);
  EXPECT_EQ(pacing_sleep_ms(0, 0, 5), 0);
}

TEST(FramePacing, StopsAfterTheRequestedFrames) {
  std::int64_t now = 0;
  int draws = 0;
  const FrameLoopClock clock{[&] { return now; }, [&](std::int64_t ms) { now += ms; }};
  // Three zero-time frames at a 20 ms period: sleeps follow frames 1 and 2 only, so now ends at 2
  // × 20 = 40.
  EXPECT_EQ(run_frame_loop(
                20, 3, [] { return false; }, [&] { ++draws; }, clock),
            3u);
  EXPECT_EQ(draws, 3);
  EXPECT_EQ(now, 40);  // no sleep after the last frame
}

// One drag: the edges the drag proposes, the edge being dragged, the frame's offsets around the
// client area, and the edges expected after sizing.
struct SizingCase {
  const char* name;
  Edges proposed;
  DraggedEdge edge;
  FrameSize frame;
  Edges expected;
};

// Example: dragging the right edge to 600 px gives 600 / 1.92 = 312.5, which becomes a bottom of
// 313 while the top stays put. With the frame {-8, -30, 8, 8}, 616 outer px is 600 client px,
// giving 313 + 38 = 351. Capped cases keep the edge opposite the drag: for "left edge capped" the
// left becomes 700 - 768 = -68.
TEST(WindowSizing, KeepsTheAspectRatioAndTheMaximumSize) {
  constexpr double kAspect = 768.0 / 400.0;
  const FrameSize none{};
  const FrameSize framed{-8, -30, 8, 8};
  const SizingCase cases[] = {
      {"right edge", {0, 0, 600, 400}, DraggedEdge::kRight, none, {0, 0, 600, 313}},
      {"bottom-right", {0, 0, 600, 100}, DraggedEdge::kBottomRight, none, {0, 0, 600, 313}},
      {"left edge", {100, 0, 700, 400}, DraggedEdge::kLeft, none, {100, 0, 700, 312}},
      {"bottom-left", {100, 0, 700, 90}, DraggedEdge::kBottomLeft, none, {100, 0, 700, 312}},
      {"top-left", {100, 100, 700, 500}, DraggedEdge::kTopLeft, none, {100, 187, 700, 500}},
      {"top edge", {0, 100, 700, 300}, DraggedEdge::kTop, none, {0, 100, 385, 300}},
      {"top-right", {0, 100, 700, 300}, DraggedEdge::kTopRight, none, {0, 100, 385, 300}},
      {"bottom edge", {0, 0, 10, 200}, DraggedEdge::kBottom, none, {0, 0, 385, 200}},
      {"right edge with a frame", {0, 0, 616, 400}, DraggedEdge::kRight, framed, {0, 0, 616, 351}},
      {"wider than the design: capped", {0, 0, 900, 400}, DraggedEdge::kRight, none, {0, 0, 768, 400}},
      {"left edge capped", {-200, 0, 700, 400}, DraggedEdge::kLeft, none, {-68, 0, 700, 400}},
      {"top-left capped", {-200, -200, 700, 400}, DraggedEdge::kTopLeft, none, {-68, 0, 700, 400}},
  };
  for (const SizingCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The maximum is the design size plus the frame's thickness: 16 px wider and 38 px taller when
    // framed, and exactly 768×400 without a frame.
    const std::int32_t max_w = 768 + c.frame.right - c.frame.left;
    const std::int32_t max_h = 400 + c.frame.bottom - c.frame.top;
    EXPECT_EQ(size_with_aspect(c.proposed, c.edge, c.frame, kAspect, max_w, max_h), c.expected);
  }
}

// States 0 and 1 keep the normal placement, and an unknown state such as 7 falls back to 0. State
// 2 fits the aspect ratio into the screen and centres it: 1920 / 1.92 = 1000 high, at y (1080 -
// 1000) / 2 = 40. On 1280×400 it is 768 wide, at x (1280 - 768) / 2 = 256.
TEST(WindowStates, GeometryOfEachState) {
  constexpr double kAspect = 768.0 / 400.0;
  const Placement normal{100, 120, 600, 312};
  struct Case {
    std::int32_t state;
    Placement screen;
    ScreenState expected;
  } cases[] = {
      {0, {0, 0, 1920, 1080}, {0, normal}},
      {1, {0, 0, 1920, 1080}, {1, normal}},
      {2, {0, 0, 1920, 1080}, {2, {0, 40, 1920, 1000}}},
      {2, {0, 0, 1280, 400}, {2, {256, 0, 768, 400}}},
      {2, {1920, 0, 768, 400}, {3, {1920, 0, 768, 400}}},  // the screen has the panel's shape
      {3, {0, 0, 1920, 1080}, {3, {0, 0, 1920, 1080}}},
      {7, {0, 0, 1920, 1080}, {0, normal}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.state);
    const ScreenState s = screen_state_geometry(c.state, c.screen, kAspect, normal);
    EXPECT_EQ(s.state, c.expected.state);
    EXPECT_EQ(s.client, c.expected.client);
  }
}

// While the state is 2 or 3, normal is overwritten with the full-screen look, so getting back to
// start after four presses proves the placement comes from saved and not from normal.
TEST(WindowStates, F11FourTimesReturnsToTheSavedPlacement) {
  const Placement start{100, 120, 600, 312};
  Placement normal = start;
  Placement saved{};
  std::int32_t state = 0;
  std::vector<std::int32_t> states;
  for (int press = 0; press < 4; ++press) {
    const ToggleResult r = toggle_full_screen_state(state, normal, saved, 768, 400);
    state = r.state;
    saved = r.saved;
    if (state >= 2) {
      normal = {0, 0, 1920, 1080};  // what the window looks like full screen
    } else {
      normal = r.normal;
    }
    states.push_back(state);
  }
  EXPECT_EQ(states, (std::vector<std::int32_t>{1, 2, 3, 0}));
  EXPECT_EQ(normal, start);
  // Nothing saved (x not positive): the default placement at the design size.
  EXPECT_EQ(toggle_full_screen_state(3, {}, {}, 768, 400).normal, (Placement{50, 50, 768, 400}));
}

// parse_position falls back to {50, 50, 768, 400} for empty, malformed, trailing-junk,
// non-positive or out-of-range text. Per these cases, a position up to 32767 passes and 40000 does
// not; a size of 4096 passes and 5000 does not. A number beyond 32 bits must be rejected, not
// truncated.
TEST(StoredPlacement, ParsesFourPositiveValuesWithinLimits) {
  const Placement fallback{50, 50, 768, 400};
  const std::pair<const char*, Placement> cases[] = {
      {"", fallback},
      {"50x50x768x400", fallback},
      {"10x20x300x200", {10, 20, 300, 200}},
      {"10x10x5000x300", fallback},
      {"10x10x4096x4096", {10, 10, 4096, 4096}},
      {"0x10x300x200", fallback},
      {"10x10x300x-5", fallback},
      {"40000x10x300x200", fallback},
      {"32767x32767x1x1", {32767, 32767, 1, 1}},
      {"4294967306x10x300x200", fallback},  // would be 10 if cut to 32 bits
      {"10x10x300", fallback},
      {"10x10x300x200junk", fallback},
      {"axbxcxd", fallback},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    EXPECT_EQ(parse_position(text, 768, 400), expected);
  }
  EXPECT_EQ(format_position({10, 20, 300, 200}), "10x20x300x200");
  // Only whole numbers 0 to 3 are states; 4, -1, trailing text and an oversized number all give
  // nullopt.
  EXPECT_EQ(parse_state("2"), 2);
  EXPECT_EQ(parse_state("0"), 0);
  EXPECT_EQ(parse_state("4"), std::nullopt);
  EXPECT_EQ(parse_state("-1"), std::nullopt);
  EXPECT_EQ(parse_state("1x"), std::nullopt);
  EXPECT_EQ(parse_state("4294967297"), std::nullopt);
}

// Only the last component's extension is replaced, so the dots in "harrow-0.1" and "/a.b" are left
// alone. A leading dot, as in ".panel", counts as no extension, so ".ini" is appended.
TEST(PreferencesPath, ReplacesTheExtensionOfTheLastComponentOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/u/harrow-0.1/build/harrowPanel", "/home/u/harrow-0.1/build/harrowPanel.ini"},
      {"/opt/sim/PNL1_harrowPanel.so", "/opt/sim/PNL1_harrowPanel.ini"},
      {"/a.b/c.d.e", "/a.b/c.d.ini"},
      {"/home/u/.panel", "/home/u/.panel.ini"},
      {"panel", "panel.ini"},
  };
  for (const auto& [module, expected] : cases) {
    EXPECT_EQ(preferences_path(module), expected);
  }
}

// One caption button per 24 px of width, at most three: 23 gives 0, 24 gives 1, 48 gives 2, and 72
// or more gives 3.
TEST(CaptionButtons, NarrowPluginWindowsKeepOnlyTheButtonsThatFit) {
  const std::pair<std::int32_t, int> cases[] = {{10, 0}, {23, 0}, {24, 1}, {47, 1},
                                                {48, 2}, {71, 2}, {72, 3}, {768, 3}};
  for (const auto& [width, buttons] : cases) {
    EXPECT_EQ(caption_buttons_for_width(width), buttons) << width;
  }
}

// Each axis is scaled by panel size over client size, and y is flipped. For (192, 100) in 384×200:
// x = 192 × 2 = 384 and y = (200 - 100) × 2 = 200.
TEST(PointerPosition, ScalesClientPixelsToPanelUnitsInFloatingPoint) {
  // A half-size window: client (192, 100) is the panel's centre.
  auto p = client_to_panel(192, 100, 384, 200, 768, 400);
  ASSERT_TRUE(p.has_value());
  EXPECT_DOUBLE_EQ(p->x, 384.0);
  EXPECT_DOUBLE_EQ(p->y, 200.0);
  // Design size: identity in x, y flipped.
  p = client_to_panel(10, 0, 768, 400, 768, 400);
  EXPECT_DOUBLE_EQ(p->x, 10.0);
  EXPECT_DOUBLE_EQ(p->y, 400.0);
  // Client coordinates are signed 16-bit.
  p = client_to_panel(0xFFFF, 0, 768, 400, 768, 400);
  EXPECT_DOUBLE_EQ(p->x, -1.0);
  // A client width or height of zero gives no position instead of dividing by zero.
  EXPECT_FALSE(client_to_panel(1, 1, 0, 400, 768, 400).has_value());
  EXPECT_FALSE(client_to_panel(1, 1, 768, 0, 768, 400).has_value());
}

}  // namespace
}  // namespace harrow::runtime
