// The web server driven from outside by HTTP and WebSocket clients (Boost.Beast's client side,
// and a raw socket for what no client library sends). Every wait is for an event: a message, a
// close, or the server's report of its number of viewers.

#include "web_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "viewer_client.h"

namespace harrow::serve {
namespace {

// The page handed to every server that start makes; a 200 reply's body must equal it exactly.
constexpr const char* kPage = "<!doctype html><title>placeholder</title>";
// A watchdog far above any normal wait: a broken server fails the test instead of hanging it.
constexpr auto kWatchdog = std::chrono::seconds(20);

// A square frame of noise (so that no socket buffer holds many of them, encoded), numbered.
Picture numbered_picture(std::uint32_t number, std::int32_t side = 16) {
  auto picture = std::make_shared<PanelPicture>();
  picture->width = side;
  picture->height = side;
  picture->counter = number;
  // Four bytes a pixel: side 16 gives 16 × 16 × 4 = 1024 bytes, and side 160 gives 102400, the 100
  // KiB a frame of the slow-viewer test.
  picture->bgra.resize(static_cast<std::size_t>(side) * static_cast<std::size_t>(side) * 4);
  // A linear congruential sequence seeded from the number, so a given number always yields the
  // same bytes; each byte is the top 8 bits of the state.
  std::uint32_t state = number * 2654435761u + 1;
  for (std::uint8_t& byte : picture->bgra) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return picture;
}

// Parses a viewer's binary message as a frame update; a parse error is recorded as a failure
// without stopping the test, and the parsed value is still returned.
ParsedFrameUpdate header_of(const std::vector<std::uint8_t>& message) {
  const ParsedFrameUpdate parsed = parse_frame_update(message);
  EXPECT_EQ(parsed.error, MessageError::kNone);
  return parsed;
}

// Tests identify frames by this counter, expecting back the number given to numbered_picture.
std::uint64_t number_of(const std::vector<std::uint8_t>& message) {
  return header_of(message).header.frame_counter;
}

// One server per test, whose callbacks become state the test thread waits on: viewers_ and inputs_
// are written from the server's side under mutex_, and changed_ wakes the waits below.
class WebServerTest : public ::testing::Test {
 protected:
  // Page and both callbacks are overwritten in whatever options the test passes, so a test sets
  // only the other fields; a new server replaces any earlier one held in server_.
  void start(WebServerOptions options = {}) {
    options.page = kPage;
    options.on_viewers = [this](std::size_t n) {
      const std::lock_guard lock(mutex_);
      viewers_ = n;
      changed_.notify_all();
    };
    options.on_input = [this](const InputMessage& m) {
      const std::lock_guard lock(mutex_);
      inputs_.push_back(m);
      changed_.notify_all();
    };
    auto started = WebServer::start(std::move(options));
    ASSERT_TRUE(started.server) << started.error;
    server_ = std::move(started.server);
    port_ = server_->port();
  }

  // Waits for an exact count, not at least n, so a test can also wait for the count to drop after
  // a close; fails after kWatchdog.
  void wait_for_viewers(std::size_t n) {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, kWatchdog, [&] { return viewers_ == n; }))
        << viewers_ << " viewers, waited for " << n;
  }

  // Waits until at least n inputs have arrived and returns a copy of all of them; after a timeout
  // it still returns what arrived, so callers check the size.
  std::vector<InputMessage> wait_for_inputs(std::size_t n) {
    std::unique_lock lock(mutex_);
    EXPECT_TRUE(changed_.wait_for(lock, kWatchdog, [&] { return inputs_.size() >= n; }));
    return inputs_;
  }

  // The Origin a page served on that port would send; port_ + 1 gives a mismatching one.
  std::string origin(std::uint16_t port) const { return "http://127.0.0.1:" + std::to_string(port); }

  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t viewers_ = 0;
  std::vector<InputMessage> inputs_;
  // Set by start to the port the running server reports.
  std::uint16_t port_ = 0;
  // Last, so it stops before the state its callbacks write is destroyed.
  std::unique_ptr<WebServer> server_;
};

