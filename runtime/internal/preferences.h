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

// Where a module's preferences are kept. Beside the module (`beside`, from preferences_path)
// when its folder can be written. Otherwise (an installed program or plug-in) a placement written
// there would be lost on every start, so the file goes to the user's configuration folder under
// the same name: $XDG_CONFIG_HOME/harrow/ (an absolute path only; a relative one is ignored, as
// the base-directory rule asks), else $HOME/.config/harrow/; beside the module when neither is
// known.
std::string preferences_location(const std::string& beside, bool folder_writable, const char* xdg_config_home,
                                 const char* home);

// The stored value, or `fallback` when the file, section or key is missing.
std::string read_preference(const std::string& path, std::string_view section, std::string_view key,
                            std::string_view fallback);
// Sets the keys of one section in one rewrite of the file (through a temporary file and a
// rename, so a failed write leaves the old file whole). False when nothing was written.
bool write_preferences(const std::string& path, std::string_view section,
                       const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace harrow::runtime

#endif
