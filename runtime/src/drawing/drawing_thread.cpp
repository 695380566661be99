// The drawing thread: window (or headless drawable) set-up, the message loop, and the frame.

#include <GL/gl.h>
#include <fenv.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "application_record.h"
#include "draw_request.h"
#include "driver_gate.h"
#include "frame_send_chooser.h"
#include "serving/panel_server.h"
#include "vgl/context.h"
#include "vgl/font.h"
#include "vgl/frame.h"
#include "vgl/transform.h"
#include "window_geometry.h"

namespace harrow::runtime {

thread_local Application* tls_drawing_application = nullptr;

namespace {

constexpr std::uint32_t kTextureBufferBytesSide = kTextureBufferSide;

vgl_statemachine* graphics_context(Application& a) {
  return reinterpret_cast<vgl_statemachine*>(a.graphicsContext);
}

// The graphics library's initialisation with the panel's tables, textures and fonts.
bool initialize_vex(Application& a) {
  const PanelDescriptor& d = *a.descriptor;
  const vgl_init_parameters parameters{d.screenWidth,
                                       d.screenHeight,
                                       a.textureBuffer,
                                       kTextureBufferBytesSide,
                                       kTextureBufferSide,
                                       a.textureSlots,
                                       a.textureSlots != nullptr ? d.textureSlotCount : 0};
  if (vglInit(graphics_context(a), &parameters) == 0) {
    return false;
  }
  vglViewport(0, 0, static_cast<std::int32_t>(d.screenWidth), static_cast<std::int32_t>(d.screenHeight));
  if (d.colorTable != nullptr && d.colorCount != nullptr) {
    vglColorPointerf(d.colorTable, *d.colorCount);
    if (d.backgroundColorIndex != nullptr) {
      Application_setBackgroundColorIndex(&a, d.colorTable, *d.backgroundColorIndex);
    }
  }
  if (d.lineWidthTable != nullptr && d.lineWidthCount != nullptr) {
    vglLineWidthPointerf(d.lineWidthTable, *d.lineWidthCount);
  }
  if (d.lineStippleTable != nullptr && d.lineStippleCount != nullptr) {
    vglLineStipplePointer(d.lineStippleTable, *d.lineStippleCount);
  }
  if (d.loadTextures != nullptr) {
    d.loadTextures();
  }
  vgluLoadFonts(d.fontTable);
  vglSetRenderMode(d.renderMode != 0 ? 1 : 0);
  // Every frame drawn, unchanged or not: what skipping unchanged frames is measured against.
  if (const char* every = std::getenv("HARROW_DRAW_EVERY_FRAME"); every != nullptr && every[0] == '1') {
    vglDrawEveryFrame(1);
  }
  return true;
}

void report(const char* line) {
  std::puts(line);
  std::fflush(stdout);
}

// 0 on success, -2 without a window, -3 without a GL context (or when the graphics library
// refuses to start on it).
int setup_window(Application& a) {
  const PanelDescriptor& d = *a.descriptor;
  platform::HostError error;
  if (!a.headlessRequested.load()) {
    platform::WindowRequest request;
    request.client = {a.windowX, a.windowY, a.clientWidth, a.clientHeight};
    request.parent = a.parentWindow;
    request.transparent = d.transparentWindow != 0;
    const std::size_t name_length = strnlen(d.name, kPanelNameSize);
    const std::string name(d.name, name_length);
    request.title = kPluginBuild ? name : "Doridivod Ededo - " + name;
    if constexpr (kPluginBuild) {
      // The plug-in's narrow windows drop the caption buttons that would not fit.
      a.windowStyle = static_cast<std::uint32_t>(caption_buttons_for_width(a.clientWidth));
      request.caption_buttons = static_cast<int>(a.windowStyle);
    }
    request.aspect_ratio = a.aspectRatio;
    request.max_width = a.maxWindowWidth;
    request.max_height = a.maxWindowHeight;
    a.host = platform::create_x11_host(request, &error);
    if (a.host == nullptr && error.code == 0) {
      // No X display: draw headless at the design size.
      a.headlessRequested = true;
      place_at_requested_size(a);
    }
  }
  if (a.headlessRequested.load()) {
    a.host = platform::create_headless_host(a.clientWidth, a.clientHeight, &error);
  }
  if (a.host == nullptr) {
    report(error.code == -3 ? "no device context." : "Failed to create window...");
    return error.code == -3 ? -3 : -2;
  }
  a.window = a.host->handle();
  if (!initialize_vex(a)) {
    a.host.reset();
    a.window = 0;
    return -3;
  }
  // The program (drawing synchronously with input on) keeps no copy of its frames unless a
  // snapshot was asked for; a headless panel always does.
  a.pixelCacheEnabled = d.asynchronousDraw != 0 || a.useSystemEvents.load() == 0 || a.host->headless() ||
                        !a.snapshotPath.empty();
  // A headless panel reads its frames back only once a snapshot is asked for (pixel_cache.cpp).
  a.readBackEveryFrame = a.pixelCacheEnabled && !(a.host->headless() && a.snapshotPath.empty());
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glPixelStorei(GL_PACK_ROW_LENGTH, 0);
  glPixelStorei(GL_PACK_SKIP_ROWS, 0);
  glPixelStorei(GL_PACK_SKIP_PIXELS, 0);
  glPixelTransferi(GL_MAP_COLOR, GL_FALSE);
  glPixelTransferi(GL_INDEX_SHIFT, 0);
  glPixelTransferi(GL_INDEX_OFFSET, 0);
  a.host->set_swap_interval(0);
  a.host->set_input_enabled(a.useSystemEvents.load() != 0);
  if (a.parentWindow == 0 && !a.host->headless()) {
    load_screen_state(a, a.windowState);
    // The placement the window opened with, so that a panel released before any move has it on
    // disk when its release returns (the release flushes the writer; it cannot wait for this thread).
    request_window_preferences(a);
  }
  a.cancelled = 0;
  return 0;
}

// The buffer this frame is read back into, at the client size.
void ensure_pixel_cache(Application& a) {
  if (!keeps_frames(a)) {
    return;
  }
  const std::size_t bytes =
      static_cast<std::size_t>(a.clientWidth) * static_cast<std::size_t>(a.clientHeight) * 4;
  if (a.readBack.size() != bytes) {
    a.readBack.assign(bytes, 0);
  }
}

// The drawing thread's last work: the placement, then the graphics context, the window, its GL
// context and its connection, all released here on the thread that made them. Nobody waits for
// this under the dynamic loader's lock (a released record is not joined), so closing the driver
// may take that lock. The snapshot is the stopping caller's: it needs no GL (a panel that reads
// its frames back only for snapshots reads its last one back here).
void teardown(Application& a, bool connection_lost) {
  a.connectionLost = connection_lost;
  if (!connection_lost && a.host != nullptr && a.parentWindow == 0 && !a.host->headless()) {
    // On disk before the thread ends: whoever stops the panel finds the placement written.
    request_window_preferences(a);
    flush_window_preferences(a);
  }
  // The last frame, for a snapshot taken after the thread has ended.
  const DriverUse use(DriverWork::kTeardown);
  if (!connection_lost && a.host != nullptr && !a.readBackEveryFrame.load() && a.framesDrawn.load() != 0) {
    fill_pixel_cache(a);
  }
  if (glob_pr_vglStatemachine == graphics_context(a)) {
    glob_pr_vglStatemachine = nullptr;
  }
  // The handle reads 0 only once the window is gone from the server (closing the connection
  // syncs it), so a host that sees 0 finds no window left behind.
  a.host.reset();
  a.window = 0;
  a.cancelled = 1;
}

// Each layer in its projection, every pass.
void draw_layers(Application& a) {
  const PanelDescriptor& d = *a.descriptor;
  for (std::uint32_t i = 0; i < d.layerCount; ++i) {
    const LayerDescriptor& layer = d.layers[i];
    if constexpr (kPluginBuild) {
      vglOrtho(0.0f, static_cast<float>(d.screenWidth) * layer.scaleX, 0.0f,
               static_cast<float>(d.screenHeight) * layer.scaleY);
    } else {
      vglOrtho(0.0f, static_cast<float>(d.screenWidth - 1u) * layer.scaleX, 0.0f,
               static_cast<float>(d.screenHeight - 1u) * layer.scaleY);
    }
    if (layer.predraw != nullptr) {
      layer.predraw(a.layerContexts[i]);
    }
    if (layer.draw != nullptr) {
      for (std::uint32_t pass = 0; pass < kLayerPassCount; ++pass) {
        layer.draw(a.layerContexts[i], pass);
      }
    }
  }
}

void choose_send_way(Application& a) {
  switch (frame_send_way.load()) {
    case FrameSendWay::kChosen:
      vglSendFramesInParts(choose_frame_send_way() ? 1 : 0);
      break;
    case FrameSendWay::kWhole:
      vglSendFramesInParts(0);
      break;
    case FrameSendWay::kInParts:
      vglSendFramesInParts(1);
      break;
  }
  a.frameSendStart = std::chrono::steady_clock::now();
}

// A panel's first frames upload its textures and have the driver build its shaders: timed, they
// would tell the chooser more about the panel's start than about the way they were sent.
constexpr std::uint64_t kUntimedFirstFrames = 30;

// A frame is timed from its send until it is shown: the rasterisation that parts overlap with
// the send and, where the pixel cache is on, its read-back.
void time_frame_sent(Application& a) {
  if (frame_send_way.load() == FrameSendWay::kChosen && a.framesDrawn.load() > kUntimedFirstFrames) {
    const std::chrono::duration<double, std::milli> taken =
        std::chrono::steady_clock::now() - a.frameSendStart;
    record_frame_send_time(taken.count());
  }
}

}  // namespace

void read_messages(Application* application) {
  Application& a = *application;
  tls_drawing_application = &a;
  a.drawingThreadId = static_cast<pid_t>(syscall(SYS_gettid));
  // A host with floating-point traps on must not have them on this thread: the panel's
  // drawing yields infinities and NaNs instead.
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);