// Without a token any query is accepted; with one, the query must carry it exactly, so a prefix or
// a longer value is 403, and a path other than / is 404 whether or not the token is right.
TEST_F(WebServerTest, ServesThePageOnlyAtRootAndOnlyWithTheToken) {
  struct Case {
    const char* token;
    const char* target;
    unsigned status;
  };
  const Case cases[] = {
      {"", "/", 200},
      {"", "/?token=anything", 200},
      {"", "/index.html", 404},
      {"", "/ws", 404},
      {"s3cret", "/", 403},
      {"s3cret", "/?token=s3cret", 200},
      {"s3cret", "/?a=1&token=s3cret", 200},
      {"s3cret", "/?token=s3cre", 403},
      {"s3cret", "/?token=s3cretx", 403},
      {"s3cret", "/nothing", 404},
  };
  // Each case gets a fresh server with its own token, reset before the next case.
  for (const Case& c : cases) {
    WebServerOptions options;
    options.token = c.token;
    start(options);
    const Reply reply = http_get(port_, c.target);
    EXPECT_EQ(reply.status, c.status) << "token '" << c.token << "', " << c.target;
    if (c.status == 200) {
      EXPECT_EQ(reply.body, kPage);
    }
    server_.reset();
  }
}

// Binding to all interfaces with no token makes the server generate one: 32 lowercase hex
// characters, included in its URL and required for both the page and the WebSocket.
TEST_F(WebServerTest, ANonLoopbackBindWithoutATokenGetsARandomOne) {
  WebServerOptions options;
  options.host = "0.0.0.0";
  start(options);
  const std::string token = server_->token();
  ASSERT_EQ(token.size(), 32u);
  EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(server_->url().find("?token=" + token), std::string::npos);
  EXPECT_EQ(http_get(port_, "/").status, 403u);
  EXPECT_EQ(http_get(port_, "/?token=" + token).status, 200u);
  EXPECT_EQ(upgrade_status(port_, "/ws", ""), 403u);
  Viewer with(port_);
  EXPECT_EQ(with.open("/ws?token=" + token), 101u);

  // A second start with the same options gets a different token, so the token is not derived from
  // the options.
  auto second = WebServer::start(options);
  ASSERT_TRUE(second.server) << second.error;
  EXPECT_NE(second.server->token(), token);
}

TEST_F(WebServerTest, TheWebSocketChecksTheOriginAndTheToken) {
  WebServerOptions options;
  options.token = "t0k";
  start(options);
  const auto port_text = std::to_string(port_);
  struct Case {
    std::string target;
    std::string origin;
    unsigned status;
  };
  const Case cases[] = {
      {"/ws?token=t0k", "", 101},  // not a browser
      {"/ws?token=t0k", origin(port_), 101},
      {"/ws?token=t0k", "http://localhost:" + port_text, 101},
      {"/ws?token=t0k", "http://evil.example", 403},
      {"/ws?token=t0k", "http://evil.example:" + port_text, 403},
      {"/ws?token=t0k", origin(static_cast<std::uint16_t>(port_ + 1)), 403},
      {"/ws?token=t0k", "https://127.0.0.1:" + port_text, 403},
      {"/ws", origin(port_), 403},
      {"/ws?token=bad", origin(port_), 403},
      {"/other?token=t0k", origin(port_), 404},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(upgrade_status(port_, c.target, c.origin), c.status)
        << c.target << " from '" << c.origin << "'";
  }
}

// One viewer sends an Origin and one does not; both must get frame 42 as an update covering the
// whole 20 by 20 picture.
TEST_F(WebServerTest, AFrameReachesEveryViewerAndInputReachesTheCallback) {
  start();
  Viewer a(port_);
  Viewer b(port_);
  ASSERT_EQ(a.open("/ws", origin(port_)), 101u);
  ASSERT_EQ(b.open(), 101u);
  // Publishing only after both are counted keeps the frame from racing the handshakes.
  wait_for_viewers(2);
  server_->publish(numbered_picture(42, 20));
  for (Viewer* viewer : {&a, &b}) {
    const auto frame = viewer->read();
    ASSERT_TRUE(frame);
    const FrameUpdateHeader header = header_of(*frame).header;
    EXPECT_EQ(header.frame_counter, 42u);
    EXPECT_EQ((Region{header.x, header.y, header.width, header.height}), (Region{0, 0, 20, 20}));
  }
  // A viewer that opens now is sent the newest frame at once, whole.
  Viewer late(port_);
  ASSERT_EQ(late.open(), 101u);
  const auto frame = late.read();
  ASSERT_TRUE(frame);
  EXPECT_EQ(number_of(*frame), 42u);
  EXPECT_EQ(header_of(*frame).header.width, 20u);
  // The two inputs come over different connections, so their order at the callback is not fixed;
  // each is picked out by its action.
  a.send_text("down 10 20 0");
  b.send_text("move 11 21 1");
  const auto inputs = wait_for_inputs(2);
  ASSERT_EQ(inputs.size(), 2u);
  EXPECT_EQ(inputs[0].action == PointerAction::kDown ? inputs[0] : inputs[1],
            (InputMessage{PointerAction::kDown, 10, 20, 0}));
  EXPECT_EQ(inputs[0].action == PointerAction::kMove ? inputs[0] : inputs[1],
            (InputMessage{PointerAction::kMove, 11, 21, 1}));
  a.close();
  // Still 2 after a closes: b and late remain.
  wait_for_viewers(2);
}

