// The test panel served to viewers on a headless drawable, driven as a host and a browser drive
// it: the host draws, a WebSocket client watches and clicks. What the viewer rebuilds from the
// updates is compared with the frame the panel read back.

#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizers' allocator statistics (their runtimes define it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include "../test_panel.h"
#include "application_record.h"
#include "decoded_png.h"
#include "frame_encoder.h"
#include "harrow/runtime/application.h"
#include "harrow/testing/eventually.h"
#include "viewer_client.h"
#include "window_geometry.h"

namespace harrow::serve {
namespace {

using harrow::testing::eventually;
using harrow::testing::TestPanel;

constexpr std::int32_t kWidth = 768;
constexpr std::int32_t kHeight = 400;

std::uint16_t port_of(const std::string& url) {
  const std::size_t colon = url.rfind(':');
  return static_cast<std::uint16_t>(std::stoi(url.substr(colon + 1)));
}

// The picture a page rebuilds from the updates it receives: top-down RGBA.
struct ViewerPicture {
  std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(std::size_t{kWidth} * kHeight * 4, 0);
  FrameUpdateHeader last;

  void apply(const std::vector<std::uint8_t>& message) {
    const ParsedFrameUpdate update = parse_frame_update(message);
    ASSERT_EQ(update.error, MessageError::kNone);
    last = update.header;
    const Decoded image = decode_png(std::vector<std::uint8_t>(update.image.begin(), update.image.end()));
    ASSERT_EQ(image.width, last.width);
    ASSERT_EQ(image.height, last.height);
    for (std::uint32_t y = 0; y < image.height; ++y) {
      std::copy_n(image.rgba.begin() + std::ptrdiff_t(y * image.width * 4), image.width * 4,
                  rgba.begin() + std::ptrdiff_t(((last.y + y) * kWidth + last.x) * 4));
    }
  }

  [[nodiscard]] bool whole() const {
    return last.x == 0 && last.y == 0 && last.width == kWidth && last.height == kHeight;
  }
};

// The frame on screen, as the viewer should see it: a snapshot asked for reads it back (and
// every frame after it: the panel no longer reads frames back for its viewers alone).
std::vector<std::uint8_t> frame_on_screen(Application& a) {
  const std::string path = ::testing::TempDir() + "served_panel_frame.bmp";
  EXPECT_EQ(Application_TakeSnapshot(&a, path.c_str()), 1);
  std::remove(path.c_str());
  const std::lock_guard lock(a.frameMutex);
  std::vector<std::uint8_t> rgba(std::size_t{kWidth} * kHeight * 4);
  for (std::int32_t y = 0; y < kHeight; ++y) {
    const std::uint8_t* in = a.pixelCache.data() + std::size_t(kHeight - 1 - y) * kWidth * 4;
    std::uint8_t* out = rgba.data() + std::size_t(y) * kWidth * 4;
    for (std::int32_t x = 0; x < kWidth; ++x, in += 4, out += 4) {
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 255;
    }
  }
  return rgba;
}

// Bytes the process has allocated and not freed: what a queue of frames would hold. (Not the
// resident size: a sanitizer's allocator keeps freed memory in quarantine.)
std::size_t heap_in_use() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

class ServedPanel : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("HARROW_HEADLESS", "1", 1);
    unsetenv("HARROW_SNAPSHOT");
    unsetenv("HARROW_SERVE_TOKEN");
    TestPanel::reset_log();
  }
  void TearDown() override {
    Application_Free(application_);
    EXPECT_EQ(TestPanel::live_contexts.load(), 0);
  }

  // The synchronous test panel, served on a free loopback port, its window open.
  void open(bool view_only = false) {
    application_ = Application_Allocate(&TestPanel::synchronous(), nullptr);
    ASSERT_NE(application_, nullptr);
    Application_UseSystemEvents(application_, 1);
    char message[512];
    ASSERT_EQ(Application_Serve(application_, "0", view_only ? 1 : 0, message, sizeof message), 1) << message;
    url_ = message;
    ASSERT_EQ(url_.rfind("http://127.0.0.1:", 0), 0u) << url_;
    port_ = port_of(url_);
    ASSERT_EQ(Application_CreateWindow(application_, 0), 1);
  }

  // The next update, applied to the viewer's picture.
  void receive(Viewer& viewer, ViewerPicture& picture) {
    const auto message = viewer.read();
    ASSERT_TRUE(message) << "the server closed the viewer";
    picture.apply(*message);
  }

  std::uint64_t frames_drawn() const { return application_->framesDrawn.load(); }

  Application* application_ = nullptr;
  std::string url_;
  std::uint16_t port_ = 0;
};

