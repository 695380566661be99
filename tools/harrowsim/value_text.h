#ifndef HARROW_TOOLS_HARROWSIM_VALUE_TEXT_H
#define HARROW_TOOLS_HARROWSIM_VALUE_TEXT_H

// Values of model variables as text, through the type-utilities record of each variable.

#include "variables.h"

#include <optional>
#include <string>
#include <string_view>

namespace harrow::sim {

// The value's text, or nothing when the variable has no type record.
std::optional<std::string> formatValue(const Variable& variable);

// Parses `text` (blanks around it allowed) and stores it only when the whole text is one valid
// value of the variable's type; otherwise leaves the variable as it was and explains in `error`.
bool parseValue(const Variable& variable, std::string_view text, std::string& error);

// The type signature ("R", "B", "E|Gyrex::off|...", "(I,I,...)"), empty without a record.
std::string typeSignature(const Variable& variable);

}  // namespace harrow::sim

#endif
