#include "value_parser.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace harrow::sim {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool same_letters(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size())
    return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
    if (c != lower[i])
      return false;
  }
  return true;
}

// The sign (+ or -) at the front of `text`, which is taken off; false when there is none or a +.
bool take_sign(std::string_view& text) {
  if (text.empty() || (text.front() != '+' && text.front() != '-'))
    return false;
  const bool negative = text.front() == '-';
  text.remove_prefix(1);
  return negative;
}

template <class T>
std::optional<T> parse_floating(std::string_view text) {
  text = trimmed(text);
  const bool negative = take_sign(text);
  if (text.empty())
    return std::nullopt;
  if (is_letter(text.front())) {
    // from_chars would also take "nan(...)", which harrowSim never prints.
    T value;
    if (same_letters(text, "nan"))
      value = std::numeric_limits<T>::quiet_NaN();
    else if (same_letters(text, "inf") || same_letters(text, "infinity"))
      value = std::numeric_limits<T>::infinity();
    else
      return std::nullopt;
    return negative ? std::copysign(value, T(-1)) : value;
  }
  if (!is_digit(text.front()) && text.front() != '.')
    return std::nullopt;  // a second sign
  // Decimal only (chars_format::general has no hexadecimal form); out of range is both an
  // overflow and an underflow to zero.
  T value;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    return std::nullopt;
  return negative ? -value : value;
}

}  // namespace

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<bool> parse_boolean(std::string_view text) {
  text = trimmed(text);
  if (text == "true" || text == "1")
    return true;
  if (text == "false" || text == "0")
    return false;
  return std::nullopt;
}

std::optional<std::int32_t> parse_integer(std::string_view text) {
  text = trimmed(text);
  const bool negative = take_sign(text);
  if (text.empty() || !is_digit(text.front()))
    return std::nullopt;
  // The magnitude in 64 bits, so that -2147483648 is reached from its digits.
  std::int64_t magnitude = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), magnitude, 10);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size())
    return std::nullopt;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::optional<double> parse_real(std::string_view text) { return parse_floating<double>(text); }

std::optional<float> parse_float(std::string_view text) { return parse_floating<float>(text); }

}  // namespace harrow::sim
