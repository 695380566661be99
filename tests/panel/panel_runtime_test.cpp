// harrowPanel through the runtime's real frame path on a headless drawable: frames requested with
// Application_Draw, inputs written under the I/O lock, pointer input recorded by the window
// procedure into the runtime's queues, pixels read from the runtime's own snapshot.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <numbers>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "application_record.h"
#include "drawing/reference_drawing.h"
#include "frame_send_chooser.h"
#include "gl/frame_recorder.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "png_file.h"
#include "vgl/frame.h"

namespace harrow::runtime {
namespace {

using platform::MessageKind;
using platform::WindowMessage;

struct Rgb {
  int r, g, b;
};

Rgb colour(std::uint32_t index) {
  const vgl_color& c = g_application_data.colorTable[index];
  return {static_cast<int>(std::lround(c.red * 255)), static_cast<int>(std::lround(c.green * 255)),
          static_cast<int>(std::lround(c.blue * 255))};
}

class PanelThroughRuntime : public ::testing::Test {
 protected:
  static constexpr int kWidth = 768;
  static constexpr int kHeight = 400;

  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    unsetenv("HARROW_SNAPSHOT");
    last_pointer_event = 0;
    application_ = Application_Allocate(&g_application_data, nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
    panel_ = static_cast<control_panel*>(Application_GetLayerContext(application_, 0));
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override { Application_Free(application_); }

  void frame() { Application_Draw(application_); }

  template <class Write>
  void write_inputs(Write write) {
    Application_EnterIOMutex(application_);
    write(*panel_);
    Application_EndIOMutex(application_);
  }

  control_panel outputs() {
    Application_EnterIOMutex(application_);
    const control_panel copy = *panel_;
    Application_EndIOMutex(application_);
    return copy;
  }

  // The pointer at a panel position, as the window reports it (client origin top left); the
  // window procedure records it and the button events that follow carry it.
  void pointer_at(float x, float y) {
    window_procedure(*application_, {.kind = MessageKind::kPointerMove,
                                     .x = static_cast<std::int32_t>(std::lround(x)),
                                     .y = static_cast<std::int32_t>(std::lround(kHeight - y))});
  }
  void button(MessageKind kind) { window_procedure(*application_, {.kind = kind, .button = 1}); }

  // The last frame, rows bottom-up, from the runtime's snapshot file.
  std::vector<std::uint8_t> last_frame() {
    const std::string path =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + ".bmp";
    EXPECT_EQ(Application_TakeSnapshot(application_, path.c_str()), 1);
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::remove(path.c_str());
    std::vector<std::uint8_t> rgba;
    if (file.size() != 54u + kWidth * kHeight * 4u) {
      ADD_FAILURE() << "snapshot of " << file.size() << " bytes";
      return rgba;
    }
    for (std::size_t i = 54; i < file.size(); i += 4)
      rgba.insert(rgba.end(), {file[i + 2], file[i + 1], file[i], 255});
    return rgba;
  }

  static Rgb at(const std::vector<std::uint8_t>& frame, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 4;
    return {frame[i], frame[i + 1], frame[i + 2]};
  }

  struct Probe {
    const char* what;
    int x;
    int y;
    Rgb expected;
  };

  void expect_probes(const std::vector<std::uint8_t>& frame, std::initializer_list<Probe> probes) {
    bool all = true;
    for (const Probe& p : probes) {
      const Rgb seen = at(frame, p.x, p.y);
      const bool ok = std::abs(seen.r - p.expected.r) <= 12 && std::abs(seen.g - p.expected.g) <= 12 &&
                      std::abs(seen.b - p.expected.b) <= 12;
      EXPECT_TRUE(ok) << p.what << " at (" << p.x << ", " << p.y << "): " << seen.r << ", " << seen.g << ", "
                      << seen.b;
      all = all && ok;
    }
    if (!all)
      save(frame);
  }

  void save(const std::vector<std::uint8_t>& frame) {
    const std::string name = std::string("PanelThroughRuntime.") +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".png";
    harrow::testing::write_png(name, kWidth, kHeight, frame);
    ADD_FAILURE() << "frame written to " << name;
  }

  // Clicks the toggle button: press and release over it in two frames.
  void click_toggle() {
    pointer_at(383, 53);
    frame();
    button(MessageKind::kButtonDown);
    frame();
    button(MessageKind::kButtonUp);
    frame();
  }

  // Takes the knob's grip at the top and drags it once round clockwise, then lets go.
  void drag_grip_once_round() {
    const float cx = 384.0f;
    const float cy = 199.5f;
    const float r = 37.5f;
    pointer_at(cx, cy + r);
    frame();  // the grip sees the pointer (hovered)
    button(MessageKind::kButtonDown);
    frame();
    for (int step = 1; step <= 12; ++step) {
      const double a = (90.0 - 30.0 * step) * std::numbers::pi / 180.0;
      pointer_at(cx + r * static_cast<float>(std::cos(a)), cy + r * static_cast<float>(std::sin(a)));
      frame();
    }
    button(MessageKind::kButtonUp);
    frame();
  }

  Application* application_ = nullptr;
  control_panel* panel_ = nullptr;
};

TEST_F(PanelThroughRuntime, FramesShowTheScaleHalvesAndTurnThemWithScaleAngle) {
  frame();
  const std::vector<std::uint8_t> level = last_frame();
  expect_probes(level, {{"background", 20, 20, colour(127)},
                        {"blue upper half", 280, 340, colour(61)},
                        {"green lower half", 260, 70, colour(42)},
                        {"unlit left LED", 244, 200, colour(5)}});
  write_inputs([](control_panel& p) { p.scaleAngle = 90.0f; });
  frame();
  const std::vector<std::uint8_t> turned = last_frame();
  expect_probes(turned, {{"background", 20, 20, colour(127)},
                         {"green now left", 280, 340, colour(42)},
                         {"blue now right", 490, 340, colour(61)}});
  // The widgets do not turn: the LEDs, the toggle button and the knob keep every pixel.
  struct Disc {
    int x, y, r;
  };
  for (const Disc d : {Disc{244, 200, 17}, Disc{524, 199, 17}, Disc{383, 53, 26}, Disc{384, 200, 50}}) {
    for (int y = -d.r; y <= d.r; ++y) {
      for (int x = -d.r; x <= d.r; ++x) {
        if (x * x + y * y > d.r * d.r)
          continue;
        const Rgb a = at(level, d.x + x, d.y + y);
        const Rgb b = at(turned, d.x + x, d.y + y);
        ASSERT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b)
            << "widget at (" << d.x << ", " << d.y << ") changed";
      }
    }
  }
}

TEST_F(PanelThroughRuntime, TwoFramesWithTheSameInputsAreIdentical) {
  write_inputs([](control_panel& p) {
    p.leftWarning = 1;
    p.mode = 2;
    p.scaleAngle = -20.0f;
  });
  frame();
  const std::vector<std::uint8_t> first = last_frame();
  frame();
  const std::vector<std::uint8_t> second = last_frame();
  if (first != second)
    save(second);
  EXPECT_EQ(at(second, 244, 200).r, 255) << "lit red warning";
}

TEST_F(PanelThroughRuntime, ClickOnTheToggleSetsToggleStateOnTheRelease) {
  pointer_at(383, 53);
  frame();
  button(MessageKind::kButtonDown);
  frame();
  EXPECT_EQ(outputs().toggleState, 0) << "not on the press";
  button(MessageKind::kButtonUp);
  frame();
  EXPECT_EQ(outputs().toggleState, 1) << "on the release";
  click_toggle();
  EXPECT_EQ(outputs().toggleState, 0) << "a second click turns it off";
}

// A press that arrives with the first frame is no press: the toggle's first cycle is that frame's
// (opening draws nothing that would spend it), so its release toggles nothing.
TEST_F(PanelThroughRuntime, APressArrivingInTheFirstFrameDoesNotToggle) {
  pointer_at(383, 53);
  button(MessageKind::kButtonDown);
  frame();
  button(MessageKind::kButtonUp);
  frame();
  EXPECT_EQ(outputs().toggleState, 0);
  click_toggle();
  EXPECT_EQ(outputs().toggleState, 1) << "a later click toggles";
}

TEST_F(PanelThroughRuntime, DraggingTheGripOnceRoundRaisesKnobValueByOneTurnWhileTheToggleIsOn) {
  click_toggle();
  ASSERT_EQ(outputs().toggleState, 1);
  drag_grip_once_round();
  // The pointer sits on whole client pixels: the final angle is within a degree of the top.
  EXPECT_NEAR(outputs().knobValue, outputs().infiniteKnob.valuePerTurn, 0.5f);
  EXPECT_EQ(outputs().infiniteKnob.valuePerTurn, 50.0f);
}

TEST_F(PanelThroughRuntime, DraggingTheGripWithTheToggleOffLeavesKnobValue) {
  drag_grip_once_round();
  EXPECT_EQ(outputs().toggleState, 0);
  EXPECT_EQ(outputs().knobValue, 0.0f);
}

// ---- Random sessions: unchanged frames and the cheaper drawing ----------------------------------

// One frame of a session as a user sees it: the frame the runtime keeps, and the panel's outputs.
struct SeenFrame {
  std::size_t picture = 0;  // digest of the kept frame's bytes
  float knob_value = 0.0f;
  std::uint8_t toggle_state = 0;
  bool operator==(const SeenFrame&) const = default;
};

struct Session {
  std::vector<SeenFrame> frames;
  vgl_frame_counts counts{};
};

// Each switch turns one way of drawing off, to serve as the oracle of that way.
struct SessionSettings {
  bool draw_every_frame = false;         // no frame skipped for being equal to the last one
  bool reference_drawing = false;        // masks cleared and drawn as before the cheaper drawing
  bool scale_turns_every_frame = false;  // every frame differs from the last one
  FrameSendWay send_way = FrameSendWay::kChosen;
};

// Inputs written now and then (to values seen before, or to any angle every frame), the warnings
// and the mode.
void write_inputs(Application* a, control_panel* panel, std::mt19937& random, bool any_angle) {
  constexpr std::array<float, 5> kAngles = {-180.0f, -45.0f, 0.0f, 30.0f, 90.0f};
  Application_EnterIOMutex(a);
  panel->scaleAngle =
      any_angle ? static_cast<float>(random() % 72000) / 100.0f - 360.0f : kAngles[random() % kAngles.size()];
  panel->leftWarning = static_cast<std::uint8_t>(random() % 2);
  panel->rightWarning = static_cast<std::uint8_t>(random() % 2);
  panel->mode = static_cast<std::int32_t>(random() % 4);
  Application_EndIOMutex(a);
}

// A session of random inputs and events from a fixed seed: inputs written (often unchanged, or
// set back to values seen before), the pointer moved over the widgets and pressed, the wheel, keys,
// the background colour; every frame requested with Application_Draw as the program does.
Session random_session(unsigned seed, int frames, SessionSettings settings) {
  vglDrawEveryFrame(settings.draw_every_frame ? 1 : 0);
  vgl_set_reference_drawing(settings.reference_drawing);
  frame_send_way = settings.send_way;
  Session session;
  Application* a = Application_Allocate(&g_application_data, nullptr);
  if (a == nullptr) {
    ADD_FAILURE() << "no record";
    return session;
  }
  Application_UseSystemEvents(a, 1);
  if (Application_CreateWindow(a, 0) != 1) {
    ADD_FAILURE() << "no headless window";
    Application_Free(a);
    return session;
  }
  // Every frame read back, as after a first snapshot: the frames compared are the pixel cache's.
  a->readBackEveryFrame = true;
  auto* panel = static_cast<control_panel*>(Application_GetLayerContext(a, 0));
  const std::uint32_t colours = *g_application_data.colorCount;
  std::mt19937 random(seed);
  const auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(random() % n); };
  struct Spot {
    std::int32_t x, y;
  };
  // The toggle, the knob's grip, its centre, the left LED, the background (client coordinates).
  constexpr std::array<Spot, 5> kSpots = {{{383, 347}, {384, 163}, {384, 200}, {244, 200}, {20, 20}}};
  bool pressed = false;
  for (int i = 0; i < frames; ++i) {
    switch (pick(10)) {
      case 0:
        write_inputs(a, panel, random, false);
        break;
      case 1: {
        const Spot spot = kSpots[pick(kSpots.size())];
        window_procedure(*a, {.kind = MessageKind::kPointerMove,
                              .x = spot.x + static_cast<std::int32_t>(pick(9)) - 4,
                              .y = spot.y + static_cast<std::int32_t>(pick(9)) - 4});
        break;
      }
      case 2:
        pressed = !pressed;
        window_procedure(*a,
                         {.kind = pressed ? MessageKind::kButtonDown : MessageKind::kButtonUp, .button = 1});
        break;
      case 3:
        window_procedure(*a, {.kind = MessageKind::kWheel, .wheel_delta = pick(2) == 0 ? 120 : -120});
        break;
      case 4:
        window_procedure(*a, {.kind = MessageKind::kKeyDown, .character = 'a' + pick(3)});
        window_procedure(*a, {.kind = MessageKind::kKeyUp});
        break;
      case 5:
        Application_setBackgroundColorIndex(a, g_application_data.colorTable,
                                            pick(2) == 0 ? 127 : pick(colours));
        break;
      default:
        break;  // nothing new: the frame may equal the last one
    }
    if (settings.scale_turns_every_frame) {
      write_inputs(a, panel, random, true);
    }
    Application_Draw(a);
    SeenFrame seen;
    {
      std::lock_guard guard(a->frameMutex);
      seen.picture = std::hash<std::string_view>{}(
          std::string_view(reinterpret_cast<const char*>(a->pixelCache.data()), a->pixelCache.size()));
    }
    Application_EnterIOMutex(a);
    seen.knob_value = panel->knobValue;
    seen.toggle_state = panel->toggleState;
    Application_EndIOMutex(a);
    session.frames.push_back(seen);
  }
  session.counts = vgl_frame_recorder_counts();
  Application_Free(a);
  vglDrawEveryFrame(0);
  vgl_set_reference_drawing(false);
  frame_send_way = FrameSendWay::kChosen;
  return session;
}

void expect_same_frames(const Session& oracle, const Session& session, int frames) {
  ASSERT_EQ(oracle.frames.size(), static_cast<std::size_t>(frames));
  ASSERT_EQ(session.frames.size(), oracle.frames.size());
  for (std::size_t i = 0; i < oracle.frames.size(); ++i) {
    ASSERT_EQ(session.frames[i], oracle.frames[i]) << "frame " << i;
  }
}

// A frame equal to the last one is not sent to GL: the user sees the same frames and outputs as
// when every frame is drawn, and equal frames are skipped.
TEST(UnchangedFrames, AreSkippedWithTheSameFramesAndOutputsAsWhenEveryFrameIsDrawn) {
  constexpr int kFrames = 100;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Session every = random_session(seed, kFrames, {.draw_every_frame = true});
    const Session skipping = random_session(seed, kFrames, {});
    expect_same_frames(every, skipping, kFrames);
    EXPECT_EQ(every.counts.skipped, 0);
    EXPECT_GT(skipping.counts.skipped, kFrames / 4) << "unchanged frames are skipped";
    EXPECT_GT(skipping.counts.sent, kFrames / 10) << "changed frames are drawn";
  }
}

