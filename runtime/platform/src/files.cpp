// Module paths and whole-file replacement.

#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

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

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    return ".";
  }
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Gives the finished unnamed file `fd` a fresh name beside `path`, returned in `name`.
bool name_unnamed_file(int fd, const std::string& path, std::string& name) {
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 64; ++attempt) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".%d.%u", static_cast<int>(getpid()), counter.fetch_add(1));
    name = path + suffix;
    if (linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// Whether `suffix` is ".<pid>.<n>" (decimal digits), the tail name_unnamed_file gives a
// name, and which pid.
bool parse_temporary_suffix(const char* suffix, long* pid) {
  const auto digits = [](const char* from) {
    const char* end = from;
    while (*end >= '0' && *end <= '9') {
      ++end;
    }
    return end;
  };
  if (suffix[0] != '.') {
    return false;
  }
  const char* pid_end = digits(suffix + 1);
  if (pid_end == suffix + 1 || pid_end - suffix > 10 || *pid_end != '.') {
    return false;
  }
  const char* counter_end = digits(pid_end + 1);
  if (counter_end == pid_end + 1 || *counter_end != '\0') {
    return false;
  }
  *pid = std::strtol(suffix + 1, nullptr, 10);
  return *pid > 0;
}

// A writer killed between naming its finished file and renaming it over `path` leaves that
// file behind; each write removes the ones of processes that no longer run, so that they do
// not pile up beside the file. A live writer's file is left alone: it is about to be renamed.
void remove_orphaned_temporaries(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::unique_ptr<DIR, decltype(&closedir)> folder(opendir(folder_of(path).c_str()), &closedir);
  if (folder == nullptr || base.empty()) {
    return;
  }
  while (const dirent* entry = readdir(folder.get())) {
    long pid = 0;
    if (std::strncmp(entry->d_name, base.c_str(), base.size()) != 0 ||
        !parse_temporary_suffix(entry->d_name + base.size(), &pid) || pid == getpid()) {
      continue;
    }
    if (kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
      unlinkat(dirfd(folder.get()), entry->d_name, 0);
    }
  }
}

// A write beyond the file-size limit raises SIGXFSZ, whose default action ends the process; a
// host (a simulator) must get a failed write instead. The signal is held back on this thread
// while a file is written, and one raised by the write is taken off again.
class FileSizeSignalHeld {
 public:
  FileSizeSignalHeld() {
    sigemptyset(&signal_);
    sigaddset(&signal_, SIGXFSZ);
    pthread_sigmask(SIG_BLOCK, &signal_, &saved_);
    sigset_t pending;
    sigpending(&pending);
    was_pending_ = sigismember(&pending, SIGXFSZ) == 1;
  }
  ~FileSizeSignalHeld() {
    sigset_t pending;
    sigpending(&pending);
    if (!was_pending_ && sigismember(&pending, SIGXFSZ) == 1) {
      const timespec now{};
      sigtimedwait(&signal_, nullptr, &now);
    }
    pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
  }
  FileSizeSignalHeld(const FileSizeSignalHeld&) = delete;
  FileSizeSignalHeld& operator=(const FileSizeSignalHeld&) = delete;

 private:
  sigset_t signal_;
  sigset_t saved_;
  bool was_pending_ = false;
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
  const FileSizeSignalHeld held;
  remove_orphaned_temporaries(path);
  // Written unnamed first where the file system allows it, so that a process killed while it
  // writes leaves nothing behind; else under a temporary name.
  int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  std::string temporary = path + ".XXXXXX";
  if (!unnamed) {
    fd = mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
      return false;
    }
  }
  bool named = !unnamed;
  FdSink sink(fd);
  bool ok = produce(sink, user);
  ok = ok && fsync(fd) == 0;
  if (ok && unnamed) {
    ok = named = name_unnamed_file(fd, path, temporary);
  } else if (ok) {
    // mkostemp makes the file 0600; a preferences file or a picture is an ordinary user file.
    const mode_t mask = umask(0);
    umask(mask);
    ok = fchmod(fd, 0666 & ~mask) == 0;
  }
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok && named) {
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace harrow::platform
