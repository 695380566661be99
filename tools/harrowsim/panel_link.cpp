/*
 * Translates between the bytes of a panel's control_panel record and the simulator's two value
 * forms: text for parsing and printing, and Transfer values for connections. Each field has a type
 * and an offset. A byte field takes one byte, and an int32 or float32 field takes four, copied
 * with memcpy so the record needs no alignment. PanelLink chooses the panel FMU or the display
 * plug-in by the path's name, and reads and writes fields at record() plus the field's offset.
 */
#include "panel_link.h"

#include "failure.h"
#include "fmu_panel.h"
#include "lookup.h"
#include "plugin_panel.h"
#include "value_text.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harrow::sim {

// Byte fields cross as booleans, int32 fields as integers and float32 fields as reals; kNone comes
// only from a type outside these three.
Family family_of(const PanelField& field) {
  switch (field.type) {
    case PanelFieldType::kByte:
      return Family::kBoolean;
    case PanelFieldType::kInt32:
      return Family::kInteger;
    case PanelFieldType::kFloat32:
      return Family::kReal;
  }
  return Family::kNone;
}

bool parse_panel_value(const PanelField& field, std::string_view text, unsigned char* into) {
  // Surrounding space is ignored, but the words are case-sensitive, so TRUE is not a boolean.
  text = trimmed(text);
  switch (field.type) {
    case PanelFieldType::kByte:
      if (text == "true" || text == "1" || text == "false" || text == "0") {
        *into = text == "true" || text == "1" ? 1 : 0;
        return true;
      }
      return false;
    case PanelFieldType::kInt32: {
      std::int64_t value = 0;
      // Parsed into 64 bits so that an out-of-range number is caught by the bounds below:
      // 2147483648 fits in int64 and is then rejected. Trailing characters, a leading plus sign
      // and an empty text fail as well.
      const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < INT32_MIN ||
          value > INT32_MAX)
        return false;
      const std::int32_t i = static_cast<std::int32_t>(value);
      std::memcpy(into, &i, 4);
      return true;
    }
    case PanelFieldType::kFloat32: {
      // strtod needs a terminated string, so the view is copied.
      const std::string copy(text);
      char* end = nullptr;
      errno = 0;
      const double value = std::strtod(copy.c_str(), &end);
      // The whole text must be consumed. Any x or X rejects hexadecimal forms such as 0x1p3, which
      // strtod would otherwise accept.
      if (copy.empty() || end != copy.c_str() + copy.size() || copy.find_first_of("xX") != std::string::npos)
        return false;
      const float f = static_cast<float>(value);
      std::memcpy(into, &f, 4);
      return true;
    }
  }
  return false;
}

PanelLink::PanelLink(const std::string& path, const std::string& snapshot, bool window, double step_seconds,
                     std::ostream& err)
    : panel_(is_fmu_name(path) ? std::unique_ptr<Panel>(
                                     std::make_unique<FmuPanel>(path, snapshot, window, step_seconds, err))
                               : std::make_unique<PluginPanel>(path, snapshot)) {}

std::string PanelLink::format(const PanelField& field, const std::string& real_format) const {
  const unsigned char* value = at(field);
  switch (field.type) {
    case PanelFieldType::kByte:
      // The raw byte is printed, so a byte holding 2 shows as 2 rather than as true.
      return std::to_string(static_cast<unsigned>(*value));
    case PanelFieldType::kInt32: {
      std::int32_t i;
      std::memcpy(&i, value, 4);
      return std::to_string(i);
    }
    case PanelFieldType::kFloat32: {
      float f;
      std::memcpy(&f, value, 4);
      char buffer[512];
      // Nine significant digits by default, which is enough for any float to read back as itself.
      std::snprintf(buffer, sizeof buffer, real_format.empty() ? "%.9g" : real_format.c_str(),
                    static_cast<double>(f));
      return buffer;
    }
  }
  return "?";
}

void PanelLink::store(const PanelField& field, const unsigned char* value) {
  // Copies one byte for a byte field and four for the others, so value must hold that many bytes.
  std::memcpy(at(field), value, field.type == PanelFieldType::kByte ? 1 : 4);
}

Transfer read_panel_field(const unsigned char* record, const PanelField& field) {
  const unsigned char* value = record + field.offset;
  Transfer t;
  switch (field.type) {
    case PanelFieldType::kByte:
      // Any non-zero byte crosses as 1.
      t.boolean = *value != 0 ? 1 : 0;
      break;
    case PanelFieldType::kInt32:
      std::memcpy(&t.integer, value, 4);
      break;
    case PanelFieldType::kFloat32: {
      float f;
      std::memcpy(&f, value, 4);
      t.real = f;
      break;
    }
  }
  return t;
}

void write_panel_field(unsigned char* record, const PanelField& field, const Transfer& value) {
  unsigned char* target = record + field.offset;
  switch (field.type) {
    case PanelFieldType::kByte:
      *target = value.boolean;
      break;
    case PanelFieldType::kInt32:
      std::memcpy(target, &value.integer, 4);
      break;
    case PanelFieldType::kFloat32: {
      // The double is narrowed to the record's four-byte float.
      const float f = static_cast<float>(value.real);
      std::memcpy(target, &f, 4);
      break;
    }
  }
}

}  // namespace harrow::sim
