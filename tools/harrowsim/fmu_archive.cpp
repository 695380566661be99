/*
 * Unpacks an FMU zip with libzip into a folder made by TemporaryFolder and refuses entries that
 * are unsafe or too large. unpack_archive opens the archive and caps the number of entries. For
 * each entry it checks the name, the link bit and the encryption, and makes folders for names
 * ending in /. It adds each file's declared size to a running total capped at 2 GiB and passes the
 * file to extract. extract creates each file exclusively and compares the bytes read with the size
 * the archive declares.
 */
#include "fmu_archive.h"

#include "failure.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace harrow::sim {

namespace fs = std::filesystem;

namespace {

// Far more than the binaries and resources of any FMU harrowSim runs.
constexpr zip_uint64_t kMostUnpackedBytes = zip_uint64_t{2} << 30;
// Checked before the loop, so a huge entry count fails before anything is unpacked.
constexpr zip_int64_t kMostEntries = 100'000;

// zip_discard closes the archive without writing anything back to it.
struct ArchiveCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
  void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;
using Entry = std::unique_ptr<zip_file_t, EntryCloser>;

// Why `name` is no safe entry name, or nothing when it is one.
const char* unsafe_name(std::string_view name) {
  if (name.empty())
    return "an entry without a name";
  if (name.front() == '/')
    return "a name that starts with /";
  if (name.find('\\') != std::string_view::npos)
    return "a name with a backslash";
  // Refuses names such as C:foo.
  if (name.size() >= 2 && name[1] == ':')
    return "a name with a drive letter";
  // Splits on / and includes the empty piece after a trailing slash. For example, a/../b gives a,
  // .. and b and is refused, while a..b passes.
  std::size_t start = 0;
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('/', start), name.size());
    if (name.substr(start, end - start) == "..")
      return "a name with a .. component";
    start = end + 1;
  }
  return nullptr;
}

bool is_link(zip_t* archive, zip_uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0)
    return false;
  // The Unix mode sits in the high 16 bits of the external attributes. An entry made on another
  // system, or one whose attributes cannot be read, is not treated as a link.
  return system == ZIP_OPSYS_UNIX && S_ISLNK(static_cast<mode_t>(attributes >> 16));
}

void extract(zip_t* archive, zip_uint64_t index, const zip_stat_t& stat, const fs::path& target,
             const std::string& where) {
  std::error_code ec;
  fs::create_directories(target.parent_path(), ec);
  if (ec)
    throw Failure{"cannot unpack " + where + ": " + ec.message()};
  // O_EXCL makes a repeated name fail with EEXIST, and O_NOFOLLOW refuses a link already standing
  // at the target.
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST)
      throw Failure{where + " appears twice in the archive"};
    throw Failure{"cannot unpack " + where + ": " + reason_of(errno)};
  }
  const Entry entry(zip_fopen_index(archive, index, 0));
  zip_uint64_t total = 0;
  bool written = entry != nullptr;
  char buffer[1 << 16];
  while (written) {
    const zip_int64_t got = zip_fread(entry.get(), buffer, sizeof buffer);
    if (got <= 0) {
      // Zero from zip_fread means the end of the entry; a negative count is a read error.
      written = got == 0;
      break;
    }
    total += static_cast<zip_uint64_t>(got);
    written = write(fd, buffer, static_cast<std::size_t>(got)) == got;
  }
  const std::string reason = entry == nullptr ? zip_strerror(archive) : zip_file_strerror(entry.get());
  close(fd);
  // An entry shorter than its declared size counts as damaged even when every read succeeded.
  if (!written || total != stat.size)
    throw Failure{where + " cannot be read from the archive (" + reason + "): the archive is damaged"};
}

}  // namespace

TemporaryFolder::TemporaryFolder() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/harrowsim-fmu-XXXXXX";
  // mkdtemp replaces the XXXXXX and creates the folder with mode 0700.
  if (mkdtemp(pattern.data()) == nullptr)
    throw Failure{"cannot make a temporary folder to unpack the FMU in: " + reason_of(errno)};
  path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ec;
  // The error code swallows failures, since a destructor must not throw.
  fs::remove_all(path_, ec);
}

void unpack_archive(const std::string& file, const fs::path& folder) {
  int code = 0;
  const Archive archive(zip_open(file.c_str(), ZIP_RDONLY, &code));
  if (!archive) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const std::string reason = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw Failure{file + " is not a readable zip archive, which an FMU is (" + reason + ")"};
  }
  const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  if (count > kMostEntries)
    throw Failure{file + " holds " + std::to_string(count) + " entries, more than any FMU"};
  zip_uint64_t unpacked = 0;
  for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
    zip_stat_t stat;
    if (zip_stat_index(archive.get(), i, 0, &stat) != 0 || (stat.valid & ZIP_STAT_NAME) == 0)
      throw Failure{file + ": entry " + std::to_string(i + 1) + " cannot be read: the archive is damaged"};
    const std::string name = stat.name;
    const std::string where = file + ": entry \"" + name + "\"";
    if (const char* why = unsafe_name(name))
      throw Failure{where + " is refused: " + why + " could land outside the folder it is unpacked in"};
    if (is_link(archive.get(), i))
      throw Failure{where + " is refused: it is a link"};
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
      throw Failure{where + " is encrypted"};
    // name cannot be empty here, because unsafe_name refused empty names.
    if (name.back() == '/') {
      std::error_code ec;
      fs::create_directories(folder / name, ec);
      if (ec)
        throw Failure{"cannot unpack " + where + ": " + ec.message()};
      continue;
    }
    // The declared size is counted before anything is written. extract then requires the entry to
    // hold exactly that many bytes, so a false size cannot get past the cap.
    unpacked += stat.size;
    if (unpacked > kMostUnpackedBytes)
      throw Failure{file + " unpacks to more than " + std::to_string(kMostUnpackedBytes >> 30) +
                    " GiB, more than any FMU"};
    extract(archive.get(), i, stat, folder / name, where);
  }
}

}  // namespace harrow::sim
