// Headless OpenGL: EGL on Mesa's surfaceless platform with a pbuffer drawable.

#include "harrow/platform/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <array>
#include <cstdio>
#include <string_view>

namespace harrow::platform {
namespace {

// Calls eglGetError even when `error` is null, so the thread's EGL error is read and reset on
// every failure path; the code goes after the reason as a hexadecimal suffix of at least four
// digits, as in "eglInitialize failed (EGL error 0x....)".
void set_error(std::string* error, std::string_view what) {
  const EGLint code = eglGetError();
  if (error != nullptr) {
    std::array<char, 32> suffix{};
    std::snprintf(suffix.data(), suffix.size(), " (EGL error 0x%04x)", static_cast<unsigned>(code));
    *error = std::string(what) + suffix.data();
  }
}

// Walks the space-separated list token by token and compares whole tokens, so a name that is only
// the prefix of a longer extension does not match; a doubled space yields an empty token, which
// never equals a non-empty name.
bool has_extension(const char* list, std::string_view name) {
  if (list == nullptr) {
    return false;
  }
  std::string_view all(list);
  for (std::size_t pos = 0; pos < all.size();) {
    std::size_t end = all.find(' ', pos);
    if (end == std::string_view::npos) {
      end = all.size();
    }
    if (all.substr(pos, end - pos) == name) {
      return true;
    }
    pos = end + 1;
  }
  return false;
}

// The order is required: client extensions are queried with EGL_NO_DISPLAY before any display
// exists, the platform entry point is an extension and so is fetched through eglGetProcAddress,
// and only the display it returns is initialized. The version numbers are read but not used.
EGLDisplay open_surfaceless_display(std::string* error) {
  const char* client_extensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!has_extension(client_extensions, "EGL_MESA_platform_surfaceless")) {
    set_error(error, "EGL_MESA_platform_surfaceless is not available");
    return EGL_NO_DISPLAY;
  }
  auto get_platform_display =
      reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
  if (get_platform_display == nullptr) {
    set_error(error, "eglGetPlatformDisplayEXT is missing");
    return EGL_NO_DISPLAY;
  }
  EGLDisplay display = get_platform_display(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (display == EGL_NO_DISPLAY) {
    set_error(error, "no surfaceless EGL display");
    return EGL_NO_DISPLAY;
  }
  EGLint major = 0;
  EGLint minor = 0;
  if (eglInitialize(display, &major, &minor) != EGL_TRUE) {
    set_error(error, "eglInitialize failed");
    return EGL_NO_DISPLAY;
  }
  return display;
}

// Eight attribute pairs plus the EGL_NONE terminator make the 17 entries. Only one config is asked
// for, and `count` is checked because eglChooseConfig can return EGL_TRUE with no match.
bool choose_config(EGLDisplay display, EGLConfig* config) {
  constexpr std::array<EGLint, 17> attributes = {EGL_SURFACE_TYPE,
                                                 EGL_PBUFFER_BIT,
                                                 EGL_RENDERABLE_TYPE,
                                                 EGL_OPENGL_BIT,
                                                 EGL_RED_SIZE,
                                                 8,
                                                 EGL_GREEN_SIZE,
                                                 8,
                                                 EGL_BLUE_SIZE,
                                                 8,
                                                 EGL_ALPHA_SIZE,
                                                 8,
                                                 EGL_STENCIL_SIZE,
                                                 8,
                                                 EGL_DEPTH_SIZE,
                                                 0,
                                                 EGL_NONE};
  EGLint count = 0;
  return eglChooseConfig(display, attributes.data(), config, 1, &count) == EGL_TRUE && count > 0;
}

// Owns the pbuffer surface and the context but not the display, which outlives every instance.
class EglHeadlessContext final : public GlContext {
 public:
  EglHeadlessContext(EGLDisplay display, EGLSurface surface, EGLContext context, GlSurfaceSize size)
      : display_(display), surface_(surface), context_(context), size_(size) {}

  // A context still current on this thread is released first, so that destroying it takes effect
  // now instead of waiting until it stops being current.
  ~EglHeadlessContext() override {
    if (eglGetCurrentContext() == context_) {
      release_current();
    }
    eglDestroySurface(display_, surface_);
    eglDestroyContext(display_, context_);
    // The display is shared by every context of the process (EGL returns the same handle for
    // the same platform), so it is not terminated here: another context may still use it.
  }

  // The same pbuffer serves as both the draw and the read surface.
  bool make_current() override { return eglMakeCurrent(display_, surface_, surface_, context_) == EGL_TRUE; }
  void release_current() override {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  void swap_buffers() override { eglSwapBuffers(display_, surface_); }
  GlSurfaceSize size() const override { return size_; }

 private:
  EGLDisplay display_;
  EGLSurface surface_;
  EGLContext context_;
  GlSurfaceSize size_;
};

}  // namespace

std::unique_ptr<GlContext> create_headless_gl_context(GlSurfaceSize size, std::string* error) {
  // Sizes run from 1 to 16384 on each side. They are checked before any EGL call, so a bad size
  // opens no display, and the bound keeps the later cast to EGLint in range.
  if (size.width == 0 || size.height == 0 || size.width > 16384 || size.height > 16384) {
    if (error != nullptr) {
      *error = "invalid surface size";
    }
    return nullptr;
  }
  EGLDisplay display = open_surfaceless_display(error);
  if (display == EGL_NO_DISPLAY) {
    return nullptr;
  }
  EGLConfig config = nullptr;
  if (!choose_config(display, &config)) {
    set_error(error, "no RGBA8 + stencil 8 pbuffer config for desktop OpenGL");
    return nullptr;
  }
  // The API is bound for the calling thread before eglCreateContext, which creates a context for
  // whichever API is currently bound.
  if (eglBindAPI(EGL_OPENGL_API) != EGL_TRUE) {
    set_error(error, "desktop OpenGL API not available");
    return nullptr;
  }
  const std::array<EGLint, 5> surface_attributes = {EGL_WIDTH, static_cast<EGLint>(size.width), EGL_HEIGHT,
                                                    static_cast<EGLint>(size.height), EGL_NONE};
  EGLSurface surface = eglCreatePbufferSurface(display, config, surface_attributes.data());
  if (surface == EGL_NO_SURFACE) {
    set_error(error, "eglCreatePbufferSurface failed");
    return nullptr;
  }
  // Without a version request Mesa gives the highest compatibility-profile context, which
  // keeps the whole fixed-function pipeline.
  constexpr std::array<EGLint, 3> context_attributes = {
      EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  // EGL_NO_CONTEXT means no objects are shared with another context.
  EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, context_attributes.data());
  if (context == EGL_NO_CONTEXT) {
    set_error(error, "eglCreateContext failed");
    // The surface is destroyed by hand because no object owns it yet.
    eglDestroySurface(display, surface);
    return nullptr;
  }
  auto result = std::make_unique<EglHeadlessContext>(display, surface, context, size);
  // On failure `result` goes out of scope, and its destructor destroys the surface and the
  // context.
  if (!result->make_current()) {
    set_error(error, "eglMakeCurrent failed");
    return nullptr;
  }
  // Runs only after make_current succeeds, because keep_gl_driver_loaded works on the driver of
  // the current context.
  keep_gl_driver_loaded();
  return result;
}

}  // namespace harrow::platform
