/*
 * Opens files for reading and replaces files for writing, turning every failure into a Failure
 * that carries the errno text. FileReplacement writes to the path plus ".tmp" plus the process id.
 * commit renames that file over the path, and the destructor removes it unless commit has cleared
 * temporary_.
 */
#include "files.h"

#include "failure.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace harrow::sim {

namespace fs = std::filesystem;

std::string reason_of(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

void open_for_reading(std::ifstream& file, const std::string& path, std::ios::openmode mode) {
  std::error_code ec;
  // Checked first because opening a folder as an ifstream can succeed; EISDIR supplies the
  // message.
  if (fs::is_directory(path, ec))
    throw Failure{"cannot read " + path + ": " + reason_of(EISDIR)};
  // errno is reset so that a failure which does not set it reads as "unknown error".
  errno = 0;
  file.open(path, mode);
  if (!file)
    throw Failure{"cannot read " + path + ": " + reason_of(errno)};
}

std::optional<FileIdentity> identity_of(const std::string& path) {
  struct stat s {};
  // A failed stat and anything but a regular file both give nothing.
  if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
    return std::nullopt;
  return FileIdentity{s.st_dev, s.st_ino};
}

FileReplacement::FileReplacement(const std::string& path) : path_(path) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw Failure{"cannot write " + path + ": " + reason_of(EISDIR)};
  temporary_ = path + ".tmp" + std::to_string(getpid());
  errno = 0;
  file_.open(temporary_, std::ios::binary | std::ios::trunc);
  if (!file_) {
    // Cleared so that the destructor removes no file that was never made.
    temporary_.clear();
    throw Failure{"cannot write " + path + ": " + reason_of(errno)};
  }
}

FileReplacement::~FileReplacement() {
  if (temporary_.empty())
    return;
  file_.close();
  std::error_code ec;
  fs::remove(temporary_, ec);
}

void FileReplacement::commit(const std::string& content) {
  errno = 0;
  file_ << content;
  file_.close();
  if (!file_)
    throw Failure{"cannot write " + path_ + ": " + reason_of(errno)};
  std::error_code ec;
  // The rename happens only after the close succeeded, so the path never holds a partial file.
  fs::rename(temporary_, path_, ec);
  if (ec)
    throw Failure{"cannot write " + path_ + ": " + ec.message()};
  // After the rename there is no temporary file left for the destructor to remove.
  temporary_.clear();
}

}  // namespace harrow::sim
