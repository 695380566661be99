// The whole system end to end: harrowSim runs the rate model with the display plug-in, headless
// over a scripted sweep (the last frame checked as a picture), and in a window under Xvfb with
// real pointer input from xdotool.

#include "sim_runner.h"

#include <harrow/testing/xvfb.h>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace harrow::test {
namespace {

namespace fs = std::filesystem;

// A 32-bit bitmap as the panel writes its snapshot: rows from the bottom, blue green red alpha.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // as stored

  // Mean red, green and blue over a square of half-size `r` around (x, y), y from the top.
  std::array<double, 3> mean(int x, int y, int r) const {
    std::array<double, 3> sum{};
    int n = 0;
    for (int j = y - r; j <= y + r; ++j) {
      for (int i = x - r; i <= x + r; ++i) {
        if (i < 0 || j < 0 || i >= width || j >= height)
          continue;
        const std::size_t at = (static_cast<std::size_t>(height - 1 - j) * width + i) * 4;
        sum[0] += pixels[at + 2];
        sum[1] += pixels[at + 1];
        sum[2] += pixels[at];
        ++n;
      }
    }
    for (double& s : sum)
      s /= n > 0 ? n : 1;
    return sum;
  }
};

std::uint32_t le32(const std::string& b, std::size_t at) {
  return static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8 |
         static_cast<std::uint8_t>(b[at + 2]) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(b[at + 3])) << 24;
}

std::optional<Picture> read_bitmap(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || le32(b, 10) != 54 || (le32(b, 28) & 0xFFFF) != 32)
    return std::nullopt;
  Picture p;
  p.width = static_cast<int>(le32(b, 18));
  p.height = static_cast<int>(le32(b, 22));
  const std::size_t size = static_cast<std::size_t>(p.width) * p.height * 4;
  if (p.width <= 0 || p.height <= 0 || b.size() != 54 + size)
    return std::nullopt;
  p.pixels.assign(b.begin() + 54, b.end());
  return p;
}

// Where the panel's pieces are, in window pixels from the top left of its 768 x 400 client area.
constexpr int kLeftLed[2] = {244, 200};
constexpr int kRightLed[2] = {524, 201};
constexpr int kToggle[2] = {383, 347};
constexpr int kKnobGrip[2] = {384, 162};

bool reddish(const std::array<double, 3>& c) { return c[0] > c[1] + 60 && c[0] > c[2] + 60; }
bool greyish(const std::array<double, 3>& c) {
  return std::abs(c[0] - c[1]) < 30 && std::abs(c[0] - c[2]) < 30;
}

class PanelPlugin : public SimFolder {};

// A sweep of joystick commands with the button pressed drives the model; the panel draws
// headless. The scale follows gyrex cycle by cycle; the last frame shows the scale turned and
// the right warning lit.
TEST_F(PanelPlugin, HeadlessSweepTurnsTheScaleAndLightsTheWarning) {
  std::string sweep = "joystickCmd,onButtonIsPressed\n-40,true\n";
  for (int j = -36; j <= 40; j += 4)
    sweep += std::to_string(j) + ",\n";
  const std::string snapshot = path("last.bmp");
  SimRun run{
      {GYREX_LIBRARY, "--panel", PANEL_LIBRARY, "-i", file("sweep.csv", sweep), "--period", "10",
       "--snapshot", snapshot, "-p", "joystickCmd,gyrex,panel.scaleAngle,mode,panel.mode,rightWarning"},
      {{"HARROW_HEADLESS", "1"}, {"LP_NUM_THREADS", "1"}}};
  const SimResult r = run_sim(run);
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<std::string> rows = lines(r.out);
  ASSERT_EQ(rows.size(), 1u + 21u) << r.out;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i]);
    const std::vector<std::string> f = fields(rows[i]);
    ASSERT_EQ(f.size(), 7u);
    EXPECT_EQ(std::stof(f[3]), static_cast<float>(std::stod(f[2])))
        << "scaleAngle equals gyrex after the step";
  }
  EXPECT_EQ(fields(rows.back())[2], "25");
  EXPECT_EQ(fields(rows.back())[6], "true") << "gyrex beyond 15";

  // The same model held at 0: nothing lit, the scale straight.
  const std::string still = path("still.bmp");
  SimRun zero{{GYREX_LIBRARY, "--panel", PANEL_LIBRARY, "-s", "onButtonIsPressed=true", "-n", "5", "--period",
               "10", "--snapshot", still},
              {{"HARROW_HEADLESS", "1"}, {"LP_NUM_THREADS", "1"}}};
  ASSERT_EQ(run_sim(zero).status, 0);

  const auto turned = read_bitmap(snapshot);
  const auto straight = read_bitmap(still);
  ASSERT_TRUE(turned && straight) << "two 32-bit bitmaps";
  ASSERT_EQ(turned->width, 768);
  ASSERT_EQ(turned->height, 400);
  EXPECT_TRUE(reddish(turned->mean(kRightLed[0], kRightLed[1], 6))) << "the right warning is lit red";
  EXPECT_TRUE(greyish(turned->mean(kLeftLed[0], kLeftLed[1], 6))) << "the left warning is not lit";
  EXPECT_TRUE(greyish(straight->mean(kRightLed[0], kRightLed[1], 6)));
  // The scale (seen through its window around the centre, above the knob) differs when turned.
  int differing = 0;
  for (int y = 60; y < 120; y += 2) {
    for (int x = 250; x < 520; x += 2) {
      const auto a = turned->mean(x, y, 0);
      const auto b = straight->mean(x, y, 0);
      differing += std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]) > 60 ? 1 : 0;
    }
  }
  EXPECT_GT(differing, 50) << "the scale is turned";
}

