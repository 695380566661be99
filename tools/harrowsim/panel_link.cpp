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

Family familyOf(const PanelField& field) {
  switch (field.type) {
    case PanelFieldType::byte:
      return Family::boolean;
    case PanelFieldType::int32:
      return Family::integer;
    case PanelFieldType::float32:
      return Family::real;
  }
  return Family::none;
}

bool parsePanelValue(const PanelField& field, std::string_view text, unsigned char* into) {
  text = trimmed(text);
  switch (field.type) {
    case PanelFieldType::byte:
      if (text == "true" || text == "1" || text == "false" || text == "0") {
        *into = text == "true" || text == "1" ? 1 : 0;
        return true;
      }
      return false;
    case PanelFieldType::int32: {
      std::int64_t value = 0;
      const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
      if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < INT32_MIN ||
          value > INT32_MAX)
        return false;
      const std::int32_t i = static_cast<std::int32_t>(value);
      std::memcpy(into, &i, 4);
      return true;
    }
    case PanelFieldType::float32: {
      const std::string copy(text);
      char* end = nullptr;
      errno = 0;
      const double value = std::strtod(copy.c_str(), &end);
      if (copy.empty() || end != copy.c_str() + copy.size() || copy.find_first_of("xX") != std::string::npos)
        return false;
      const float f = static_cast<float>(value);
      std::memcpy(into, &f, 4);
      return true;
    }
  }
  return false;
}

PanelLink::PanelLink(const std::string& path, const std::string& snapshot, bool window, double stepSeconds,
                     std::ostream& err)
    : panel_(isFmuName(path) ? std::unique_ptr<Panel>(
                                   std::make_unique<FmuPanel>(path, snapshot, window, stepSeconds, err))
                             : std::make_unique<PluginPanel>(path, snapshot)) {}

std::string PanelLink::format(const PanelField& field, const std::string& realFormat) const {
  const unsigned char* value = at(field);
  switch (field.type) {
    case PanelFieldType::byte:
      return std::to_string(static_cast<unsigned>(*value));
    case PanelFieldType::int32: {
      std::int32_t i;
      std::memcpy(&i, value, 4);
      return std::to_string(i);
    }
    case PanelFieldType::float32: {
      float f;
      std::memcpy(&f, value, 4);
      char buffer[512];
      std::snprintf(buffer, sizeof buffer, realFormat.empty() ? "%.9g" : realFormat.c_str(),
                    static_cast<double>(f));
      return buffer;
    }
  }
  return "?";
}

void PanelLink::store(const PanelField& field, const unsigned char* value) {
  std::memcpy(at(field), value, field.type == PanelFieldType::byte ? 1 : 4);
}

Transfer readPanelField(const unsigned char* record, const PanelField& field) {
  const unsigned char* value = record + field.offset;
  Transfer t;
  switch (field.type) {
    case PanelFieldType::byte:
      t.boolean = *value != 0 ? 1 : 0;
      break;
    case PanelFieldType::int32:
      std::memcpy(&t.integer, value, 4);
      break;
    case PanelFieldType::float32: {
      float f;
      std::memcpy(&f, value, 4);
      t.real = f;
      break;
    }
  }
  return t;
}

void writePanelField(unsigned char* record, const PanelField& field, const Transfer& value) {
  unsigned char* target = record + field.offset;
  switch (field.type) {
    case PanelFieldType::byte:
      *target = value.boolean;
      break;
    case PanelFieldType::int32:
      std::memcpy(target, &value.integer, 4);
      break;
    case PanelFieldType::float32: {
      const float f = static_cast<float>(value.real);
      std::memcpy(target, &f, 4);
      break;
    }
  }
}

}  // namespace harrow::sim