TEST_F(WebServerTest, ASlowViewerGetsTheNewestFrameAndHoldsNoQueue) {
  start();
  Viewer slow(port_);
  Viewer fast(port_);
  ASSERT_EQ(slow.open(), 101u);
  ASSERT_EQ(fast.open(), 101u);
  wait_for_viewers(2);
  // Far more than the sockets' buffers hold, while `slow` reads nothing: publish returns each
  // time, and the server keeps at most the mailbox, the newest frame delivered, per viewer the
  // frame it has and the one waiting, and the two pairs of its recent updates.
  constexpr std::uint32_t kFrames = 300;
  constexpr std::int32_t kSide = 160;  // 100 KiB a frame, of noise: it does not compress
  // Weak pointers show which pictures the server still holds, without keeping any alive; each is
  // taken before the picture is moved into publish.
  std::vector<std::weak_ptr<const PanelPicture>> published;
  for (std::uint32_t i = 0; i < kFrames; ++i) {
    Picture picture = numbered_picture(i, kSide);
    published.push_back(picture);
    server_->publish(std::move(picture));
  }
  std::size_t alive = 0;
  for (const auto& weak : published) {
    alive += weak.expired() ? 0 : 1;
  }
  // The bound from the comment above: 1 mailbox + 1 newest + 2 viewers × 2 frames + 2 pairs × 2
  // updates = 10 of the 300.
  EXPECT_LE(alive, 1u + 1u + 2u * 2u + 2u * 2u);

  // fast is read first while slow still reads nothing. Each viewer must reach the last frame with
  // strictly rising numbers, so frames may be skipped but never repeated or reordered, and slow
  // must have skipped some.
  for (Viewer* viewer : {&fast, &slow}) {
    std::uint32_t received = 0;
    std::optional<std::uint32_t> last;
    while (!last || *last != kFrames - 1) {
      const auto frame = viewer->read();
      ASSERT_TRUE(frame);
      const auto number = static_cast<std::uint32_t>(number_of(*frame));
      if (last) {
        ASSERT_GT(number, *last);
      }
      last = number;
      ++received;
    }
    if (viewer == &slow) {
      EXPECT_LT(received, kFrames);
    }
  }
}

// Each case opens a fresh viewer, sends one bad message and expects only that connection closed
// with the listed code. The size check applies to the whole message, so a well-formed leave padded
// past 1100 bytes is too_big even in 64-byte frames, while unparseable, empty and binary messages
// are policy_error.
TEST_F(WebServerTest, ABadMessageClosesOnlyItsConnection) {
  struct Case {
    const char* what;
    std::string text;
    bool binary;
    std::size_t fragment;  // bytes a frame of the message; 0: one frame
    websocket::close_code code;
  };
  const Case cases[] = {
      {"oversized", std::string(1025, 'x'), false, 0, websocket::close_code::too_big},
      {"oversized well-formed", "leave" + std::string(1100, ' '), false, 0, websocket::close_code::too_big},
      {"oversized in small fragments", "leave" + std::string(1100, ' '), false, 64,
       websocket::close_code::too_big},
      {"malformed", "jump 1 2", false, 0, websocket::close_code::policy_error},
      {"malformed in fragments", "jump 1 2", false, 3, websocket::close_code::policy_error},
      {"empty", "", false, 0, websocket::close_code::policy_error},
      {"binary", "down 1 2 0", true, 0, websocket::close_code::policy_error},
  };
  start();
  Viewer other(port_);
  ASSERT_EQ(other.open(), 101u);
  std::uint32_t number = 0;
  for (const Case& c : cases) {
    Viewer bad(port_);
    ASSERT_EQ(bad.open(), 101u);
    // 2 before sending (other and bad) and 1 after the close, so every case starts from the same
    // count.
    wait_for_viewers(2);
    if (c.binary) {
      bad.send_binary(std::vector<std::uint8_t>(c.text.begin(), c.text.end()));
    } else if (c.fragment > 0) {
      bad.send_text_in_fragments(c.text, c.fragment);
    } else {
      bad.send_text(c.text);
    }
    EXPECT_EQ(bad.read_close().code, c.code) << c.what;
    wait_for_viewers(1);
    // A new number each case, so a frame left over from an earlier case cannot pass the check.
    server_->publish(numbered_picture(++number));
    const auto frame = other.read();
    ASSERT_TRUE(frame) << c.what;
    EXPECT_EQ(number_of(*frame), number) << c.what;
  }
  {
    const std::lock_guard lock(mutex_);
    // None of the bad messages, fragmented ones included, may have reached on_input.
    EXPECT_TRUE(inputs_.empty());
  }
  // A well-formed message in fragments is one message, as a browser may send it.
  other.send_text_in_fragments("down 3 4 0", 3);
  const auto inputs = wait_for_inputs(1);
  ASSERT_EQ(inputs.size(), 1u);
  EXPECT_EQ(inputs[0], (InputMessage{PointerAction::kDown, 3, 4, 0}));
}

