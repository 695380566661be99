// harrow_window_pixel WINDOW X Y: prints the colour of one pixel of the window on $DISPLAY as
// six hexadecimal digits, red first (the window's visual must be a 24-bit true-colour one).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: harrow_window_pixel WINDOW X Y\n");
    return 2;
  }
  const Window window = std::strtoul(argv[1], nullptr, 0);
  const int x = std::atoi(argv[2]);
  const int y = std::atoi(argv[3]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr || window == 0) {
    return 1;
  }
  XWindowAttributes attributes{};
  XImage* image = nullptr;
  if (XGetWindowAttributes(display, window, &attributes) != 0 && attributes.map_state == IsViewable &&
      x >= 0 && y >= 0 && x < attributes.width && y < attributes.height) {
    image = XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap);
  }
  int status = 1;
  if (image != nullptr) {
    const unsigned long pixel = XGetPixel(image, 0, 0);
    const Visual* v = attributes.visual;
    const auto channel = [&](unsigned long mask) {
      unsigned long value = pixel & mask;
      while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        value >>= 1;
      }
      return static_cast<unsigned>(value & 0xff);
    };
    std::printf("%02x%02x%02x\n", channel(v->red_mask), channel(v->green_mask), channel(v->blue_mask));
    XDestroyImage(image);
    status = 0;
  }
  XCloseDisplay(display);
  return status;
}
