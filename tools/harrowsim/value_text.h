#ifndef HARROW_TOOLS_HARROWSIM_VALUE_TEXT_H
#define HARROW_TOOLS_HARROWSIM_VALUE_TEXT_H

// Values of model variables as text. Reals are printed with a printf format (the model's
// default one unless the user chose another), booleans and enumerations by the model's type
// utilities, arrays element by element as "(a, b, c)". Reading accepts what printing gives:
// booleans, integers and reals by harrowSim's one set of rules (value_parser.h), enumerations
// and characters by the model's type utilities.

#include "value_parser.h"
#include "variables.h"

#include <optional>
#include <string>
#include <string_view>

namespace harrow::sim {

// The value's text, or nothing when the variable has no type record.
std::optional<std::string> format_value(const Variable& variable, const std::string& real_format);

// Parses `text` (blanks around it allowed) into `into`, a buffer of the variable's size that
// holds its current value (parts a text does not give keep it). False with an explanation in
// `error` when the whole text is not one value of the variable's type.
bool parse_value_into(const Variable& variable, std::string_view text, unsigned char* into,
                      std::string& error);

// parse_value_into on a scratch copy, stored only when the whole text is valid.
bool parse_value(const Variable& variable, std::string_view text, std::string& error);

// The type signature ("R", "B", "E|Gyrex::off|...", "(I,I,...)"), empty without a record.
std::string type_signature(const Variable& variable);

// Whether `format` is a printf format with exactly one e, f or g conversion (flags, width and
// precision allowed; "%%" for a percent sign); else explains in `error`.
bool check_real_format(const std::string& format, std::string& error);

// `text` cut to a length fit for a message.
std::string shortened(std::string_view text);

}  // namespace harrow::sim

#endif
