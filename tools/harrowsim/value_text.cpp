/*
 * Turns a model variable's value into text and text back into its memory, following the table rows
 * that describe arrays. format and parse walk a Slot. A real with a --real-format goes through
 * snprintf, and predefined booleans, integers and reals are read by value_parser's rules. An array
 * slot is handled recursively as a parenthesised, comma-separated list of its elements, and
 * anything else through the type's own toText or fromText. parse_value parses into a copy of the
 * variable's bytes and copies back only on success. check_real_format vets a --real-format, and
 * shortened caps quoted values in messages.
 */
#include "value_text.h"

#include "value_types.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace harrow::sim {

namespace {

constexpr std::size_t kMessageValueLength = 60;

// One value in memory: its type, the table row that describes it (for the elements of an
// array) and its size.
struct Slot {
  const TypeUtils* type;
  const PmiEntry* entry;
  std::int32_t size;
};

// The elements of an array slot, as (slot, offset) pairs; empty for a scalar.
std::vector<std::pair<Slot, std::size_t>> elements_of(const Slot& slot) {
  std::vector<std::pair<Slot, std::size_t>> elements;
  // No sub-scope means a scalar, so the empty list sends callers to the type's own text functions.
  if (slot.entry == nullptr || slot.entry->subScope == nullptr || slot.entry->subScope->entries == nullptr)
    return elements;
  const PmiScope& s = *slot.entry->subScope;
  for (std::int32_t k = 0; k < s.count; ++k) {
    const PmiEntry& e = s.entries[k];
    if (e.kind != PMI_ARRAY_ELEMENT || e.size <= 0)
      continue;
    // An element row without an iterator, or with a count of 0 or less, stands for one element.
    // Example: location 0, size 8 and an iterator count of 3 give offsets 0, 8 and 16, which need
    // a slot of at least 24 bytes.
    const std::int32_t count = e.iterator != nullptr && e.iterator->count > 0 ? e.iterator->count : 1;
    for (std::int32_t i = 0; i < count; ++i) {
      const std::size_t offset = pmiLocationValue(e) + static_cast<std::size_t>(i) * e.size;
      // One element past the slot's size drops every element, so the value is handled as a whole.
      if (offset + static_cast<std::size_t>(e.size) > static_cast<std::size_t>(slot.size))
        return {};  // an element outside the array: treat the value as a whole
      elements.push_back({Slot{e.type, &e, e.size}, offset});
    }
  }
  return elements;
}

// Signature "R" is a real only at 8 bytes (double) or 4 bytes (float); other sizes fall through to
// the type utilities.
bool is_real(const Slot& slot, const std::string& signature) {
  return signature == "R" && (slot.size == 8 || slot.size == 4);
}

std::optional<std::string> format(const Slot& slot, const unsigned char* at, const std::string& real_format,
                                  int depth) {
  if (slot.type == nullptr || slot.type->toText == nullptr)
    return std::nullopt;
  const std::string signature = pmi::type_signature(slot.type);
  // With an empty real_format, reals fall through to toText. A float is widened to double because
  // the e, f and g conversions take a double.
  if (is_real(slot, signature) && !real_format.empty()) {
    double value;
    if (slot.size == 8) {
      std::memcpy(&value, at, 8);
    } else {
      float f;
      std::memcpy(&f, at, 4);
      value = f;
    }
    char buffer[512];
    // Text longer than the buffer is cut to 511 characters by snprintf.
    std::snprintf(buffer, sizeof buffer, real_format.c_str(), value);
    return std::string(buffer);
  }
  // Nesting deeper than 16 levels is not split into elements and goes to toText whole.
  if (depth < 16) {
    const auto elements = elements_of(slot);
    if (!elements.empty()) {
      std::string text = "(";
      for (std::size_t i = 0; i < elements.size(); ++i) {
        const auto piece = format(elements[i].first, at + elements[i].second, real_format, depth + 1);
        // One element that cannot be formatted makes the whole array unformattable.
        if (!piece)
          return std::nullopt;
        // Example: three elements 1, 2 and 3 give "(1, 2, 3)"; nested arrays nest their
        // parentheses.
        text += (i > 0 ? ", " : "") + *piece;
      }
      return text + ")";
    }
  }
  std::string text;
  slot.type->toText(at, pmi::append_text, &text);
  return text;
}

// Splits "(a, (b, c), d)" into "a", "(b, c)", "d"; nothing when the text is not parenthesised
// or its parentheses do not match.
std::optional<std::vector<std::string_view>> split_parenthesised(std::string_view text) {
  text = trimmed(text);
  if (text.size() < 2 || text.front() != '(' || text.back() != ')')
    return std::nullopt;
  text = text.substr(1, text.size() - 2);
  std::vector<std::string_view> parts;
  int depth = 0;
  std::size_t start = 0;
  // The loop runs one step past the end with a pretend comma, so the last part is pushed. Only
  // commas at depth 0 split, so "(a, (b, c), d)" gives three parts.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ',';
    if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (--depth < 0)
        return std::nullopt;
    } else if (c == ',' && depth == 0) {
      parts.push_back(trimmed(text.substr(start, i - start)));
      start = i + 1;
    }
  }
  if (depth != 0)
    return std::nullopt;
  // "()" gives no parts rather than one empty part.
  if (parts.size() == 1 && parts.front().empty())
    parts.clear();
  return parts;
}

