#ifndef HARROW_RUNTIME_PREFERENCES_H
#define HARROW_RUNTIME_PREFERENCES_H

// The preferences file: an INI text of "[Section]" headers and "key=value" lines. Changing a
// value keeps every other section, key, comment and line; names match without regard to case.
// Lines written here end in CRLF; lines read may end in LF or CRLF.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace harrow::runtime {

std::optional<std::string> ini_get(std::string_view text, std::string_view section, std::string_view key);
std::string ini_set(std::string_view text, std::string_view section, std::string_view key,
                    std::string_view value);

// The stored value, or `fallback` when the file, section or key is missing.
std::string read_preference(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view fallback);
// Sets the keys of one section in one rewrite of the file (through a temporary file and a
// rename, so a failed write leaves the old file whole). False when nothing was written.
bool write_preferences(const std::string& path, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace harrow::runtime

#endif