  const int setup = [&] {
    const DriverUse use(DriverWork::kFrames);
    return setup_window(a);
  }();
  if (setup != 0) {
    a.window = 0;
    a.cancelled = 1;
    a.threadRunning = false;
    a.readyEvent.signal();
    expect_drawing_thread_end(a.drawingThreadId);
    leave_driver_for_good();
    end_of_drawing_thread(a);
    return;
  }
  // Named, so that a host (and a test) can tell the panel's thread from its own; only now, as
  // the GL driver's worker threads, started with the context, would inherit the name.
  pthread_setname_np(pthread_self(), "harrow-draw");
  a.windowOpened = true;
  a.readyEvent.signal();
  a.messages.reserve(64);
  bool connection_lost = false;
  const bool asynchronous = a.descriptor->asynchronousDraw != 0;
  while (!a.stopRequested.load() && a.window.load() != 0) {
    a.messages.clear();
    if (a.host->wait_messages(a.wakeup.fd(), -1, a.messages) == platform::WaitResult::kConnectionLost) {
      connection_lost = true;
      break;
    }
    // From here to the end of the pass the thread may use the driver: not once the process ends
    // (a panel stopped meanwhile goes on to its teardown).
    const DriverUse use(DriverWork::kFrames, &a.stopRequested);
    if (!use.entered()) {
      break;
    }
    // The driver asks for the window's size as soon as the connection has been read: a server
    // gone since is then seldom met first by the driver (and never drawn to, see display_scene).
    if (!a.host->prepare_drawable()) {
      connection_lost = true;
      break;
    }
    a.wakeup.drain();
    if (a.readBackRequested.load() != 0) {
      serve_read_back(a);
    }
    if (a.server != nullptr && a.server->take_refresh_request()) {
      refresh_viewers(a);
    }
    if (a.paintPosted.exchange(false)) {
      frame_requested(a);
    }
    if (a.inputStateChanged.exchange(false)) {
      a.host->set_input_enabled(a.useSystemEvents.load() != 0);
    }
    perform_pending_warp(a);
    for (const platform::WindowMessage& message : a.messages) {
      window_procedure(a, message);
      if (a.window.load() == 0 || a.stopRequested.load()) {
        break;
      }
    }
    if (a.window.load() == 0 || a.stopRequested.load()) {
      break;
    }
    if (a.drawRequested.load() != 0) {
      const FrameResult frame = display_scene(a);
      // A frame not drawn for want of the lock leaves the back buffer undefined, and an
      // unchanged one left it alone: neither is shown.
      if (frame == FrameResult::kDrawn) {
        a.host->swap_buffers();
        time_frame_sent(a);
      }
      if (!asynchronous || frame == FrameResult::kNotDrawn) {
        clear_and_wake(a.drawRequested);
      }
    }
  }
  expect_drawing_thread_end(a.drawingThreadId);
  teardown(a, connection_lost);
  clear_and_wake(a.readBackRequested);  // the last frame was read back as the thread ended
  tls_drawing_application = nullptr;
  a.threadRunning = false;
  leave_driver_for_good();
  // The record's last use on this thread: a record released meanwhile is freed here.
  end_of_drawing_thread(a);
}

