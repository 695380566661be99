#ifndef HARROW_TOOLS_HARROWSIM_FILES_H
#define HARROW_TOOLS_HARROWSIM_FILES_H

// Files harrowSim reads and writes, with every failure put in words.

#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>

namespace harrow::sim {

// Opens `path` or throws Failure saying why it cannot be read (a folder opens but cannot be read).
void open_for_reading(std::ifstream& file, const std::string& path, std::ios::openmode mode);

// Which file a path names: a file replaced by rename has another identity, even at the same
// path and with the same size and time.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file at `path`; nothing when there is none.
std::optional<FileIdentity> identity_of(const std::string& path);

// A file written under another name and renamed into place only when whole, so that a failed
// run never leaves half a file at the path, nor loses the earlier one. The temporary file is
// made at once, so that a path that cannot be written stops a run before it starts; it is
// removed when the writer is destroyed before commit().
class FileReplacement {
 public:
  explicit FileReplacement(const std::string& path);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void commit(const std::string& content);

 private:
  std::string path_;
  std::string temporary_;
  std::ofstream file_;
};

}  // namespace harrow::sim

#endif
