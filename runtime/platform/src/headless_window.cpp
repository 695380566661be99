// The headless host: an EGL pbuffer of the client size stands in for the window. It has no
// events; the drawing thread is woken only through its wake-up descriptor.

#include <poll.h>

#include <cerrno>

#include "harrow/platform/gl_context.h"
#include "harrow/platform/window_host.h"

namespace harrow::platform {
namespace {

// Wraps a headless GL context and reports a fixed window. Placement, input, pointer and focus
// calls do nothing, and monitor_rect reports the client size at the origin.
class HeadlessHost final : public WindowHost {
 public:
  HeadlessHost(std::unique_ptr<GlContext> context, std::int32_t width, std::int32_t height)
      : context_(std::move(context)), width_(width), height_(height) {}

  bool headless() const override { return true; }
  std::uintptr_t handle() const override { return 1; }
  bool make_current() override { return context_->make_current(); }
  void release_current() override { context_->release_current(); }
  // Only the context is released here. The context itself lives until the host is destroyed.
  void close_window() override { context_->release_current(); }
  void swap_buffers() override { context_->swap_buffers(); }
  bool prepare_drawable() override { return true; }
  void set_swap_interval(int) override {}

  // No message is ever added to the output. The call only waits on the wake-up descriptor, and
  // nothing is read from it here.
  WaitResult wait_messages(int wake_fd, int timeout_ms, std::vector<WindowMessage>&) override {
    pollfd p{wake_fd, POLLIN, 0};
    int n = 0;
    // A signal interrupting poll restarts it, and each retry waits the full timeout_ms again.
    do {
      n = poll(&p, 1, timeout_ms);
    } while (n < 0 && errno == EINTR);
    // Any other poll error is reported as a timeout, as is a real timeout (n == 0).
    return n > 0 ? WaitResult::kReady : WaitResult::kTimeout;
  }

  void place(WindowStyle, const ScreenRect&) override {}
  void set_input_enabled(bool) override {}
  ScreenRect monitor_rect() override { return {0, 0, width_, height_}; }
  void warp_pointer(std::int32_t, std::int32_t) override {}
  bool focused() const override { return false; }
  void take_focus() override {}

 private:
  std::unique_ptr<GlContext> context_;
  std::int32_t width_;
  std::int32_t height_;
};

}  // namespace

// A zero or negative size fails with code -2 before any GL work, so the unsigned casts below never
// see a negative value. A failed context fails with code -3 and its reason. error may be null.
std::unique_ptr<WindowHost> create_headless_host(std::int32_t width, std::int32_t height, HostError* error) {
  std::string reason;
  if (width <= 0 || height <= 0) {
    if (error != nullptr) {
      *error = {-2, "invalid headless size"};
    }
    return nullptr;
  }
  auto context = create_headless_gl_context(
      {static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height)}, &reason);
  if (context == nullptr) {
    if (error != nullptr) {
      *error = {-3, reason};
    }
    return nullptr;
  }
  return std::make_unique<HeadlessHost>(std::move(context), width, height);
}

}  // namespace harrow::platform
