#include "web_server.h"

#include <sys/random.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
// Before Asio: Boost 1.74's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

namespace harrow::serve {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using Tcp = asio::ip::tcp;
using ErrorCode = boost::system::error_code;

constexpr std::size_t kHeaderLimit = 8192;
constexpr std::size_t kRequestBodyLimit = 1024;
// A request must arrive whole within this time, so idle sockets do not hold the server.
constexpr std::chrono::seconds kRequestTimeout{30};

class Session;

std::string_view view(boost::beast::string_view text) { return {text.data(), text.size()}; }

}  // namespace

struct WebServer::Impl {
  WebServerOptions options;
  asio::io_context io{1};
  Tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::string token;
  std::string url_host;                   // the host as written in a URL ([v6] in brackets)
  std::vector<std::string> page_origins;  // the origins the page is served from
  bool any_address = false;               // bound to 0.0.0.0 or ::
  std::thread thread;
  std::thread::id thread_id;

  std::mutex stop_mutex;
  bool stop_requested = false;
  std::mutex join_mutex;  // two threads that stop at once must not both join

  // Server thread only.
  bool closing = false;
  std::vector<std::weak_ptr<Session>> connections;
  std::vector<std::shared_ptr<Session>> viewers;  // upgraded or upgrading
  std::size_t open_viewers = 0;

  // The newest frame not yet handed to the viewers; a delivery is posted at most once at a time.
  std::mutex frame_mutex;
  Picture mailbox;
  bool delivery_posted = false;

  // Server thread only: the newest frame delivered (what an opening viewer is sent), and the
  // updates made for the viewers.
  Picture latest;
  FrameUpdates updates;

  void accept_next();
  void deliver();
  void viewer_opened();
  void viewer_gone(const std::shared_ptr<Session>& session, bool was_open);
  void close_all();
  bool token_accepted(std::string_view query) const;
  bool origin_accepted(std::string_view origin, std::string_view host_header) const;
};

namespace {

bool equal_in_constant_time(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  unsigned char difference = 0;
  for (std::size_t i = 0; i < a.size(); ++i) {
    difference |= static_cast<unsigned char>(a[i] ^ b[i]);
  }
  return difference == 0;
}

std::optional<std::string> random_token() {
  std::uint8_t bytes[16];
  std::size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    got += static_cast<std::size_t>(n);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string token;
  for (const std::uint8_t b : bytes) {
    token += kHex[b >> 4];
    token += kHex[b & 15];
  }
  return token;
}

// One TCP connection: an HTTP request, answered and closed, or upgraded to a viewer's WebSocket.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(WebServer::Impl& server, Tcp::socket socket) : server_(server), stream_(std::move(socket)) {}

  void start() { read_request(); }

  // Server thread: ends the connection at once (the server stops).
  void close_now() {
    if (ws_) {
      beast::get_lowest_layer(*ws_).close();
    } else {
      stream_.close();
    }
  }

  // Server thread: the newest frame replaces the one waiting, if any.
  void offer(const Picture& picture) {
    if (!open_ || closing_ || picture == nullptr) {
      return;
    }
    pending_ = picture;
    if (!writing_) {
      write_next();
    }
  }

 private:
  void read_request() {
    parser_.emplace();
    parser_->header_limit(kHeaderLimit);
    parser_->body_limit(kRequestBodyLimit);
    stream_.expires_after(kRequestTimeout);
    http::async_read(stream_, buffer_, *parser_, [self = shared_from_this()](ErrorCode ec, std::size_t) {
      if (!ec && !self->server_.closing) {
        self->on_request();
      }
    });
  }

  void on_request() {
    const auto& request = parser_->get();
    const std::string_view target = view(request.target());
    const std::size_t question = target.find('?');
    const std::string_view path = target.substr(0, question);
    const std::string_view query =
        question == std::string_view::npos ? std::string_view{} : target.substr(question + 1);

    if (path == "/ws" && websocket::is_upgrade(request)) {
      if (!server_.token_accepted(query) ||
          !server_.origin_accepted(view(request[http::field::origin]), view(request[http::field::host]))) {
        respond(http::status::forbidden, "forbidden\n");
        return;
      }
      upgrade();
      return;
    }
    if (path == "/" && request.method() == http::verb::get) {
      if (!server_.token_accepted(query)) {
        respond(http::status::forbidden, "forbidden\n");
        return;
      }
      respond(http::status::ok, server_.options.page, "text/html; charset=utf-8");
      return;
    }
    respond(http::status::not_found, "not found\n");
  }

  void respond(http::status status, std::string body,
               std::string_view content_type = "text/plain; charset=utf-8") {
    response_.result(status);
    response_.version(parser_->get().version());
    response_.set(http::field::content_type, beast::string_view(content_type.data(), content_type.size()));
    response_.set(http::field::cache_control, "no-store");
    response_.keep_alive(false);
    response_.body() = std::move(body);
    response_.prepare_payload();
    http::async_write(stream_, response_, [self = shared_from_this()](ErrorCode, std::size_t) {
      ErrorCode ignored;
      self->stream_.socket().shutdown(Tcp::socket::shutdown_send, ignored);
    });
  }