// The panel's own snapshot writer under a file-size limit smaller than the picture: the
// earlier picture stays and the run fails; without the limit a whole new picture replaces it.
TEST_F(PanelPlugin, AFailedSnapshotKeepsTheEarlierPictureAndFailsTheRun) {
  const std::string snapshot = path("last.bmp");
  for (const long limit : {64L << 10, 0L}) {
    SCOPED_TRACE(limit);
    file("last.bmp", "earlier\n");
    SimRun run{{GYREX_LIBRARY, "--panel", PANEL_LIBRARY, "-n", "3", "--period", "10", "--snapshot", snapshot,
                "-p", "gyrex"},
               {{"HARROW_HEADLESS", "1"}, {"LP_NUM_THREADS", "1"}}};
    run.file_size_limit = limit;
    const SimResult r = run_sim(run);
    EXPECT_EQ(lines(r.out).size(), 4u) << r.out;
    if (limit > 0) {
      EXPECT_EQ(r.status, 1) << r.err;
      EXPECT_NE(r.err.find("could not write the snapshot of its last frame to " + snapshot +
                           " (the earlier file there is kept)"),
                std::string::npos)
          << r.err;
      std::ifstream in(snapshot);
      std::string first;
      std::getline(in, first);
      EXPECT_EQ(first, "earlier");
    } else {
      EXPECT_EQ(r.status, 0) << r.err;
      const auto picture = read_bitmap(snapshot);
      ASSERT_TRUE(picture) << "a whole bitmap";
      EXPECT_EQ(picture->width, 768);
    }
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
      EXPECT_EQ(entry.path().filename().string().rfind("last.bmp.", 0), std::string::npos)
          << "a temporary file is left: " << entry.path();
  }
}

// ---- Under Xvfb with real input --------------------------------------------------------------

TEST_F(PanelPlugin, TheUserTurnsTheKnobInTheWindowUnderXvfb) {
  std::string why;
  const auto server = testing::XvfbServer::start(1024, 768, &why);
  ASSERT_NE(server, nullptr) << why;
  const std::string& display = server->display();
  const std::string csv = path("run.csv");
  // harrowSim runs in the background; the test is the user.
  const pid_t sim = fork();
  if (sim == 0) {
    setenv("DISPLAY", display.c_str(), 1);
    setenv("LP_NUM_THREADS", "1", 1);
    unsetenv("HARROW_HEADLESS");
    execl(HARROWSIM_PROGRAM, HARROWSIM_PROGRAM, GYREX_LIBRARY, "--panel", PANEL_LIBRARY, "-o", csv.c_str(),
          "-p", "onButtonIsPressed,joystickCmd,panel.toggleState,panel.knobValue",
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Every wait is bounded: a window that never appears, or a harrowSim that ends before it
  // opens one, fails the test instead of hanging it.
  std::string missing;
  const auto window =
      testing::wait_for_window(display, {"--onlyvisible", "--name", "^harrowPanel$"}, sim, &missing);
  if (!window) {
    kill(sim, SIGKILL);
    waitpid(sim, nullptr, 0);
    FAIL() << "no panel window appeared: " << missing;
  }
  const std::string w = std::to_string(*window);
  // Input is taken once the window shows its first frame (slow in a sanitizer build): until
  // then it is black. The pauses only spread the input over several cycles of the model.
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(500)); };
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::optional<std::uint32_t> pixel;
  while ((pixel = testing::window_pixel(display, *window, 2, 2)).value_or(0) == 0 &&
         std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_NE(pixel.value_or(0), 0u) << "the window showed no frame within 60 s";
  testing::xdotool(display, {"windowfocus", "--sync", w});
  // Click the toggle on, then drag the knob's grip around its centre.
  testing::xdotool(display, {"mousemove", "--window", w, std::to_string(kToggle[0]),
                             std::to_string(kToggle[1]), "click", "1"});
  pause();
  testing::xdotool(display, {"mousemove", "--window", w, std::to_string(kKnobGrip[0]),
                             std::to_string(kKnobGrip[1]), "mousedown", "1"});
  pause();
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{20, 5}, {35, 25}, {40, 40}, {30, 60}}) {
    testing::xdotool(display, {"mousemove", "--window", w, std::to_string(kKnobGrip[0] + dx),
                               std::to_string(kKnobGrip[1] + dy)});
    pause();
  }
  testing::xdotool(display, {"mouseup", "1"});
  pause();
  // Closing the window (as a window manager's close button does) ends harrowSim with status 0.
  ASSERT_TRUE(testing::send_close_request(display, std::stoull(w)));
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (waitpid(sim, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(sim, SIGKILL);
      waitpid(sim, &status, 0);
      FAIL() << "harrowSim did not end when its window was closed";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  std::ifstream in(csv);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> rows = lines(written);
  ASSERT_GT(rows.size(), 10u) << written;
  EXPECT_EQ(rows[0], "cycle,onButtonIsPressed,joystickCmd,panel.toggleState,panel.knobValue");
  bool pressed = false;
  std::map<std::string, int> joystick;
  for (std::size_t i = 1; i < rows.size(); ++i) {
    const std::vector<std::string> f = fields(rows[i]);
    ASSERT_EQ(f.size(), 5u) << rows[i];
    pressed = pressed || f[1] == "true";
    if (f[1] == "true")
      ++joystick[f[2]];
  }
  EXPECT_TRUE(pressed) << "the click reached the toggle and the toggle the model";
  EXPECT_GT(joystick.size(), 2u) << "the drag changed the joystick command:\n" << written;
}

}  // namespace
}  // namespace harrow::test
