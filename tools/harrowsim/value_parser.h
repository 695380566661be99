#ifndef HARROW_TOOLS_HARROWSIM_VALUE_PARSER_H
#define HARROW_TOOLS_HARROWSIM_VALUE_PARSER_H

// The one set of rules by which harrowSim reads a value someone wrote: --set, a cell of
// --inputs, a panel field, --step, and an FMU description's start values alike, whatever the
// model's kind. Blanks (spaces, tabs) around the text are allowed; the rest must be exactly one
// value, in the forms harrowSim prints:
//
//   boolean  true, false, 1 or 0
//   integer  decimal digits with an optional sign, in the type's range; a leading 0 is a
//            decimal digit (no octal), and there is no 0x or 0b prefix
//   real     a decimal number with an optional sign, fraction and exponent, or nan, inf or
//            infinity in any case with an optional sign; no hexadecimal form. A number beyond
//            the type's range is refused rather than taken as infinity, and so is one too small
//            to tell from zero (a subnormal number is a value).
//
// Nothing when the text is not one value of the type.

#include <cstdint>
#include <optional>
#include <string_view>

namespace harrow::sim {

std::optional<bool> parse_boolean(std::string_view text);
std::optional<std::int32_t> parse_integer(std::string_view text);
std::optional<double> parse_real(std::string_view text);
// A real stored in 32 bits: the range and the rounding are a float's.
std::optional<float> parse_float(std::string_view text);

// `text` without blanks (spaces, tabs) at either end.
std::string_view trimmed(std::string_view text);

}  // namespace harrow::sim

#endif
