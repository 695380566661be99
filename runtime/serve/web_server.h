#ifndef HARROW_RUNTIME_SERVE_WEB_SERVER_H
#define HARROW_RUNTIME_SERVE_WEB_SERVER_H

// The HTTP and WebSocket server of the live panel in a browser: `GET /` gives the page, `/ws`
// carries frame updates out (binary messages, frame_encoder.h) and pointer input in (text
// messages, input_messages.h). It runs on a thread of its own and owns nothing of the panel:
// frames are handed to it, input goes to a callback. The updates are encoded on that thread too.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "frame_updates.h"
#include "input_messages.h"

namespace harrow::serve {

struct WebServerOptions {
  std::string host = "127.0.0.1";
  std::uint16_t port = 0;  // 0: a free port, read back with WebServer::port()
  std::string page;        // served at GET /
  // Required in `?token=` by the page and the WebSocket when not empty. Empty on a non-loopback
  // address: a random one is made (WebServer::token()).
  std::string token;
  std::size_t max_viewers = 8;
  std::size_t max_message_bytes = 1024;
  // Called on the server's thread for each well-formed input message.
  std::function<void(const InputMessage&)> on_input;
  // Called on the server's thread whenever the number of open viewers changes, so frames are
  // made only while someone watches and a new viewer can be sent a whole frame.
  std::function<void(std::size_t viewers)> on_viewers;
};

class WebServer;

struct WebServerStart {
  std::unique_ptr<WebServer> server;  // null when it could not start
  std::string error;                  // why, when server is null
};

class WebServer {
 public:
  // Binds and starts serving; never throws: an address that cannot be bound is an error result.
  static WebServerStart start(WebServerOptions options);

  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;
  ~WebServer();  // stops; never from the server's own thread

  std::uint16_t port() const;
  const std::string& token() const;
  // The page's address as a browser opens it, with the token when there is one.
  std::string url() const;

  // Hands a new frame to every viewer. Never blocks on the network: each viewer has one slot for
  // the frame that waits for it, and a newer frame replaces the waiting one. A viewer is sent the
  // region that changed since the frame it was last sent (the whole frame first); a viewer that
  // opens later is sent the newest frame at once.
  void publish(Picture picture);

  // Closes every connection, frees the port and joins the server's thread; a second call only
  // joins. From a callback (the server's own thread) it closes but cannot join: a later stop() or
  // the destructor, from another thread, does.
  void stop();

  struct Impl;

 private:
  explicit WebServer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace harrow::serve

#endif