FrameResult display_scene(Application& a) {
  if (!a.drawMutex.try_lock_for(kDrawLockTimeout)) {
    return FrameResult::kNotDrawn;
  }
  // Before anything of the frame reaches GL: the driver asks the server for the window's size
  // at a call that draws nothing, and a window whose connection is lost gets no more frames,
  // neither new nor replayed.
  if (!a.host->prepare_drawable()) {
    a.drawMutex.unlock();
    return FrameResult::kNotDrawn;
  }
  const PanelDescriptor& d = *a.descriptor;
  if (d.asynchronousDraw != 0) {
    // Taken for this frame: a request made from now on asks for the next one.
    a.drawRequested = 0;
  }
  ensure_pixel_cache(a);
  vglBeginFrame();
  vglReset();
  vglViewport(0, 0, a.clientWidth, a.clientHeight);
  std::array<float, 3> background{};  // a transparent window is cleared to black
  if (!(kPluginBuild && d.transparentWindow != 0)) {
    std::lock_guard guard(a.backgroundMutex);
    background = {a.backgroundColor[0], a.backgroundColor[1], a.backgroundColor[2]};
  }
  vglClearFrame(background[0], background[1], background[2], 0.0f);

  const int saved_traps = fegetexcept();
  feclearexcept(FE_ALL_EXCEPT);
  fedisableexcept(FE_ALL_EXCEPT);
  perform_draw(a);
  choose_send_way(a);
  // Sent to GL only when it differs from the frame on screen, which it would draw again.
  const bool sent = vglEndFrame() != 0;
  if (sent) {
    glFlush();
  }
  feclearexcept(FE_ALL_EXCEPT);
  if (saved_traps != 0) {
    feenableexcept(saved_traps);
  }
  // Only frames that changed reach the viewers: an unchanged one was not sent. Where nothing else
  // reads frames back, they are read straight into the viewers' picture.
  const bool for_viewers = sent && a.server != nullptr && a.server->has_viewers();
  std::shared_ptr<serve::PanelPicture> viewers_only;
  if (for_viewers && !a.readBackEveryFrame.load()) {
    viewers_only = read_back_for_viewers(a);
  } else if (sent && (a.readBackEveryFrame.load() || for_viewers)) {
    fill_pixel_cache(a);
  }
  if (sent && a.pixelCacheEnabled && !a.readBackEveryFrame.load() && viewers_only == nullptr) {
    glFinish();  // the frame is whole when Application_Draw returns, read back or not
  }
  // Counted whether sent or unchanged: either way the drawable (and the pixel cache, where frames
  // are read back) holds this frame.
  ++a.framesDrawn;
  a.drawMutex.unlock();
  // Outside the I/O lock: the hand-over to the viewers does not keep the host waiting.
  if (viewers_only != nullptr) {
    a.server->publish(std::move(viewers_only), a.framesDrawn.load());
  } else if (for_viewers) {
    publish_to_viewers(a);
  }
  return sent ? FrameResult::kDrawn : FrameResult::kUnchanged;
}

void perform_draw(Application& a) {
  const PanelDescriptor& d = *a.descriptor;
  pop_keyboard_event(a);
  pop_mouse_event(a);
  if (d.keyboardBehaviour != nullptr) {
    for (std::uint32_t i = 0; i < d.keyboardContextCount; ++i) {
      d.keyboardBehaviour(&a.keyboardContexts[i]);
    }
  }
  if (d.pointerBehaviour != nullptr) {
    for (std::uint32_t i = 0; i < d.pointerContextCount; ++i) {
      d.pointerBehaviour(&a.pointerContexts[i]);
    }
  }
  if (d.cursorPosRequest != nullptr) {
    d.cursorPosRequest(cursor_pos_request_callback, &a);
  }
  draw_layers(a);
  if (d.stepBehaviours != nullptr) {
    d.stepBehaviours();
  }
}

}  // namespace harrow::runtime
