/*
 * Reads and rewrites INI-style text. split_lines keeps each line's own ending, so ini_set copies
 * the lines it does not touch exactly as they were. section_of and entry_of recognise header and
 * key=value lines, and names compare without regard to ASCII case. read_preference and
 * write_preferences apply these to a whole file; when the file cannot be read, they fall back to
 * the given value or to empty text. preferences_location chooses the folder the file goes in.
 */
#include "preferences.h"

#include <cctype>

#include "harrow/platform/files.h"

namespace harrow::runtime {
namespace {

struct Line {
  std::string_view body;  // without the line end
  std::string_view end;   // "\r\n", "\n" or "" for the last line
};

// "a\r\nb" gives {"a","\r\n"} and {"b",""}. Text ending in "\n" gives no empty last line, and
// empty text gives no lines.
std::vector<Line> split_lines(std::string_view text) {
  std::vector<Line> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) {
      lines.push_back({text.substr(pos), {}});
      break;
    }
    std::size_t body_end = nl;
    // A '\r' just before the '\n' moves into the ending, so bodies compare without it.
    if (body_end > pos && text[body_end - 1] == '\r') {
      --body_end;
    }
    lines.push_back({text.substr(pos, body_end - pos), text.substr(body_end, nl + 1 - body_end)});
    pos = nl + 1;
  }
  return lines;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())) != 0) {
    s.remove_prefix(1);
  }
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())) != 0) {
    s.remove_suffix(1);
  }
  return s;
}

// Compares byte by byte with tolower, so "Window" matches "WINDOW".
bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// The section name of a "[name]" line, or nullopt for any other line.
std::optional<std::string_view> section_of(std::string_view line) {
  line = trim(line);
  if (line.size() >= 2 && line.front() == '[') {
    const std::size_t close = line.find(']');
    if (close != std::string_view::npos) {
      // Anything after the first ']' is ignored, so "[Window] x" names Window. A '[' with no ']'
      // is an ordinary line.
      return trim(line.substr(1, close - 1));
    }
  }
  return std::nullopt;
}

// Key and value of a "key=value" line (not a comment).
std::optional<std::pair<std::string_view, std::string_view>> entry_of(std::string_view line) {
  const std::string_view t = trim(line);
  if (t.empty() || t.front() == ';' || t.front() == '#') {
    return std::nullopt;
  }
  // Only the first '=' splits the line, so the value may itself hold '='. " Position = 1,2 " gives
  // ("Position", "1,2").
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) {
    return std::nullopt;
  }
  return std::pair{trim(line.substr(0, eq)), trim(line.substr(eq + 1))};
}

}  // namespace

// Lines before any header belong to no section. A section name that appears twice is searched both
// times, and the first matching key wins.
std::optional<std::string> ini_get(std::string_view text, std::string_view section, std::string_view key) {
  bool inside = false;
  for (const Line& line : split_lines(text)) {
    if (auto name = section_of(line.body)) {
      inside = same_name(*name, section);
      continue;
    }
    if (inside) {
      if (auto entry = entry_of(line.body); entry && same_name(entry->first, key)) {
        return std::string(entry->second);
      }
    }
  }
  return std::nullopt;
}

std::string ini_set(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value) {
  const std::vector<Line> lines = split_lines(text);
  std::string out;
  out.reserve(text.size() + key.size() + value.size() + section.size() + 8);
  const std::string new_entry = std::string(key) + "=" + std::string(value);
  bool inside = false;
  bool section_seen = false;
  bool done = false;
  // This is kept just after the header or the last non-blank line of the section, so blank lines
  // between sections stay below an added key.
  std::size_t last_entry_end = std::string::npos;  // where to add the key in our section
  for (const Line& line : lines) {
    if (auto name = section_of(line.body)) {
      if (inside && !done) {
        // The key was not in our section: add it after the section's last line.
        out.insert(last_entry_end, new_entry + "\r\n");
        done = true;
      }
      // Only the first section with this name is edited; later ones with the same name are copied
      // unchanged.
      inside = same_name(*name, section) && !section_seen;
      section_seen = section_seen || inside;
      out.append(line.body);
      // A header on the last line gains "\r\n" so that an added entry starts on a line of its own.
      out.append(line.end.empty() ? std::string_view("\r\n") : line.end);
      if (inside) {
        last_entry_end = out.size();
      }
      continue;
    }
    if (inside && !done) {
      if (auto entry = entry_of(line.body); entry && same_name(entry->first, key)) {
        out.append(new_entry);
        out.append(line.end.empty() ? std::string_view("\r\n") : line.end);
        done = true;
        last_entry_end = out.size();
        continue;
      }
    }
    out.append(line.body);
    out.append(line.end.empty() && !line.body.empty() ? std::string_view("\r\n") : line.end);
    // Blank lines do not move the insertion point. "[W]\r\nA=1\r\n\r\n[X]" with key B becomes
    // "[W]\r\nA=1\r\nB=v\r\n\r\n[X]".
    if (inside && !trim(line.body).empty()) {
      last_entry_end = out.size();
    }
  }
  // The key was missing. If the section was the last one in the text, the key is added inside it;
  // otherwise a new section is added at the end.
  if (!done) {
    if (inside) {
      out.insert(last_entry_end, new_entry + "\r\n");
    } else {
      out.append("[");
      out.append(section);
      out.append("]\r\n");
      out.append(new_entry);
      out.append("\r\n");
    }
  }
  return out;
}

// Beside the program when its folder is writable. Otherwise the file goes under
// XDG_CONFIG_HOME/harrow if that is absolute, else under HOME/.config/harrow, else beside anyway.
// For example, an unwritable "/opt/a/p.ini", with XDG unset and HOME "/h", gives
// "/h/.config/harrow/p.ini".
std::string preferences_location(const std::string& beside, bool folder_writable, const char* xdg_config_home,
                                 const char* home) {
  if (folder_writable) {
    return beside;
  }
  const std::size_t slash = beside.rfind('/');
  const std::string name = slash == std::string::npos ? beside : beside.substr(slash + 1);
  if (xdg_config_home != nullptr && xdg_config_home[0] == '/') {
    return std::string(xdg_config_home) + "/harrow/" + name;
  }
  if (home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/harrow/" + name;
  }
  return beside;
}

// A key that is present but empty returns "", not the fallback.
std::string read_preference(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view fallback) {
  if (path.empty()) {
    return std::string(fallback);
  }
  const auto text = platform::read_file(path);
  if (!text) {
    return std::string(fallback);
  }
  auto value = ini_get(*text, section, key);
  return value ? *value : std::string(fallback);
}

// Each pair is applied in turn, so a later duplicate key wins. An empty key stops the write before
// the file is touched.
bool write_preferences(const std::string& path, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& values) {
  if (path.empty() || section.empty()) {
    return false;
  }
  std::string text = platform::read_file(path).value_or(std::string());
  for (const auto& [key, value] : values) {
    if (key.empty()) {
      return false;
    }
    text = ini_set(text, section, key, value);
  }
  return platform::replace_file(
      path, [&](platform::FileSink& sink) { return sink.write(text.data(), text.size()); });
}

}  // namespace harrow::runtime
