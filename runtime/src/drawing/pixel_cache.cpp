// The pixel cache: a copy of the last whole frame, read back at the end of every frame, drawn
// back into the window between frames, and written as a snapshot. A frame is read into a buffer
// of the drawing thread's and published by a swap under the frame lock, so a snapshot never
// waits for a frame in progress (which may itself be waiting for the dynamic loader).

#include <GL/gl.h>

#include "application_record.h"
#include "bitmap.h"

#ifndef GL_BGRA
#define GL_BGRA 0x80E1
#endif

namespace harrow::runtime {

void fill_pixel_cache(Application& a) {
  if (!a.pixelCacheEnabled || a.readBack.empty()) {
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
  return harrow::runtime::write_snapshot_file(*application, path) ? 1 : 0;
}