// Twice: frames read back for the viewers alone (what the viewer rebuilt is compared with the
// frame on screen at the end), and every frame read back for the pixel cache as well (compared
// at every update).
TEST_F(ServedPanel, AViewerSeesTheFrameOnScreenThenOnlyWhatChanges) {
  for (const bool every_frame_read_back : {false, true}) {
    SCOPED_TRACE(every_frame_read_back ? "every frame read back" : "read back for the viewers alone");
    TestPanel::reset_log();
    open();
    EXPECT_NE(http_get(port_, "/").body.find("<canvas id=\"panel\""), std::string::npos);
    Application_Draw(application_);
    // Nobody watches: nothing was read back.
    EXPECT_EQ(application_->pixelCacheWidth, 0);
    const auto compare_now = [&](const ViewerPicture& picture) {
      if (every_frame_read_back) {
        EXPECT_EQ(picture.rgba, frame_on_screen(*application_));
      }
    };

    Viewer viewer(port_);
    ASSERT_EQ(viewer.open(), 101u);
    ViewerPicture picture;
    receive(viewer, picture);
    EXPECT_TRUE(picture.whole());
    EXPECT_EQ(picture.last.frame_counter, 1u);
    compare_now(picture);

    TestPanel::moving = true;
    Application_Draw(application_);
    receive(viewer, picture);
    EXPECT_FALSE(picture.whole());
    EXPECT_EQ(picture.last.frame_counter, frames_drawn());
    compare_now(picture);

    // Back at its first place, then idle for ten frames: nothing is sent until the next change.
    TestPanel::moving = false;
    Application_Draw(application_);
    receive(viewer, picture);
    EXPECT_EQ(picture.last.frame_counter, frames_drawn());
    for (int i = 0; i < 10; ++i) {
      Application_Draw(application_);
    }
    TestPanel::moving = true;
    Application_Draw(application_);
    receive(viewer, picture);
    EXPECT_EQ(picture.last.frame_counter, frames_drawn()) << "a message came for an unchanged frame";
    EXPECT_EQ(picture.rgba, frame_on_screen(*application_));
    Application_Free(std::exchange(application_, nullptr));
  }
}

TEST_F(ServedPanel, BrowserInputReachesThePanelAsTheWindowsDoesUnlessViewOnly) {
  struct Case {
    bool view_only;
    const char* gesture;  // sent in order, then the viewer closes
    bool pressed;         // the last event the panel saw is a press (else: a release, or none)
    bool any;             // the panel saw a press or release at all
  };
  const Case cases[] = {
      {false, "down 200 150 0", true, true},                // a press held
      {false, "down 200 150 0|up 201 151 0", false, true},  // pressed and released
      {false, "down 200 150 0|leave", false, true},         // a pointer that leaves holds nothing
      {false, "down 200 150 4", false, false},              // no fourth button on the panel
      {true, "down 200 150 0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gesture);
    TestPanel::reset_log();
    open(c.view_only);
    Application_Draw(application_);
    {
      Viewer viewer(port_);
      ASSERT_EQ(viewer.open(), 101u);
      ViewerPicture picture;
      receive(viewer, picture);  // a browser clicks on what it shows
      std::string gesture = c.gesture;
      for (std::size_t start = 0; start <= gesture.size();) {
        const std::size_t bar = std::min(gesture.find('|', start), gesture.size());
        viewer.send_text(gesture.substr(start, bar - start));
        start = bar + 1;
      }
      // The server reads a connection's messages in order: once it has answered the close, it
      // has handled every input before it.
      viewer.close();
    }
    // One frame per event: the panel takes one press or release a frame.
    Application_Draw(application_);
    Application_Draw(application_);
    const PointerContext seen = TestPanel::last_pointer_event();
    EXPECT_EQ(seen.pressed != 0 || seen.released != 0, c.any);
    if (c.any) {
      EXPECT_EQ(seen.button, 1u);
      EXPECT_EQ(seen.pressed != 0, c.pressed);
    }
    // Where the pointer was, for the events that say it (a leave releases where the panel last
    // put the pointer).
    if (c.any && std::string(c.gesture).find("leave") == std::string::npos) {
      const auto panel = runtime::client_to_panel(200, 150, kWidth, kHeight, kWidth, kHeight);
      ASSERT_TRUE(panel);
      EXPECT_NEAR(seen.x, panel->x, c.pressed ? 1e-3 : 1.01);
      EXPECT_NEAR(seen.y, panel->y, c.pressed ? 1e-3 : 1.01);
    }
    Application_Free(std::exchange(application_, nullptr));
  }
}

TEST_F(ServedPanel, AViewerThatStopsReadingLeavesFrameTimesAndMemoryFlat) {
  open();
  Application_Draw(application_);
  Viewer slow(port_);
  ASSERT_EQ(slow.open(), 101u);
  ViewerPicture picture;
  receive(slow, picture);
  // From here `slow` reads nothing while every frame changes whole (the background alternates):
  // the socket's buffers fill within a few dozen frames, and the server keeps one waiting frame
  // for it.
  TestPanel::moving = true;
  const PanelDescriptor& d = TestPanel::synchronous();
  constexpr int kFrames = 400;
  std::vector<double> frame_ms;
  std::size_t heap_after_warm_up = 0;
  for (int i = 0; i < kFrames; ++i) {
    Application_setBackgroundColorIndex(application_, d.colorTable, static_cast<std::uint32_t>(i % 2));
    const auto start = std::chrono::steady_clock::now();
    Application_Draw(application_);
    frame_ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (i == 99) {
      heap_after_warm_up = heap_in_use();
    }
  }
  // A queue of frames would hold 1.2 MB each: 360 MB over the last 300 (about 0.2 MB is seen).
  const std::size_t heap_now = heap_in_use();
  const std::size_t growth = heap_now - std::min(heap_now, heap_after_warm_up);
  EXPECT_LT(growth, 16u << 20) << growth / 1024 << " KiB more after 300 frames";
  const auto median = [](std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + std::ptrdiff_t(v.size() / 2), v.end());
    return v[v.size() / 2];
  };
  const double early = median({frame_ms.begin() + 20, frame_ms.begin() + 120});
  const double late = median({frame_ms.end() - 100, frame_ms.end()});
  // Loose on purpose: a panel that waited for the viewer would stop altogether.
  EXPECT_LT(late, 3.0 * early + 5.0) << "median frame " << early << " ms early, " << late << " ms late";

  // Reading again, it is brought to the last frame in fewer updates than frames, and what it
  // rebuilds from them is that frame: the frames it skipped lost nothing.
  int updates = 0;
  while (picture.last.frame_counter != frames_drawn()) {
    receive(slow, picture);
    ++updates;
  }
  EXPECT_LT(updates, kFrames);
  EXPECT_EQ(picture.rgba, frame_on_screen(*application_));
}

