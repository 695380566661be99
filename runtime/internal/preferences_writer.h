#ifndef HARROW_RUNTIME_PREFERENCES_WRITER_H
#define HARROW_RUNTIME_PREFERENCES_WRITER_H

// Writes the window's placement to the preferences file on a thread of its own, so that the
// drawing thread never waits for the disk (a rewrite syncs the file and scans its folder) while
// the window is dragged. Every request is written or replaced by a later one: requests that
// arrive while a write is under way are coalesced into one write of the last of them.
//
// Threads and locks: `request`, `flush` and `stop` may be called from any thread but the
// writer's own; everything they share with the writer thread (the pending request, the request
// and write counts, the stop flag, the thread itself) is guarded by `mutex_`. The writer thread
// owns the file: it alone writes it while running. It does file I/O only, and `flush` waits for
// nothing else, so neither needs the X connection, the GL context or the dynamic loader's lock.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "window_geometry.h"

namespace harrow::runtime {

// What the window keeps in the preferences file, section [Window].
struct WindowPreferences {
  Placement position;  // the client area of the normal window
  std::int32_t state = kStateNormal;
  bool operator==(const WindowPreferences&) const = default;
};

// Writes `preferences` to the file at `path`, keeping the rest of the file; false when nothing
// was written.
bool write_window_preferences_file(const std::string& path, const WindowPreferences& preferences);

class PreferencesWriter {
 public:
  // How a request reaches the file: write_window_preferences_file, or a test's stand-in.
  using WriteFunction = bool (*)(const std::string& path, const WindowPreferences& preferences, void* user);

  PreferencesWriter() = default;
  PreferencesWriter(WriteFunction write, void* user) : write_(write), user_(user) {}
  // Stops the writer: what was requested is on disk when it returns.
  ~PreferencesWriter();
  PreferencesWriter(const PreferencesWriter&) = delete;
  PreferencesWriter& operator=(const PreferencesWriter&) = delete;

  // Asks for `preferences` to be written to `path` and returns without waiting for the disk. The
  // writer thread starts with the first request. After `stop` (or when no thread can be started)
  // the caller writes at once.
  void request(const std::string& path, const WindowPreferences& preferences);
  // Returns when the last request made before the call has been written (or its write failed).
  // Called on the writer thread itself (from a write function), it returns at once.
  void flush();
  // Writes what is pending and ends the writer thread; later requests are written by their
  // caller. Called on the writer thread itself, it does nothing (a thread never joins itself).
  void stop();

  // Writes done by the writer thread and by callers after a stop (failed ones included).
  std::uint64_t writes() const;

 private:
  struct Pending {
    std::string path;
    WindowPreferences preferences;
  };

  void run();
  bool write(const Pending& pending) const;

  WriteFunction write_ = nullptr;  // null: write_window_preferences_file
  void* user_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;     // the writer thread: a request or the stop
  std::condition_variable written_;  // flushing callers: a write ended
  std::optional<Pending> pending_;   // the last request not yet taken by the writer thread
  std::uint64_t requested_ = 0;      // requests made so far
  std::uint64_t done_ = 0;           // requests written (or replaced by a later one that was)
  std::uint64_t writes_ = 0;
  bool running_ = false;   // the writer thread takes requests
  bool stopping_ = false;  // asked to end: it writes what is pending first
  bool stopped_ = false;   // for good: requests are written by their caller
  std::thread thread_;
};

}  // namespace harrow::runtime

#endif
