/*
 * Reads and writes the panel's fields in a byte record laid out as ControlPanelIo, each field
 * located by its offset and type from kPanelFields. The record is converted to connection values
 * (Transfer), to text for printing, and from text by harrowSim's value rules. It also resolves the
 * web-serving choice, where command-line values come before the environment's.
 */
#include "panel.h"

#include "harrow/environment.h"
#include "value_parser.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace harrow::sim {

const PanelField* find_panel_field(const std::string& name) {
  for (const PanelField& f : kPanelFields) {
    if (name == f.name)
      return &f;
  }
  return nullptr;
}

const char* panel_type_name(PanelFieldType type) {
  switch (type) {
    case PanelFieldType::kByte:
      return "byte";
    case PanelFieldType::kInt32:
      return "32-bit integer";
    case PanelFieldType::kFloat32:
      return "float";
  }
  // Reached only by a value outside the enumerators; family_of below does the same.
  return "?";
}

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

Transfer read_panel_field(const unsigned char* record, const PanelField& field) {
  // Fields are copied with memcpy rather than read through typed pointers, since the record is raw
  // bytes. The 4-byte copies match the int32 and float fields.
  const unsigned char* value = record + field.offset;
  Transfer t;
  switch (field.type) {
    case PanelFieldType::kByte:
      // Any non-zero byte reads as boolean 1.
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
    // The byte receives Transfer's boolean as it is, with no reduction to 0 or 1.
    case PanelFieldType::kByte:
      *target = value.boolean;
      break;
    case PanelFieldType::kInt32:
      std::memcpy(target, &value.integer, 4);
      break;
    case PanelFieldType::kFloat32: {
      // The double is narrowed to float, so 0.1 is stored as the nearest float, about 0.100000001.
      const float f = static_cast<float>(value.real);
      std::memcpy(target, &f, 4);
      break;
    }
  }
}

std::string format_panel_field(const unsigned char* record, const PanelField& field,
                               const std::string& real_format) {
  const unsigned char* value = record + field.offset;
  switch (field.type) {
    case PanelFieldType::kByte:
      // A byte prints as a number, e.g. "1", not as true.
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
      // %.9g gives enough significant digits for any float to read back unchanged.
      std::snprintf(buffer, sizeof buffer, real_format.empty() ? "%.9g" : real_format.c_str(),
                    static_cast<double>(f));
      return buffer;
    }
  }
  return "?";
}

// Each branch writes only after its parse succeeds, so a refused text leaves the field as it was.
bool parse_panel_field(unsigned char* record, const PanelField& field, std::string_view text) {
  unsigned char* target = record + field.offset;
  switch (field.type) {
    case PanelFieldType::kByte:
      if (const auto b = parse_boolean(text)) {
        *target = *b ? 1 : 0;
        return true;
      }
      return false;
    case PanelFieldType::kInt32:
      if (const auto i = parse_integer(text)) {
        std::memcpy(target, &*i, 4);
        return true;
      }
      return false;
    case PanelFieldType::kFloat32:
      if (const auto f = parse_float(text)) {
        std::memcpy(target, &*f, 4);
        return true;
      }
      return false;
  }
  return false;
}

PanelServing PanelServing::in_effect() const {
  // View-only holds when either the option or the environment flag asks for it. A command-line
  // address takes precedence, and HARROW_SERVE is read only when none was given.
  PanelServing effect{address, view_only || harrow::environment_flag("HARROW_SERVE_VIEW_ONLY")};
  if (effect.address.empty()) {
    if (const char* from_environment = std::getenv("HARROW_SERVE"); from_environment != nullptr)
      effect.address = from_environment;
  }
  return effect;
}

}  // namespace harrow::sim