template <class T>
bool store(const std::optional<T>& value, unsigned char* at) {
  if (value)
    std::memcpy(at, &*value, sizeof(T));
  return value.has_value();
}

bool parse(const Slot& slot, std::string_view text, unsigned char* at, int depth) {
  if (slot.type == nullptr || slot.size <= 0)
    return false;
  text = trimmed(text);
  // The predefined scalar types by harrowSim's own rules (value_parser.h); the types the model
  // defines (enumerations, characters) by its type utilities.
  const std::string signature = pmi::type_signature(slot.type);
  // A boolean is stored as one byte, 1 or 0.
  if (signature == "B" && slot.size == 1) {
    const auto value = parse_boolean(text);
    if (value)
      *at = *value ? 1 : 0;
    return value.has_value();
  }
  if (signature == "I" && slot.size == 4)
    return store(parse_integer(text), at);
  if (is_real(slot, signature))
    return slot.size == 8 ? store(parse_real(text), at) : store(parse_float(text), at);
  if (depth < 16) {
    const auto elements = elements_of(slot);
    if (!elements.empty()) {
      const auto parts = split_parenthesised(text);
      // The part count must equal the element count; "(1, 2)" for a three-element array is
      // refused.
      if (!parts || parts->size() != elements.size())
        return false;
      for (std::size_t i = 0; i < elements.size(); ++i) {
        if (!parse(elements[i].first, (*parts)[i], at + elements[i].second, depth + 1))
          return false;
      }
      return true;
    }
  }
  if (slot.type->fromText == nullptr)
    return false;
  // fromText takes a NUL-terminated string, so the view is copied.
  const std::string copy(text);
  const char* end = nullptr;
  // Parsing into scratch keeps a failed fromText from touching `at`.
  std::vector<unsigned char> scratch(at, at + slot.size);
  if (slot.type->fromText(copy.c_str(), scratch.data(), &end) == 0 || end == nullptr)
    return false;
  // After the value, only blanks may remain; "3 x" is refused.
  if (trimmed(std::string_view(end)) != "")
    return false;
  std::memcpy(at, scratch.data(), scratch.size());
  return true;
}

}  // namespace

// Example: a 100-character text keeps its first 57 characters, followed by "... (100 characters)".
std::string shortened(std::string_view text) {
  if (text.size() <= kMessageValueLength)
    return std::string(text);
  return std::string(text.substr(0, kMessageValueLength - 3)) + "... (" + std::to_string(text.size()) +
         " characters)";
}

std::optional<std::string> format_value(const Variable& variable, const std::string& real_format) {
  return format(Slot{variable.type, variable.entry, variable.size}, variable.address, real_format, 0);
}

// Writes straight into `into`, so an array whose later element fails may already have its earlier
// elements written. parse_value avoids this by passing a copy.
bool parse_value_into(const Variable& variable, std::string_view text, unsigned char* into,
                      std::string& error) {
  if (variable.type == nullptr || variable.size <= 0) {
    error = variable.path + " has no type to read a value with";
    return false;
  }
  if (parse(Slot{variable.type, variable.entry, variable.size}, text, into, 0))
    return true;
  const std::string signature = type_signature(variable);
  error = "\"" + shortened(trimmed(text)) + "\" is not a value of " + variable.path + " (type " +
          shortened(signature) + (signature == "B" ? ": true, false, 1 or 0" : "") + ")";
  return false;
}

bool parse_value(const Variable& variable, std::string_view text, std::string& error) {
  if (variable.size <= 0 || variable.address == nullptr) {
    error = variable.path + " has no type to read a value with";
    return false;
  }
  std::vector<unsigned char> scratch(variable.address, variable.address + variable.size);
  if (!parse_value_into(variable, text, scratch.data(), error))
    return false;
  std::memcpy(variable.address, scratch.data(), scratch.size());
  return true;
}

std::string type_signature(const Variable& variable) { return pmi::type_signature(variable.type); }

// For each %, skips %%, then reads flags, up to three width digits and an optional '.' with up to
// two precision digits. It then requires e, f, g, E, F or G, so "%12.6f" passes while "%d", "%lf"
// and "%1234f" are refused.
bool check_real_format(const std::string& format, std::string& error) {
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%')
      continue;
    if (++i < format.size() && format[i] == '%')
      continue;
    while (i < format.size() && std::strchr("-+ #0", format[i]) != nullptr)
      ++i;
    std::size_t digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++digits <= 3)
      ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      std::size_t precision = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9' && ++precision <= 2)
        ++i;
    }
    if (i >= format.size() || std::strchr("efgEFG", format[i]) == nullptr) {
      error = "--real-format \"" + shortened(format) +
              "\" is not a printf format with one e, f or g conversion (such as %.5g or %12.6f)";
      return false;
    }
    ++conversions;
  }
  // Zero conversions are refused as well as two, such as "%g %g".
  if (conversions != 1) {
    error = "--real-format \"" + shortened(format) + "\" has " + std::to_string(conversions) +
            " conversions: give exactly one e, f or g conversion (such as %.5g)";
    return false;
  }
  return true;
}

}  // namespace harrow::sim
