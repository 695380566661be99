#include "panel_link.h"

#include "failure.h"
#include "value_text.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace harrow::sim {

namespace fs = std::filesystem;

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

PanelLink::PanelLink(const std::string& path, const std::string& snapshot) : snapshot_(snapshot) {
  if (!snapshot_.empty()) {
    // Read by the panel when it is loaded; an absolute path, whatever the panel's folder.
    std::error_code ec;
    const fs::path absolute = fs::absolute(snapshot_, ec);
    setenv("HARROW_SNAPSHOT", (ec ? fs::path(snapshot_) : absolute).c_str(), 1);
    // An earlier picture stays until the panel replaces it whole: the panel writes a new
    // file and renames it over the old one, so the file at the path changes identity.
    snapshotBefore_ = identityOf(snapshot_);
  }
  std::string error;
  library_ = PanelLibrary::open(path, error);
  if (!library_)
    throw Failure{error};
  if (!library_->init())
    throw Failure{"the panel window could not be opened (" + path + ")"};
}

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

Transfer PanelLink::read(const PanelField& field) const {
  const unsigned char* value = at(field);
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

void PanelLink::write(const PanelField& field, const Transfer& value) {
  unsigned char* target = at(field);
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

// The display plug-in's exports do not report the snapshot, so its sign is the file: another
// file at the path than before the run (the panel renames a whole new file into place, so a
// half-written picture never takes the path, and an unchanged identity means no new picture).
void PanelLink::close(std::ostream& err) {
  // Unloading stops the panel's drawing thread and writes its snapshot.
  const bool unloaded = PanelLibrary::unload(std::move(library_));
  if (snapshot_.empty())
    return;
  if (!unloaded) {
    err << "harrowSim: the panel writes the snapshot of its last frame to " << snapshot_
        << " as harrowSim ends\n";
    return;
  }
  const auto after = identityOf(snapshot_);
  if (!after || after == snapshotBefore_) {
    throw Failure{"the panel could not write the snapshot of its last frame to " + snapshot_ +
                  (snapshotBefore_ ? " (the earlier file there is kept)" : "")};
  }
  err << "harrowSim: snapshot of the last frame: " << snapshot_ << '\n';
}

}  // namespace harrow::sim