// Bytes that are no HTTP request, on a raw socket: the server must end this connection with an
// orderly close, seen as eof rather than a reset, and still serve a normal request afterwards.
TEST_F(WebServerTest, AGarbledRequestClosesOnlyItsConnection) {
  start();
  asio::io_context io;
  Tcp::socket raw(io);
  raw.connect({asio::ip::make_address("127.0.0.1"), port_});
  asio::write(raw, asio::buffer(std::string("NOT HTTP AT ALL\r\n\r\n")));
  char byte = 0;
  ErrorCode ec;
  while (!ec) {
    raw.read_some(asio::buffer(&byte, 1), ec);
  }
  EXPECT_EQ(ec, asio::error::eof);
  EXPECT_EQ(http_get(port_, "/").status, 200u);
}

// The ninth viewer still completes the handshake with 101 and is then closed with try_again_later
// and a reason; closing one of the eight frees a place, as the count falling to 7 and rising to 8
// shows.
TEST_F(WebServerTest, OneViewerMoreThanTheLimitIsRefusedWithAReason) {
  WebServerOptions options;
  options.max_viewers = 8;
  start(options);
  std::vector<std::unique_ptr<Viewer>> viewers;
  for (int i = 0; i < 8; ++i) {
    viewers.push_back(std::make_unique<Viewer>(port_));
    ASSERT_EQ(viewers.back()->open(), 101u);
  }
  wait_for_viewers(8);
  Viewer extra(port_);
  ASSERT_EQ(extra.open(), 101u);
  const auto reason = extra.read_close();
  EXPECT_EQ(reason.code, websocket::close_code::try_again_later);
  EXPECT_EQ(reason.reason, "too many viewers");

  viewers.front()->close();
  wait_for_viewers(7);
  Viewer next(port_);
  ASSERT_EQ(next.open(), 101u);
  wait_for_viewers(8);
}

// stop runs on a thread of its own; once it returns, the viewer's read ends without a message, a
// second stop is called on the stopped server, and the port must be free to bind again at once.
TEST_F(WebServerTest, StopFromAnotherThreadClosesTheViewersAndFreesThePort) {
  start();
  Viewer viewer(port_);
  ASSERT_EQ(viewer.open(), 101u);
  wait_for_viewers(1);
  std::thread stopper([this] { server_->stop(); });
  stopper.join();
  EXPECT_FALSE(viewer.read());
  server_->stop();

  EXPECT_EQ(bind_error(port_), "") << "the port is still taken";
}

// on_input calls stop from inside the server. self is atomic because the callback reads it on
// another thread, and it is set before the viewer connects, so before any input can arrive; reset
// then runs the destructor after that stop.
TEST(WebServer, StopFromACallbackClosesAndTheDestructorJoins) {
  std::atomic<WebServer*> self{nullptr};
  WebServerOptions options;
  options.on_input = [&](const InputMessage&) { self.load()->stop(); };
  auto started = WebServer::start(std::move(options));
  ASSERT_TRUE(started.server) << started.error;
  self = started.server.get();
  Viewer viewer(started.server->port());
  ASSERT_EQ(viewer.open(), 101u);
  viewer.send_text("leave");
  EXPECT_FALSE(viewer.read());
  started.server.reset();
}

// Neither a port already held nor a host that is not an address yields a server; the error names
// the port with "in use", or names the host.
TEST_F(WebServerTest, APortInUseOrABadHostIsAnErrorResult) {
  start();
  WebServerOptions same;
  same.port = port_;
  const auto busy = WebServer::start(same);
  EXPECT_FALSE(busy.server);
  EXPECT_NE(busy.error.find(std::to_string(port_)), std::string::npos) << busy.error;
  EXPECT_NE(busy.error.find("in use"), std::string::npos) << busy.error;

  WebServerOptions bad;
  bad.host = "not-an-address";
  const auto refused = WebServer::start(bad);
  EXPECT_FALSE(refused.server);
  EXPECT_NE(refused.error.find("not-an-address"), std::string::npos) << refused.error;
}

}  // namespace
}  // namespace harrow::serve
