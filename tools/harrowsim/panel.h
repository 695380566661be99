#ifndef HARROW_TOOLS_HARROWSIM_PANEL_H
#define HARROW_TOOLS_HARROWSIM_PANEL_H

// The panel in a co-simulation, whatever its kind: its fields as the bytes of a control_panel
// head (ControlPanelIo), a cycle's lock and draw, whether the user closed it, and its stop with
// the snapshot of its last frame. Two kinds implement it side by side: PluginPanel (the display
// plug-in: its own record, under its I/O lock) and FmuPanel (the panel FMU: a copy of the fields
// that each draw hands to one fmi2DoStep). Every method reports a fault by throwing Failure.

#include "model.h"

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

namespace harrow::sim {

// The head of the control_panel record that the panel shares with a simulator: its inputs,
// then its outputs. The panel's own state follows; a simulator never touches it.
// NOLINTBEGIN(readability-identifier-naming): the panel's record's fields, as the display plug-in
// exports it
struct ControlPanelIo {
  std::uint8_t rightWarning;  // input
  std::uint8_t leftWarning;   // input
  std::int32_t mode;          // input
  float scaleAngle;           // input, degrees
  float knobValue;            // output
  std::uint8_t toggleState;   // output
};
// NOLINTEND(readability-identifier-naming)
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

// A field's value family when it crosses a connection.
Family family_of(const PanelField& field);

// A field of a record laid out as ControlPanelIo: as a connection value and back, as text
// (floats with `real_format`, or "%.9g" when it is empty) and from text by harrowSim's rules
// (value_parser.h). A text that is no value of the field leaves it as it was and returns false.
Transfer read_panel_field(const unsigned char* record, const PanelField& field);
void write_panel_field(unsigned char* record, const PanelField& field, const Transfer& value);
std::string format_panel_field(const unsigned char* record, const PanelField& field,
                               const std::string& real_format);
bool parse_panel_field(unsigned char* record, const PanelField& field, std::string_view text);

// Serving the panel to web browsers as --serve and --serve-view-only ask (address empty: as
// HARROW_SERVE and HARROW_SERVE_VIEW_ONLY in harrowSim's environment say).
struct PanelServing {
  std::string address;  // [HOST:]PORT
  bool view_only = false;

  // The address and view-only choice in effect, the environment's when not given; an empty
  // address: not served.
  PanelServing in_effect() const;
};

class Panel {
 public:
  virtual ~Panel() = default;

  // The fields, laid out as ControlPanelIo: read and written only between lock() and the
  // draw() or unlock() that follows.
  virtual unsigned char* record() = 0;
  // Begins a cycle: the panel's outputs are those of its last frame, and no frame starts.
  virtual void lock() = 0;
  // Ends a cycle: the inputs are handed to the panel, which draws a frame of them.
  virtual void draw() = 0;
  // Ends a cycle without a frame.
  virtual void unlock() = 0;
  // Once the user closed the panel window.
  virtual bool closed() = 0;
  // Stops the panel, which writes its snapshot when one was asked for; messages on `err`.
  // Throws Failure when that snapshot could not be written.
  virtual void close(std::ostream& err) = 0;
};

}  // namespace harrow::sim

#endif