  void upgrade() {
    stream_.expires_never();
    ws_.emplace(std::move(stream_));
    ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    ws_->read_message_max(server_.options.max_message_bytes);
    ws_->auto_fragment(false);
    upgrade_request_ = parser_->release();
    const auto& request = upgrade_request_;
    if (server_.viewers.size() >= server_.options.max_viewers) {
      // Refused politely: the handshake completes, then a close frame says why.
      ws_->async_accept(request, [self = shared_from_this()](ErrorCode ec) {
        if (ec) {
          return;
        }
        self->closing_ = true;
        self->ws_->async_close(
            websocket::close_reason(websocket::close_code::try_again_later, "too many viewers"),
            [self](ErrorCode) {});
      });
      return;
    }
    server_.viewers.push_back(shared_from_this());
    ws_->async_accept(request, [self = shared_from_this()](ErrorCode ec) {
      if (ec || self->server_.closing) {
        self->server_.viewer_gone(self, false);
        return;
      }
      self->open_ = true;
      self->server_.viewer_opened();
      self->read_input();
      self->offer(self->server_.latest);
    });
  }

  void read_input() {
    ws_->async_read(input_, [self = shared_from_this()](ErrorCode ec, std::size_t) { self->on_input(ec); });
  }

  void on_input(ErrorCode ec) {
    if (ec) {
      // Closed by the peer, oversized (the stream has sent its close frame), or stopped.
      gone();
      return;
    }
    if (!ws_->got_text()) {
      close_with(websocket::close_code::policy_error, "input is text");
      return;
    }
    const auto data = input_.cdata();
    const auto message =
        parse_input_message(std::string_view(static_cast<const char*>(data.data()), data.size()));
    input_.consume(input_.size());
    if (!message) {
      close_with(websocket::close_code::policy_error, "malformed input");
      return;
    }
    if (server_.options.on_input) {
      server_.options.on_input(*message);
    }
    read_input();
  }

  void close_with(websocket::close_code code, const char* reason) {
    closing_ = true;
    pending_.reset();
    ws_->async_close(websocket::close_reason(code, reason),
                     [self = shared_from_this()](ErrorCode) { self->gone(); });
  }

  void gone() {
    if (gone_) {
      return;
    }
    gone_ = true;
    closing_ = true;
    const bool was_open = open_;
    open_ = false;
    server_.viewer_gone(shared_from_this(), was_open);
  }

  // The update from the frame this viewer has to the one waiting: an unchanged frame sends
  // nothing, and an update that could not be made is tried again with the next frame.
  void write_next() {
    while (pending_ != nullptr) {
      Picture now = std::move(pending_);
      pending_.reset();
      FrameUpdate update = server_.updates.between(had_, now);
      if (update.kind == FrameUpdate::Kind::kUnchanged) {
        had_ = std::move(now);
        continue;
      }
      if (update.kind == FrameUpdate::Kind::kFailed) {
        continue;
      }
      had_ = std::move(now);
      in_flight_ = std::move(update.message);
      writing_ = true;
      ws_->binary(true);
      ws_->async_write(asio::buffer(*in_flight_), [self = shared_from_this()](ErrorCode ec, std::size_t) {
        self->writing_ = false;
        self->in_flight_.reset();
        if (ec) {
          // The read fails too and ends the viewer.
          beast::get_lowest_layer(*self->ws_).close();
          return;
        }
        if (self->open_ && !self->closing_) {
          self->write_next();
        }
      });
      return;
    }
  }

  WebServer::Impl& server_;
  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  http::request<http::string_body> upgrade_request_;  // alive while the handshake runs
  std::optional<websocket::stream<beast::tcp_stream>> ws_;
  beast::flat_buffer input_;
  Picture had_;      // the frame this viewer's page shows (once in_flight_ is written)
  Picture pending_;  // the newest frame, waiting for the write in flight
  Message in_flight_;
  bool writing_ = false;
  bool open_ = false;
  bool closing_ = false;
  bool gone_ = false;
};

}  // namespace

void WebServer::Impl::accept_next() {
  acceptor.async_accept([this](ErrorCode ec, Tcp::socket socket) {
    if (closing) {
      return;
    }
    if (!ec) {
      std::erase_if(connections, [](const auto& c) { return c.expired(); });
      auto session = std::make_shared<Session>(*this, std::move(socket));
      connections.push_back(session);
      session->start();
    }
    accept_next();
  });
}

void WebServer::Impl::deliver() {
  Picture picture;
  {
    const std::lock_guard lock(frame_mutex);
    picture = std::move(mailbox);
    mailbox.reset();
    delivery_posted = false;
  }
  if (picture == nullptr || closing) {
    return;
  }
  latest = picture;
  for (const auto& viewer : viewers) {
    viewer->offer(picture);
  }
}

void WebServer::Impl::viewer_opened() {
  ++open_viewers;
  if (options.on_viewers) {
    options.on_viewers(open_viewers);
  }
}

