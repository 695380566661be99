#ifndef HARROW_TOOLS_HARROWSIM_FMU_ARCHIVE_H
#define HARROW_TOOLS_HARROWSIM_FMU_ARCHIVE_H

// An FMU archive unpacked into a private temporary folder, as an importer does before it reads
// the description and loads the binary.

#include <filesystem>
#include <string>

namespace harrow::sim {

// A folder of this process's own (mode 0700) under $TMPDIR (else /tmp), removed with all it
// holds when the object is destroyed.
class TemporaryFolder {
 public:
  TemporaryFolder();
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Unpacks the zip archive `archive` into `folder`. Throws Failure when it is no readable zip,
// holds an entry that could land outside the folder (a "..", a leading "/", a "\", a drive
// letter), a link, an encrypted or damaged entry, the same name twice, or more than any FMU
// needs (a zip bomb).
void unpack_archive(const std::string& archive, const std::filesystem::path& folder);

}  // namespace harrow::sim

#endif