TEST_F(ServedPanel, StoppingThePanelClosesItsViewersAndFreesThePort) {
  for (const bool release : {false, true}) {
    SCOPED_TRACE(release ? "Application_Release" : "Application_Free");
    open();
    Application_Draw(application_);
    Viewer viewer(port_);
    ASSERT_EQ(viewer.open(), 101u);
    ViewerPicture picture;
    receive(viewer, picture);
    if (release) {
      Application_Release(std::exchange(application_, nullptr));
    } else {
      Application_Free(std::exchange(application_, nullptr));
    }
    EXPECT_FALSE(viewer.read());
    EXPECT_EQ(bind_error(port_), "") << "the port is still taken";
    // A released record is freed by its drawing thread as it ends.
    ASSERT_TRUE(eventually([] { return TestPanel::live_contexts.load() == 0; }));
  }
}

TEST_F(ServedPanel, AnAddressThatCannotBeServedIsRefusedWithItsReason) {
  open();
  Application* other = Application_Allocate(&TestPanel::synchronous(), nullptr);
  ASSERT_NE(other, nullptr);
  struct Case {
    Application* application;
    std::string address;
    const char* reason;
  };
  const Case cases[] = {
      {other, "127.0.0.1:" + std::to_string(port_), "in use"},
      {other, "nowhere:80", "not an IP address"},
      {other, "80x", "[HOST:]PORT"},
      {application_, "0", "before its window opens"},
  };
  for (const Case& c : cases) {
    char message[512];
    EXPECT_EQ(Application_Serve(c.application, c.address.c_str(), 0, message, sizeof message), 0)
        << c.address;
    EXPECT_NE(std::string(message).find(c.reason), std::string::npos) << c.address << ": " << message;
  }
  char message[512];
  ASSERT_EQ(Application_Serve(other, "0", 0, message, sizeof message), 1) << message;
  EXPECT_EQ(Application_Serve(other, "0", 0, message, sizeof message), 0);
  EXPECT_NE(std::string(message).find("served already"), std::string::npos) << message;
  // A message buffer of one byte gets the terminating zero only; none at all is fine.
  char tiny[1] = {'x'};
  EXPECT_EQ(Application_Serve(other, "0", 0, tiny, sizeof tiny), 0);
  EXPECT_EQ(tiny[0], '\0');
  EXPECT_EQ(Application_Serve(nullptr, "0", 0, nullptr, 0), 0);
  Application_Free(other);
}

}  // namespace
}  // namespace harrow::serve
