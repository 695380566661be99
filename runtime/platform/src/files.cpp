// Module paths and whole-file replacement.

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>

#include "harrow/platform/files.h"

namespace harrow::platform {
namespace {

class FdSink final : public FileSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  bool write(const void* data, std::size_t size) override {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
      const ssize_t n = ::write(fd_, bytes, size);
      if (n < 0 && errno == EINTR) {
        continue;
      }
      if (n <= 0) {
        return false;
      }
      bytes += n;
      size -= static_cast<std::size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
};

}  // namespace

std::string module_path(const void* address) {
  if (address == nullptr) {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) {
      return {};
    }
    path.resize(static_cast<std::size_t>(n));
    return path;
  }
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr || info.dli_fname[0] == '\0') {
    return {};
  }
  std::unique_ptr<char, decltype(&::free)> resolved(realpath(info.dli_fname, nullptr), &::free);
  return resolved != nullptr ? std::string(resolved.get()) : std::string(info.dli_fname);
}

std::optional<std::string> read_file(const std::string& path) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (file == nullptr) {
    return std::nullopt;
  }
  std::string contents;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    contents.append(buffer, n);
  }
  if (std::ferror(file.get()) != 0) {
    return std::nullopt;
  }
  return contents;
}

bool replace_file_with(const std::string& path, bool (*produce)(FileSink&, const void*), const void* user) {
  if (path.empty() || produce == nullptr) {
    return false;
  }
  std::string temporary = path + ".XXXXXX";
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  FdSink sink(fd);
  bool ok = produce(sink, user);
  ok = (fsync(fd) == 0) && ok;
  ok = (close(fd) == 0) && ok;
  // mkostemp makes the file 0600; a preferences file or a picture is an ordinary user file.
  if (ok) {
    const mode_t mask = umask(0);
    umask(mask);
    chmod(temporary.c_str(), 0666 & ~mask);
  }
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) {
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace harrow::platform
