// The choice between frames sent whole and in parts, from the frames' times alone: the chooser
// keeps the faster way, is not misled by outliers, noise or a small difference, and follows a
// machine that changes.

#include "frame_send_chooser.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

namespace harrow::runtime {
namespace {

// A frame's time in milliseconds from its way (true: in parts), its number and a random source.
using FrameTime = std::function<double(bool, int, std::mt19937&)>;

FrameTime steady(double whole, double parts) {
  return [=](bool in_parts, int, std::mt19937&) { return in_parts ? parts : whole; };
}

struct ChooserCase {
  std::string name;
  FrameTime time;
  int frames;
  int window_from;  // the share of frames sent in parts is counted from this frame on
  bool parts_kept;
};

double share_in_parts(const ChooserCase& c) {
  FrameSendChooser chooser;
  std::mt19937 random(7);
  int in_parts = 0;
  for (int frame = 0; frame < c.frames; ++frame) {
    const bool parts = chooser.choose();
    chooser.record(c.time(parts, frame, random));
    in_parts += frame >= c.window_from && parts ? 1 : 0;
  }
  return static_cast<double>(in_parts) / (c.frames - c.window_from);
}

TEST(FrameSendChooser, KeepsTheFasterWayAndTriesTheOtherNowAndThen) {
  const auto shader_builds = [](bool in_parts, int frame, std::mt19937&) {
    return frame % 10 == 0 ? 25.0 : (in_parts ? 2.6 : 3.2);
  };
  const auto noisy = [](bool in_parts, int, std::mt19937& random) {
    return (in_parts ? 2.6 : 3.2) * std::uniform_real_distribution<double>(0.8, 1.2)(random);
  };
  const auto machine_changes = [](bool in_parts, int frame, std::mt19937&) {
    return frame < 1500 ? (in_parts ? 2.6 : 3.2) : (in_parts ? 2.9 : 2.3);
  };
  const std::vector<ChooserCase> cases = {
      {"parts faster: a rasteriser with a core of its own", steady(3.2, 2.6), 2000, 100, true},
      {"whole faster: rasteriser threads share the cores", steady(2.3, 2.9), 2000, 100, false},
      {"equal: the whole frame, with fewer calls", steady(2.5, 2.5), 2000, 100, false},
      {"parts faster by less than the margin", steady(2.5, 2.45), 2000, 100, false},
      {"one frame in ten builds a shader", shader_builds, 2000, 100, true},
      {"noise of 20 % either way", noisy, 4000, 100, true},
      {"the machine changes: parts faster, then slower", machine_changes, 3000, 2200, false},
  };
  for (const ChooserCase& c : cases) {
    SCOPED_TRACE(c.name);
    const double share = share_in_parts(c);
    // Trials of the other way are 16 frames in 256 once a way is kept.
    if (c.parts_kept) {
      EXPECT_GT(share, 0.9);
    } else {
      EXPECT_LT(share, 0.1);
      EXPECT_GT(share, 0.0) << "parts are still tried now and then";
    }
  }
}

}  // namespace
}  // namespace harrow::runtime
