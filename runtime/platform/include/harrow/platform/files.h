#ifndef HARROW_PLATFORM_FILES_H
#define HARROW_PLATFORM_FILES_H

// File services of the runtime: the path of a module file, and whole-file replacement through a
// temporary file beside the target and a rename.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace harrow::platform {

// Absolute path of the module holding `address` (dladdr + realpath), or of the running program
// (/proc/self/exe) when `address` is null. Empty when it cannot be found.
std::string module_path(const void* address);

// Whole contents of a file; nullopt when it cannot be read.
std::optional<std::string> read_file(const std::string& path);

// A destination for bytes written in pieces; every write is checked.
class FileSink {
 public:
  virtual ~FileSink() = default;
  virtual bool write(const void* data, std::size_t size) = 0;
};

// Writes a new file through `produce` into a temporary file beside `path` (unnamed until it is
// whole, where the file system allows it, so that a killed process leaves nothing behind), then
// renames it over `path`. When anything fails (a write, the file-size limit, the flush, the
// close, the rename) the temporary file is removed, `path` is left as it was, and false is
// returned; the file-size limit's signal does not end the process. Never removes a file it did
// not make.
template <class Producer>
bool replace_file(const std::string& path, Producer&& produce);

bool replace_file_with(const std::string& path, bool (*produce)(FileSink&, const void*), const void* user);

template <class Producer>
bool replace_file(const std::string& path, Producer&& produce) {
  using P = std::remove_reference_t<Producer>;
  return replace_file_with(
      path, [](FileSink& sink, const void* user) { return (*static_cast<const P*>(user))(sink); }, &produce);
}

}  // namespace harrow::platform

#endif
