#ifndef HARROW_PLATFORM_FILES_H
#define HARROW_PLATFORM_FILES_H

// File services of the runtime: the path of a module file, and whole-file replacement through a
// temporary file beside the target and a rename.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace harrow::platform {

// Absolute path of the module holding `address` (dladdr + realpath), or of the running program
// (/proc/self/exe) when `address` is null. Empty when it cannot be found.
std::string module_path(const void* address);

// Whether this process may create and rename files in `folder` (false when it does not exist).
bool folder_is_writable(const std::string& folder);

// Creates `folder` and every missing folder above it, each readable by its owner only (they hold
// a user's own settings). True when the folder exists afterwards.
bool create_private_folders(const std::string& folder);

// Who writes files here, as far as leftover names tell: the boot (containers on one machine
// share it, other machines do not) and the pid namespace (where a pid names the same process).
struct WriterIdentity {
  std::string boot_id;              // /proc/sys/kernel/random/boot_id
  std::uint64_t pid_namespace = 0;  // inode of /proc/self/ns/pid
  bool operator==(const WriterIdentity&) const = default;
};

// This process's identity; nullopt when /proc does not tell.
std::optional<WriterIdentity> this_writer();

// The name a whole-file write gives its finished file before renaming it over `path`:
// "<path>.<boot id>.<pid namespace>.<pid>.<counter>". A writer killed before the rename leaves
// it; a later write beside it removes it only when it is provably such a leftover (this boot,
// this pid namespace, a pid that no longer runs).
std::string leftover_name(const std::string& path, const std::optional<WriterIdentity>& writer, long pid,
                          unsigned counter);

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
// returned; the file-size limit's signal does not end the process. Never removes a file that
// no writer of this machine and pid namespace made (see leftover_name).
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
