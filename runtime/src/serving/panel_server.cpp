#include "serving/panel_server.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <variant>

#include "application_record.h"
#include "serve_address.h"
#include "viewer_page.h"
#include "web_server.h"
#include "window_geometry.h"

namespace harrow::runtime {
namespace {

// The frames a server can hold at once: the mailbox, the newest delivered, two per viewer and
// those of its recent updates. More than that are made and dropped, not kept.
constexpr std::size_t kPooledPictures = 12;

// The servers still running, stopped by an exit handler: the port is closed and the server's
// thread is gone before the libraries' own exit handlers tear down what it uses. Never
// destroyed (an exit may race a record's release); guarded by its mutex.
struct RunningServers {
  std::mutex mutex;
  std::vector<PanelServer*> servers;
};

RunningServers& running_servers() {
  static auto* servers = new RunningServers();
  return *servers;
}

// Under the registry's lock: a server's destructor leaves the registry before it frees anything,
// so none is freed while it is stopped here.
void stop_servers_at_exit() {
  RunningServers& running = running_servers();
  const std::lock_guard lock(running.mutex);
  for (PanelServer* server : running.servers) {
    server->stop();
  }
}

// After the first server started: what it constructed for the network is torn down after this
// handler has run.
void track(PanelServer* server) {
  static std::once_flag exit_handler;
  std::call_once(exit_handler, [] { std::atexit(stop_servers_at_exit); });
  RunningServers& running = running_servers();
  const std::lock_guard lock(running.mutex);
  running.servers.push_back(server);
}

void forget(PanelServer* server) {
  RunningServers& running = running_servers();
  const std::lock_guard lock(running.mutex);
  std::erase(running.servers, server);
}

// The browsers' button numbers (0 main, 1 middle, 2 secondary) as the window's (1, 2, 3).
std::uint32_t panel_button(unsigned browser_button) { return browser_button + 1; }

bool panel_button_exists(unsigned browser_button) { return browser_button <= 2; }

}  // namespace

void PanelServerDeleter::operator()(PanelServer* server) const { delete server; }

PanelServer::PanelServer(Application& application, bool view_only)
    : application_(application), view_only_(view_only), pool_(std::make_shared<PicturePool>()) {
  pool_->free.reserve(kPooledPictures);
}

PanelServer::Started PanelServer::start(Application& application, const ServeRequest& request) {
  Started result;
  const auto parsed = serve::parse_serve_address(request.address);
  if (const auto* error = std::get_if<std::string>(&parsed)) {
    result.message = *error;
    return result;
  }
  const auto& address = std::get<serve::ServeAddress>(parsed);
  // Called through the runtime's C interface: nothing may escape.
  try {
    std::unique_ptr<PanelServer> panel_server(new PanelServer(application, request.view_only));
    serve::WebServerOptions options;
    options.host = address.host;
    options.port = address.port;
    options.token = request.token;
    options.page = std::string(serve::viewer_page());
    PanelServer* self = panel_server.get();
    options.on_input = [self](const serve::InputMessage& message) { self->on_input(message); };
    options.on_viewers = [self](std::size_t viewers) { self->on_viewers(viewers); };
    serve::WebServerStart started = serve::WebServer::start(std::move(options));
    if (started.server == nullptr) {
      result.message = started.error;
      return result;
    }
    result.message = started.server->url();
    panel_server->server_ = std::move(started.server);
    track(self);
    result.server = std::move(panel_server);
  } catch (const std::exception& e) {
    result.server.reset();
    result.message = std::string("cannot serve: ") + e.what();
  }
  return result;
}

PanelServer::~PanelServer() {
  forget(this);
  stop();
}

void PanelServer::stop() {
  std::unique_ptr<serve::WebServer> server;
  {
    const std::lock_guard lock(server_mutex_);
    server = std::move(server_);
  }
  if (server != nullptr) {
    server->stop();
  }
  viewers_ = 0;
}

std::shared_ptr<serve::PanelPicture> PanelServer::free_picture() {
  std::unique_ptr<serve::PanelPicture> picture;
  {
    const std::lock_guard lock(pool_->mutex);
    if (!pool_->free.empty()) {
      picture = std::move(pool_->free.back());
      pool_->free.pop_back();
    }
  }
  if (picture == nullptr) {
    picture = std::make_unique<serve::PanelPicture>();
  }
  return {picture.release(), [pool = pool_](serve::PanelPicture* returned) {
            std::unique_ptr<serve::PanelPicture> owned(returned);
            const std::lock_guard lock(pool->mutex);
            if (pool->free.size() < kPooledPictures) {
              pool->free.push_back(std::move(owned));
            }
          }};
}

std::shared_ptr<serve::PanelPicture> PanelServer::picture_to_fill(std::int32_t width, std::int32_t height) {
  try {
    std::shared_ptr<serve::PanelPicture> picture = free_picture();
    picture->bgra.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    picture->width = width;
    picture->height = height;
    return picture;
  } catch (const std::bad_alloc&) {
    return nullptr;  // the viewers miss this frame; the next one brings them its changes too
  }
}

void PanelServer::publish(std::shared_ptr<serve::PanelPicture> picture, std::uint64_t counter) {
  if (picture == nullptr) {
    return;
  }
  picture->counter = counter;
  frame_width_ = picture->width;
  frame_height_ = picture->height;
  const std::lock_guard lock(server_mutex_);
  if (server_ != nullptr) {
    server_->publish(std::move(picture));
  }
}

void PanelServer::publish_copy(const std::vector<std::uint8_t>& bgra, std::int32_t width, std::int32_t height,
                               std::uint64_t counter) {
  std::shared_ptr<serve::PanelPicture> picture = picture_to_fill(width, height);
  if (picture != nullptr && picture->bgra.size() == bgra.size()) {
    std::copy(bgra.begin(), bgra.end(), picture->bgra.begin());
    publish(std::move(picture), counter);
  }
}

void PanelServer::on_viewers(std::size_t viewers) {
  const std::size_t before = viewers_.exchange(viewers);
  if (before == 0 && viewers > 0) {
    // Frames were not read back for nobody: the drawing thread sends the one on screen.
    refresh_ = true;
    application_.wakeup.signal();
  }
}

void PanelServer::on_input(const serve::InputMessage& message) {
  if (view_only_) {
    return;
  }
  Application& a = application_;
  // Before the first frame a viewer sees nothing to click on; its coordinates are taken at the
  // panel's design size.
  auto width = frame_width_.load();
  auto height = frame_height_.load();
  if (width <= 0 || height <= 0) {
    width = static_cast<std::int32_t>(a.descriptor->screenWidth);
    height = static_cast<std::int32_t>(a.descriptor->screenHeight);
  }
  // Frame pixels are the window's client pixels; the window's coordinates are signed 16-bit.
  const auto clamp16 = [](int v) { return std::clamp(v, -32768, 32767); };
  const auto point = client_to_panel(clamp16(message.x), clamp16(message.y), width, height,
                                     a.descriptor->screenWidth, a.descriptor->screenHeight);
  switch (message.action) {
    case serve::PointerAction::kDown:
    case serve::PointerAction::kUp: {
      if (!point || !panel_button_exists(message.buttons)) {
        return;
      }
      record_mouse_pos(a, point->x, point->y);
      const bool down = message.action == serve::PointerAction::kDown;
      const unsigned bit = 1u << message.buttons;
      if (down == ((held_buttons_ & bit) != 0)) {
        return;  // pressed twice or released unpressed: the panel sees each press once
      }
      held_buttons_ ^= bit;
      record_mouse_event(a, panel_button(message.buttons), down ? kPress : kRelease, 0);
      return;
    }
    case serve::PointerAction::kMove:
      if (point) {
        record_mouse_pos(a, point->x, point->y);
      }
      return;
    case serve::PointerAction::kLeave:
      for (unsigned button = 0; button <= 2; ++button) {
        if ((held_buttons_ & (1u << button)) != 0) {
          record_mouse_event(a, panel_button(button), kRelease, 0);
        }
      }
      held_buttons_ = 0;
      return;
  }
}

}  // namespace harrow::runtime
