#ifndef HARROW_FMI_PANEL_PANEL_VARIABLES_H
#define HARROW_FMI_PANEL_PANEL_VARIABLES_H

// The panel FMU's variables: the control_panel record's inputs and outputs, and the parameters
// that take the place of the environment variables and the preferences file beside a plug-in.
// One table serves the description writer and the instance, so the two cannot disagree.

#include <harrow/fmi/fmi2.h>

#include <string>

namespace harrow::panel_fmu {

inline constexpr const char* kModelIdentifier = "harrowPanel";

enum class BaseType { kReal, kInteger, kBoolean, kString };

// What each variable is bound to in the instance.
enum class Field {
  kRightWarning,
  kLeftWarning,
  kMode,
  kScaleAngle,
  kKnobValue,
  kToggleState,
  kSnapshotFile,
  kPreferencesFile,
  kServe,
  kServeViewOnly,
};

struct PanelVariable {
  const char* name;
  Field field;
  BaseType type;
  fmi2ValueReference reference;  // unique per base type
  const char* causality;         // input, output or parameter
  const char* variability;
  const char* start;  // the start value as written in the description; null for outputs
  const char* unit;   // null: none
  const char* description;
};

inline constexpr PanelVariable kPanelVariables[] = {
    {"rightWarning", Field::kRightWarning, BaseType::kBoolean, 0, "input", "discrete", "false", nullptr,
     "lights the right warning"},
    {"leftWarning", Field::kLeftWarning, BaseType::kBoolean, 1, "input", "discrete", "false", nullptr,
     "lights the left warning"},
    {"mode", Field::kMode, BaseType::kInteger, 0, "input", "discrete", "0", nullptr,
     "below 2 the lit warnings are orange, from 2 on red"},
    {"scaleAngle", Field::kScaleAngle, BaseType::kReal, 0, "input", "continuous", "0", "deg",
     "the scale turns by minus this angle"},
    {"knobValue", Field::kKnobValue, BaseType::kReal, 1, "output", "discrete", nullptr, nullptr,
     "the knob's value (it turns only while the toggle is on), from the last frame drawn"},
    {"toggleState", Field::kToggleState, BaseType::kBoolean, 2, "output", "discrete", nullptr, nullptr,
     "true while the toggle button is on, from the last frame drawn"},
    {"snapshotFile", Field::kSnapshotFile, BaseType::kString, 0, "parameter", "fixed", "", nullptr,
     "fmi2Terminate writes the last frame there as a 32-bit bitmap; empty: no snapshot"},
    {"preferencesFile", Field::kPreferencesFile, BaseType::kString, 1, "parameter", "fixed", "", nullptr,
     "where the window's position and state are kept; empty: nowhere, the window opens at its "
     "default place"},
    {"serve", Field::kServe, BaseType::kString, 2, "parameter", "fixed", "", nullptr,
     "[HOST:]PORT where web browsers are served the panel from initialization on (HOST 127.0.0.1 unless "
     "given, PORT 0 for a free one); the page's address is logged and written on the error stream; "
     "empty: not served"},
    {"serveViewOnly", Field::kServeViewOnly, BaseType::kBoolean, 3, "parameter", "fixed", "false", nullptr,
     "the served page shows the panel but sends it no pointer input"},
};

// The modelDescription.xml, and its guid (a hash of the rest of it).
struct PanelDescription {
  std::string xml;
  std::string guid;
};
const PanelDescription& panel_description();

// The FMI name of the base type ("Real", "Integer", "Boolean", "String").
const char* base_type_name(BaseType type);

// The variable of that base type and value reference; null when there is none.
const PanelVariable* find_variable(BaseType type, fmi2ValueReference reference);

}  // namespace harrow::panel_fmu

#endif
