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
#include <limits>
#include <memory>
#include <string>
#include <string_view>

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

// Calls `make` with fresh leftover names beside `path` until it succeeds (true) or fails for
// another reason than a name already taken (false); the name is left in `name`.
template <class Make>
bool with_fresh_leftover_name(const std::string& path, std::string& name, Make make) {
  static std::atomic<unsigned> counter{0};
  const std::optional<WriterIdentity> identity = this_writer();
  for (int attempt = 0; attempt < 64; ++attempt) {
    name = leftover_name(path, identity, getpid(), counter.fetch_add(1));
    if (make(name)) {
      return true;
    }
    if (errno != EEXIST) {
      return false;
    }
  }
  return false;
}

// Gives the finished unnamed file `fd` a leftover name beside `path`, returned in `name`.
bool name_unnamed_file(int fd, const std::string& path, std::string& name) {
  const std::string descriptor = "/proc/self/fd/" + std::to_string(fd);
  return with_fresh_leftover_name(path, name, [&](const std::string& fresh) {
    return linkat(AT_FDCWD, descriptor.c_str(), AT_FDCWD, fresh.c_str(), AT_SYMLINK_FOLLOW) == 0;
  });
}

// Where unnamed files are not available, the file is written under a leftover name from the
// start (the sweep leaves it alone while its writer runs); the descriptor, or -1.
int create_named_temporary(const std::string& path, std::string& name) {
  int fd = -1;
  with_fresh_leftover_name(path, name, [&](const std::string& fresh) {
    fd = open(fresh.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
    return fd >= 0;
  });
  return fd;
}

// Reads a decimal number of at most `max_digits` digits at `text`; the end, or null.
const char* read_decimal(const char* text, int max_digits, unsigned long long* value) {
  const char* end = text;
  while (*end >= '0' && *end <= '9' && end - text < max_digits) {
    ++end;
  }
  if (end == text || (*end >= '0' && *end <= '9')) {
    return nullptr;
  }
  *value = std::strtoull(text, nullptr, 10);
  return end;
}

// The boot id as the kernel writes it: 8-4-4-4-12 lower-case hexadecimal digits.
bool is_boot_id(std::string_view text) {
  if (text.size() != 36) {
    return false;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    const char c = text[i];
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

// The writer a leftover name ".<boot id>.<pid namespace>.<pid>.<n>" stands for; nullopt for any
// other tail (other files, and the older ".<pid>.<n>" names, which say nothing of the machine).
struct LeftoverOwner {
  WriterIdentity identity;
  long pid = 0;
};
std::optional<LeftoverOwner> parse_leftover_suffix(const char* suffix) {
  if (suffix[0] != '.' || std::strlen(suffix) < 38 || suffix[37] != '.') {
    return std::nullopt;
  }
  LeftoverOwner owner;
  owner.identity.boot_id.assign(suffix + 1, 36);
  unsigned long long pid_namespace = 0;
  unsigned long long pid = 0;
  unsigned long long counter = 0;
  const char* at = read_decimal(suffix + 38, 20, &pid_namespace);
  if (!is_boot_id(owner.identity.boot_id) || at == nullptr || *at != '.' ||
      (at = read_decimal(at + 1, 10, &pid)) == nullptr || *at != '.' ||
      (at = read_decimal(at + 1, 10, &counter)) == nullptr || *at != '\0' || pid == 0 ||
      pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max())) {
    return std::nullopt;
  }
  owner.identity.pid_namespace = pid_namespace;
  owner.pid = static_cast<long>(pid);
  return owner;
}

// A writer killed between naming its finished file and renaming it over `path` leaves that
// file behind; each write removes the ones it can prove are leftovers: named by a writer of
// this boot and this pid namespace (where a pid means the same process as here) whose process
// no longer runs. A live writer's file is about to be renamed; a file named on another machine
// or in another container sharing the folder may be one too, and is never touched.
void remove_orphaned_temporaries(const std::string& path) {
  const std::optional<WriterIdentity> ours = this_writer();
  const std::size_t slash = path.rfind('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (!ours || base.empty()) {
    return;
  }
  std::unique_ptr<DIR, decltype(&closedir)> folder(opendir(folder_of(path).c_str()), &closedir);
  if (folder == nullptr) {
    return;
  }
  while (const dirent* entry = readdir(folder.get())) {
    if (std::strncmp(entry->d_name, base.c_str(), base.size()) != 0) {
      continue;
    }
    const std::optional<LeftoverOwner> owner = parse_leftover_suffix(entry->d_name + base.size());
    if (!owner || owner->identity != *ours || owner->pid == getpid()) {
      continue;
    }
    if (kill(static_cast<pid_t>(owner->pid), 0) != 0 && errno == ESRCH) {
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

std::optional<WriterIdentity> this_writer() {
  static const std::optional<WriterIdentity> identity = []() -> std::optional<WriterIdentity> {
    std::optional<std::string> boot = read_file("/proc/sys/kernel/random/boot_id");
    struct stat pid_namespace {};
    if (!boot || stat("/proc/self/ns/pid", &pid_namespace) != 0) {
      return std::nullopt;
    }
    while (!boot->empty() && (boot->back() == '\n' || boot->back() == ' ')) {
      boot->pop_back();
    }
    if (!is_boot_id(*boot)) {
      return std::nullopt;
    }
    return WriterIdentity{*boot, static_cast<std::uint64_t>(pid_namespace.st_ino)};
  }();
  return identity;
}

std::string leftover_name(const std::string& path, const std::optional<WriterIdentity>& writer, long pid,
                          unsigned counter) {
  // Without a known machine and namespace the name carries none, and no sweep will take it.
  const std::string owner =
      writer ? writer->boot_id + "." + std::to_string(writer->pid_namespace) : std::string("unknown.0");
  return path + "." + owner + "." + std::to_string(pid) + "." + std::to_string(counter);
}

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

bool folder_is_writable(const std::string& folder) {
  // The effective ids decide what a write may do, as for the rename that replaces a file.
  return !folder.empty() && faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool create_private_folders(const std::string& folder) {
  struct stat info {};
  if (folder.empty() || stat(folder.c_str(), &info) == 0) {
    return !folder.empty() && S_ISDIR(info.st_mode);
  }
  const std::size_t slash = folder.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !create_private_folders(folder.substr(0, slash))) {
    return false;
  }
  // Another process may have made it meanwhile.
  return mkdir(folder.c_str(), 0700) == 0 ||
         (errno == EEXIST && stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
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
  // writes leaves nothing behind; else under its leftover name from the start.
  int fd = open(folder_of(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  const bool unnamed = fd >= 0;
  std::string temporary;
  if (!unnamed) {
    fd = create_named_temporary(path, temporary);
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
  }
  ok = (close(fd) == 0) && ok;
  ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok && named) {
    unlink(temporary.c_str());
  }
  return ok;
}

}  // namespace harrow::platform
