// The pixel cache: a copy of the last whole frame, read back at the end of every frame, drawn
// back into the window between frames, and written as a snapshot. A frame is read into a buffer
// of the drawing thread's and published by a swap under the frame lock, so a snapshot never
// waits for a frame in progress (which may itself be waiting for the dynamic loader).
//
// A headless panel without a snapshot at stop shows its frames to nobody: it reads none back
// until a snapshot is asked for. The drawing thread then reads back the frame on the drawable
// between frames (the drawable keeps the last frame sent) and every frame from then on; the
// first snapshot waits for that, the ones after it do not.

#include <GL/gl.h>

#include <chrono>

#include "application_record.h"
#include "bitmap.h"
#include "draw_request.h"
#include "driver_gate.h"
#include "serving/panel_server.h"
#include "vgl/frame.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace harrow::runtime {

void fill_pixel_cache(Application& a) {
  if (!keeps_frames(a) || a.readBack.empty()) {
    return;
  }
  // The buffer was sized to the client area at the start of this frame.
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, a.clientWidth, a.clientHeight, GL_BGRA, GL_UNSIGNED_BYTE, a.readBack.data());
  std::lock_guard guard(a.frameMutex);
  a.pixelCache.swap(a.readBack);
  a.pixelCacheWidth = a.clientWidth;
  a.pixelCacheHeight = a.clientHeight;
}

void serve_read_back(Application& a) {
  // A panel that has drawn no frame has none to read back.
  if (a.framesDrawn.load() != 0) {
    fill_pixel_cache(a);
  }
  // Only now: a snapshot that finds the flag set writes the cache without asking.
  a.readBackEveryFrame = true;
  clear_and_wake(a.readBackRequested);
}

void publish_to_viewers(Application& a) {
  if (a.server != nullptr) {
    a.server->publish_copy(a.pixelCache, a.pixelCacheWidth, a.pixelCacheHeight, a.framesDrawn.load());
  }
}

std::shared_ptr<serve::PanelPicture> read_back_for_viewers(Application& a) {
  std::shared_ptr<serve::PanelPicture> picture = a.server->picture_to_fill(a.clientWidth, a.clientHeight);
  if (picture != nullptr) {
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, a.clientWidth, a.clientHeight, GL_BGRA, GL_UNSIGNED_BYTE, picture->bgra.data());
  }
  return picture;
}

void refresh_viewers(Application& a) {
  if (a.server == nullptr || a.framesDrawn.load() == 0) {
    return;  // the first frame goes to the viewers as it is drawn
  }
  if (a.readBackEveryFrame.load()) {
    publish_to_viewers(a);
  } else if (is_headless(a)) {
    // The drawable keeps the last frame sent.
    fill_pixel_cache(a);
    publish_to_viewers(a);
  } else {
    // A window's back buffer after a swap holds nothing defined: the next frame is sent and read.
    vglForgetLastFrame();
    if (a.descriptor->asynchronousDraw != 0) {
      a.drawRequested = 1;
    }
  }
}

namespace {

// Longer than a frame that waits for the I/O lock and gives up (500 ms): the caller of a
// snapshot may hold that lock.
constexpr std::chrono::milliseconds kReadBackLimit{2000};
constexpr std::chrono::milliseconds kReadBackPoll{5};

// A snapshot asked for where frames are not read back: the drawing thread reads back the frame
// on the drawable (and every frame after it). Not on the drawing thread, whose frame may be half
// built; not once the thread has ended, which read its last frame back as it ended; not as the
// process ends, when the thread waits at the closed driver gate.
void read_back_for_snapshot(Application& a) {
  if (a.readBackEveryFrame.load() || on_drawing_thread(a) || !a.threadRunning.load() ||
      this_thread_is_ending()) {
    return;
  }
  a.readBackRequested = 1;
  a.wakeup.signal();
  const auto deadline = std::chrono::steady_clock::now() + kReadBackLimit;
  while (a.readBackRequested.load() != 0 && a.threadRunning.load() &&
         std::chrono::steady_clock::now() < deadline) {
    wait_while_equal(a.readBackRequested, 1, kReadBackPoll);
  }
}

}  // namespace

void draw_pixel_cache(Application& a) {
  if (!a.pixelCacheEnabled || a.pixelCacheWidth <= 0 || a.pixelCacheHeight <= 0 || a.host == nullptr ||
      a.host->headless() || a.clientWidth <= 0 || a.clientHeight <= 0 || !a.host->prepare_drawable()) {
    return;
  }
  glPushAttrib(GL_ALL_ATTRIB_BITS);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_STENCIL_TEST);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_ALPHA_TEST);
  glDisable(GL_DEPTH_TEST);
  for (GLenum plane = GL_CLIP_PLANE0; plane <= GL_CLIP_PLANE5; ++plane) {
    glDisable(plane);
  }
  glViewport(0, 0, a.clientWidth, a.clientHeight);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2f(-1.0f, -1.0f);
  glPixelZoom(static_cast<float>(a.clientWidth) / static_cast<float>(a.pixelCacheWidth),
              static_cast<float>(a.clientHeight) / static_cast<float>(a.pixelCacheHeight));
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glDrawPixels(a.pixelCacheWidth, a.pixelCacheHeight, GL_BGRA, GL_UNSIGNED_BYTE, a.pixelCache.data());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopAttrib();
  a.host->swap_buffers();
}

bool write_snapshot_file(Application& a, const std::string& path) {
  std::lock_guard guard(a.frameMutex);
  if (!a.pixelCacheEnabled || a.pixelCacheWidth <= 0 || a.pixelCacheHeight <= 0 ||
      a.pixelCache.size() < static_cast<std::size_t>(a.pixelCacheWidth) * a.pixelCacheHeight * 4) {
    return false;
  }
  return write_bitmap_file(path, a.pixelCacheWidth, a.pixelCacheHeight, a.pixelCache.data());
}

}  // namespace harrow::runtime

extern "C" int Application_TakeSnapshot(Application* application, const char* path) {
  if (application == nullptr || path == nullptr || path[0] == '\0') {
    return 0;
  }
  // The last whole frame, without waiting for the one in progress; the owner of the I/O lock may
  // call this too.
  harrow::runtime::read_back_for_snapshot(*application);
  return harrow::runtime::write_snapshot_file(*application, path) ? 1 : 0;
}
