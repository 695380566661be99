#ifndef HARROW_TOOLS_HARROWSIM_PANEL_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_PANEL_LIBRARY_H

// The display plug-in as a simulator sees it: loaded with dlopen, driven through its seven
// exports looked up with dlsym, its inputs and outputs written and read in the control_panel
// record whose address one of the exports returns (laid out as ControlPanelIo, panel.h).

#include <memory>
#include <string>

namespace harrow::sim {

class PanelLibrary {
 public:
  // Loads the library at `path` and looks up its seven exports; null and a reason in `error`
  // when it cannot be loaded, an export is missing or the library holds no control_panel record.
  static std::unique_ptr<PanelLibrary> open(const std::string& path, std::string& error);

  // Unloads the library, which frees the panel's record, stops its drawing thread and writes
  // its snapshot. False when the library stays in memory all the same (a library the loader
  // cannot unload); it is then released when the process ends.
  static bool unload(std::unique_ptr<PanelLibrary> panel);

  ~PanelLibrary();
  PanelLibrary(const PanelLibrary&) = delete;
  PanelLibrary& operator=(const PanelLibrary&) = delete;

  // Opens the panel window (or its headless surface); false when that failed.
  bool init() { return init_() != 0; }
  // Waits until no frame is being drawn and keeps frames from starting.
  void lock_io() { lockio_(); }
  // Releases the I/O lock and asks for a frame.
  void draw() { draw_(); }
  void unlock_io() { unlockio_(); }
  // Non-zero once the user closed the panel window.
  bool cancelled() { return cancelled_() != 0; }
  void set_refresh_callback(void (*callback)()) { refresh_callback_(callback); }

  // The control_panel record; fixed for the library's life.
  unsigned char* record() const { return record_; }

 private:
  PanelLibrary(void* handle, std::string path) : handle_(handle), path_(std::move(path)) {}

  void* handle_;
  std::string path_;
  unsigned char* record_ = nullptr;
  int (*init_)() = nullptr;
  int (*lockio_)() = nullptr;
  int (*draw_)() = nullptr;
  int (*unlockio_)() = nullptr;
  int (*cancelled_)() = nullptr;
  int (*refresh_callback_)(void (*)()) = nullptr;
};

}  // namespace harrow::sim

#endif
