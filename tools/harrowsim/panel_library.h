#ifndef HARROW_TOOLS_HARROWSIM_PANEL_LIBRARY_H
#define HARROW_TOOLS_HARROWSIM_PANEL_LIBRARY_H

// The display plug-in as a simulator sees it: loaded with dlopen, driven through its seven
// exports looked up with dlsym, its inputs and outputs written and read in the control_panel
// record whose address one of the exports returns.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace harrow::sim {

// The head of the control_panel record that the panel shares with a simulator: its inputs,
// then its outputs. The panel's own state follows; a simulator never touches it.
struct ControlPanelIo {
  std::uint8_t rightWarning;  // input
  std::uint8_t leftWarning;   // input
  std::int32_t mode;          // input
  float scaleAngle;           // input, degrees
  float knobValue;            // output
  std::uint8_t toggleState;   // output
};
static_assert(offsetof(ControlPanelIo, rightWarning) == 0 && offsetof(ControlPanelIo, leftWarning) == 1 &&
              offsetof(ControlPanelIo, mode) == 4 && offsetof(ControlPanelIo, scaleAngle) == 8 &&
              offsetof(ControlPanelIo, knobValue) == 12 && offsetof(ControlPanelIo, toggleState) == 16);

enum class PanelFieldType { kByte, kInt32, kFloat32 };

struct PanelField {
  const char* name;  // without the "panel." of the command line
  std::size_t offset;
  PanelFieldType type;
  bool output;  // written by the panel, read by the simulator
};

inline constexpr PanelField kPanelFields[] = {
    {"rightWarning", offsetof(ControlPanelIo, rightWarning), PanelFieldType::kByte, false},
    {"leftWarning", offsetof(ControlPanelIo, leftWarning), PanelFieldType::kByte, false},
    {"mode", offsetof(ControlPanelIo, mode), PanelFieldType::kInt32, false},
    {"scaleAngle", offsetof(ControlPanelIo, scaleAngle), PanelFieldType::kFloat32, false},
    {"knobValue", offsetof(ControlPanelIo, knobValue), PanelFieldType::kFloat32, true},
    {"toggleState", offsetof(ControlPanelIo, toggleState), PanelFieldType::kByte, true},
};

// The field named NAME (without "panel."), or null.
const PanelField* find_panel_field(const std::string& name);

// "byte", "32-bit integer" or "float".
const char* panel_type_name(PanelFieldType type);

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
