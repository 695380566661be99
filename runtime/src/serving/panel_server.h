#ifndef HARROW_RUNTIME_SERVING_PANEL_SERVER_H
#define HARROW_RUNTIME_SERVING_PANEL_SERVER_H

// A panel served to web browsers: the web server, the frames the drawing thread hands it, and the
// browsers' pointer input recorded into the panel's input queues like the window's.
//
// Threads. The caller starts and stops it (Application_Serve, the record's release, the exit).
// The drawing thread publishes frames and takes the refresh requests. The web server's thread
// runs the callbacks, which touch only the record's input queues (under its eventMutex), its
// wake-up and the atomics here. A stopped server takes no more frames: publish is then a no-op,
// so the drawing thread may go on until it ends.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "frame_updates.h"
#include "input_messages.h"

struct Application;

namespace harrow::serve {
class WebServer;
}

namespace harrow::runtime {

struct ServeRequest {
  std::string address;  // [HOST:]PORT
  bool view_only = false;
  std::string token;  // empty: a random one where the address is not loopback
};

class PanelServer {
 public:
  struct Started {
    std::unique_ptr<PanelServer> server;  // null when it could not start
    std::string message;                  // the page's URL, or why it could not start
  };
  static Started start(Application& application, const ServeRequest& request);

  PanelServer(const PanelServer&) = delete;
  PanelServer& operator=(const PanelServer&) = delete;
  ~PanelServer();

  // Closes the connections, frees the port and joins the server's thread. Any thread but the
  // server's; a second call does nothing.
  void stop();

  // Drawing thread: whether frames are to be read back for viewers, and whether a viewer came
  // since the last call (it is to be sent the frame on screen).
  bool has_viewers() const { return viewers_.load() > 0; }
  bool take_refresh_request() { return refresh_.exchange(false); }

  // Drawing thread: a frame for the viewers, blue-green-red-alpha rows bottom-up. Either a
  // picture to read the frame into (width x height, from a pool: no allocation in the long run;
  // null when memory ran out) and then publish, or a copy of the pixel cache.
  std::shared_ptr<serve::PanelPicture> picture_to_fill(std::int32_t width, std::int32_t height);
  void publish(std::shared_ptr<serve::PanelPicture> picture, std::uint64_t counter);
  void publish_copy(const std::vector<std::uint8_t>& bgra, std::int32_t width, std::int32_t height,
                    std::uint64_t counter);

 private:
  PanelServer(Application& application, bool view_only);
  void on_input(const serve::InputMessage& message);
  void on_viewers(std::size_t viewers);
  std::shared_ptr<serve::PanelPicture> free_picture();

  Application& application_;
  const bool view_only_;

  std::mutex server_mutex_;  // a stop and a frame being published
  std::unique_ptr<serve::WebServer> server_;

  std::atomic<std::size_t> viewers_{0};
  std::atomic<bool> refresh_{false};
  // The size of the frames last published, which the browsers' coordinates are in.
  std::atomic<std::int32_t> frame_width_{0};
  std::atomic<std::int32_t> frame_height_{0};

  // Pictures come back here when their last holder lets go of them (on any thread), and the
  // drawing thread fills them again: a frame costs no allocation in the long run. Shared with the
  // pictures' deleters, so it outlives the last picture.
  struct PicturePool {
    std::mutex mutex;
    std::vector<std::unique_ptr<serve::PanelPicture>> free;  // capacity reserved: returns never allocate
  };
  std::shared_ptr<PicturePool> pool_;

  // Server thread: the panel's buttons that browsers hold down, released when the pointer leaves.
  unsigned held_buttons_ = 0;
};

// Drawing thread: the frame just drawn, read back into a picture for the viewers only (the pixel
// cache keeps its frame: nothing else needs this one); null when memory ran out.
std::shared_ptr<serve::PanelPicture> read_back_for_viewers(Application& application);

}  // namespace harrow::runtime

#endif