// The graphics library's cheaper ways of drawing a frame (masks written without a clear of a
// bit known clear, the scissor test limited to the masks' bounds) give the frames and outputs of
// the reference drawing, byte for byte, whatever the inputs and events.
TEST(CheaperDrawing, GivesTheFramesAndOutputsOfTheReferenceDrawing) {
  constexpr int kFrames = 60;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Session reference =
        random_session(seed, kFrames, {.reference_drawing = true, .scale_turns_every_frame = true});
    const Session cheaper = random_session(seed, kFrames, {.scale_turns_every_frame = true});
    expect_same_frames(reference, cheaper, kFrames);
  }
}

// A frame sent in parts, flushed every few draws so that the rasteriser starts early, draws the
// same picture as the frame sent whole.
TEST(FramesSentInParts, GiveTheFramesAndOutputsOfFramesSentWhole) {
  constexpr int kFrames = 60;
  for (const unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const Session whole =
        random_session(seed, kFrames, {.scale_turns_every_frame = true, .send_way = FrameSendWay::kWhole});
    const Session parts =
        random_session(seed, kFrames, {.scale_turns_every_frame = true, .send_way = FrameSendWay::kInParts});
    expect_same_frames(whole, parts, kFrames);
    EXPECT_EQ(whole.counts.sent_in_parts, 0);
    EXPECT_EQ(parts.counts.sent_in_parts, parts.counts.sent) << "every frame sent was sent in parts";
    EXPECT_GT(parts.counts.sent, kFrames / 2);
  }
}

}  // namespace
}  // namespace harrow::runtime