void WebServer::Impl::viewer_gone(const std::shared_ptr<Session>& session, bool was_open) {
  std::erase(viewers, session);
  if (was_open) {
    --open_viewers;
    if (options.on_viewers) {
      options.on_viewers(open_viewers);
    }
  }
}

void WebServer::Impl::close_all() {
  closing = true;
  ErrorCode ignored;
  acceptor.close(ignored);
  for (const auto& weak : connections) {
    if (const auto session = weak.lock()) {
      session->close_now();
    }
  }
  connections.clear();
}

bool WebServer::Impl::token_accepted(std::string_view query) const {
  if (token.empty()) {
    return true;
  }
  while (!query.empty()) {
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    if (pair.starts_with("token=") && equal_in_constant_time(pair.substr(6), token)) {
      return true;
    }
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
  }
  return false;
}

bool WebServer::Impl::origin_accepted(std::string_view origin, std::string_view host_header) const {
  // No Origin: not a browser, which is what the check guards against.
  if (origin.empty()) {
    return true;
  }
  for (const auto& page_origin : page_origins) {
    if (origin == page_origin) {
      return true;
    }
  }
  // On 0.0.0.0 or :: the page's origin is whichever address the browser used; the token, which
  // such a bind always has, keeps other sites out.
  return any_address && !host_header.empty() && origin.starts_with("http://") &&
         origin.substr(7) == host_header;
}

WebServerStart WebServer::start(WebServerOptions options) {
  WebServerStart result;
  try {
    auto impl = std::make_unique<Impl>();
    impl->options = std::move(options);
    const std::string& host = impl->options.host;
    ErrorCode ec;
    const auto address = asio::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) {
      result.error = "cannot serve on '" + host + "': not an IP address";
      return result;
    }
    const Tcp::endpoint endpoint(address, impl->options.port);
    const std::string where = host + ":" + std::to_string(impl->options.port);
    impl->acceptor.open(endpoint.protocol(), ec);
    if (!ec) {
      // A port left in TIME_WAIT by a previous run can be bound again; one still listening cannot.
      impl->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    }
    if (!ec) {
      impl->acceptor.bind(endpoint, ec);
    }
    if (!ec) {
      impl->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    }
    if (ec) {
      result.error = "cannot serve on " + where + ": " + ec.message();
      return result;
    }
    impl->port = impl->acceptor.local_endpoint().port();
    impl->token = impl->options.token;
    if (impl->token.empty() && !address.is_loopback()) {
      const auto token = random_token();
      if (!token) {
        result.error = "cannot serve on " + where + ": no random token (getrandom failed)";
        return result;
      }
      impl->token = *token;
    }
    impl->any_address = address.is_unspecified();
    impl->url_host = address.is_v6() ? "[" + host + "]" : host;
    const std::string port_text = ":" + std::to_string(impl->port);
    impl->page_origins.push_back("http://" + impl->url_host + port_text);
    if (address.is_loopback()) {
      impl->page_origins.push_back("http://localhost" + port_text);
    }
    impl->accept_next();
    Impl* const raw = impl.get();
    impl->thread = std::thread([raw] {
      for (;;) {
        try {
          raw->io.run();
          return;
        } catch (...) {
          // A callback's exception must not end the server's thread or the process.
        }
      }
    });
    impl->thread_id = impl->thread.get_id();
    result.server.reset(new WebServer(std::move(impl)));
  } catch (const std::exception& e) {
    result.server.reset();
    result.error = std::string("cannot serve: ") + e.what();
  }
  return result;
}

WebServer::WebServer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

WebServer::~WebServer() { stop(); }

std::uint16_t WebServer::port() const { return impl_->port; }

const std::string& WebServer::token() const { return impl_->token; }

std::string WebServer::url() const {
  std::string url = "http://" + impl_->url_host + ":" + std::to_string(impl_->port) + "/";
  if (!impl_->token.empty()) {
    url += "?token=" + impl_->token;
  }
  return url;
}

void WebServer::publish(Picture picture) {
  {
    const std::lock_guard lock(impl_->frame_mutex);
    impl_->mailbox = std::move(picture);
    if (impl_->delivery_posted) {
      return;
    }
    impl_->delivery_posted = true;
  }
  asio::post(impl_->io, [impl = impl_.get()] { impl->deliver(); });
}

void WebServer::stop() {
  bool first = false;
  {
    const std::lock_guard lock(impl_->stop_mutex);
    first = !impl_->stop_requested;
    impl_->stop_requested = true;
  }
  if (std::this_thread::get_id() == impl_->thread_id) {
    // From a callback: the thread cannot join itself; a later stop() or the destructor, from
    // another thread, joins it.
    if (first) {
      impl_->close_all();
    }
    return;
  }
  if (first) {
    asio::post(impl_->io, [impl = impl_.get()] { impl->close_all(); });
  }
  const std::lock_guard lock(impl_->join_mutex);
  if (impl_->thread.joinable()) {
    impl_->thread.join();
    // Whatever was still queued (a delivery posted after the closing) is dropped here, while
    // the server's parts still exist.
    impl_->viewers.clear();
    impl_->latest.reset();
  }
}

}  // namespace harrow::serve
