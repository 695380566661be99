#ifndef HARROW_PLATFORM_GL_CONTEXT_H
#define HARROW_PLATFORM_GL_CONTEXT_H

// The GL contexts of the platform layer. Installed with harrow::gl_context, so that a program of
// a user's own draws with vgl into the headless context with no EGL code of its own: this header
// includes no window-system header.

#include <cstdint>
#include <memory>
#include <string>

namespace harrow::platform {

// What every backend gives the runtime: RGBA 8 bits per channel, 8 stencil bits, no depth,
// a desktop OpenGL compatibility context (fixed-function pipeline).
struct GlSurfaceSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

// An OpenGL context with its drawable. The context is current on the thread that created it
// until release_current() is called; make_current() binds it to the calling thread.
class GlContext {
 public:
  virtual ~GlContext() = default;
  GlContext(const GlContext&) = delete;
  GlContext& operator=(const GlContext&) = delete;

  virtual bool make_current() = 0;
  virtual void release_current() = 0;
  virtual void swap_buffers() = 0;
  virtual GlSurfaceSize size() const = 0;

 protected:
  GlContext() = default;
};

// Headless backend (EGL, Mesa surfaceless platform, pbuffer of the given size). Returns null
// and a reason in `error` (when given) when no such context can be made.
std::unique_ptr<GlContext> create_headless_gl_context(GlSurfaceSize size, std::string* error = nullptr);

// Keeps the GL driver that the current context runs on loaded for the rest of the process (its
// vendor library and its DRI driver, which the GL dispatch libraries load by themselves). Closing
// the last display would otherwise unload them while their worker threads, their exit handlers and
// the memory they keep stay behind, and the next window would load a fresh copy. Called once a
// context is current; later calls do nothing.
void keep_gl_driver_loaded();

}  // namespace harrow::platform

#endif
