#ifndef HARROW_PLUGIN_PANEL_BODY_H
#define HARROW_PLUGIN_PANEL_BODY_H

// What the display plug-in's front (PNL1_harrowPanel.so, the library a simulator loads and
// unloads) reaches in its body (harrowPanelBody.so beside it: the runtime, the panel and the
// graphics library). The front opens the body with RTLD_NODELETE, so the body stays mapped while
// a released drawing thread finishes its frame after the simulator has unloaded the front.
//
// The body exports one symbol, harrow_panel_body(), the table below; the front finds it with
// dlsym on the body's own handle, so no name of the host or of another library can stand in.

#include <cstdint>

extern "C" {

typedef struct Application Application;

struct PanelBody {
  std::uint32_t
      size;  // sizeof(PanelBody) of the body: a front and body from different builds refuse each other
  // The panel's record, its preferences file beside the module that `moduleAddress` lies in.
  Application* (*allocate)(const void* module_address);
  // Frees the record without waiting for its drawing thread (safe under the loader's lock).
  void (*release)(Application* application);
  void* (*layer_context)(Application* application, std::uint32_t index);
  std::uint32_t (*cancelled)(Application* application);
  int (*draw)(Application* application);
  // Opens the window (or headless drawable) with system events on.
  int (*open)(Application* application);
  void (*enter_io)(Application* application);
  void (*end_io)(Application* application);
  int (*refresh_callback)(Application* application, void (*function)());
};

typedef const PanelBody* (*PanelBodyEntry)();
inline constexpr const char* kPanelBodyEntry = "harrow_panel_body";
inline constexpr const char* kPanelBodyFile = "harrowPanelBody.so";

}  // extern "C"

#endif
