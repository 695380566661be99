#include "preferences_writer.h"

#include <system_error>

#include "preferences.h"

namespace harrow::runtime {

bool write_window_preferences_file(const std::string& path, const WindowPreferences& preferences) {
  return write_preferences(
      path, "Window",
      {{"Position", format_position(preferences.position)}, {"State", std::to_string(preferences.state)}});
}

PreferencesWriter::~PreferencesWriter() { stop(); }

void PreferencesWriter::request(const std::string& path, const WindowPreferences& preferences) {
  std::unique_lock lock(mutex_);
  if (!running_ && !stopping_ && !stopped_) {
    try {
      thread_ = std::thread(&PreferencesWriter::run, this);
      running_ = true;
    } catch (const std::system_error&) {
      // No thread to be had (a host at its limit): this request is written here.
    }
  }
  ++requested_;
  if (running_) {
    pending_ = Pending{path, preferences};
    wake_.notify_one();
    return;
  }
  // Written under the lock, so that writes made here follow each other in the order of their
  // requests and a flush sees each one whole.
  write(Pending{path, preferences});
  ++writes_;
  done_ = requested_;
  written_.notify_all();
}

void PreferencesWriter::flush() {
  std::unique_lock lock(mutex_);
  if (running_ && std::this_thread::get_id() == thread_.get_id()) {
    return;
  }
  const std::uint64_t target = requested_;
  written_.wait(lock, [&] { return done_ >= target; });
}

void PreferencesWriter::stop() {
  flush();
  std::thread writer;
  {
    std::lock_guard guard(mutex_);
    if (running_ && std::this_thread::get_id() == thread_.get_id()) {
      return;
    }
    stopping_ = true;
    wake_.notify_one();
    writer = std::move(thread_);
  }
  // The writer thread writes what is still pending before it ends.
  if (writer.joinable()) {
    writer.join();
  }
  std::lock_guard guard(mutex_);
  stopped_ = true;
}

std::uint64_t PreferencesWriter::writes() const {
  std::lock_guard guard(mutex_);
  return writes_;
}

void PreferencesWriter::run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] { return pending_.has_value() || stopping_; });
    if (!pending_.has_value()) {
      running_ = false;  // from now on requests are written by their callers
      return;
    }
    const Pending taken = std::move(*pending_);
    pending_.reset();
    // Every request made so far is this one or was replaced by it.
    const std::uint64_t covered = requested_;
    lock.unlock();
    write(taken);
    lock.lock();
    ++writes_;
    done_ = covered;
    written_.notify_all();
  }
}

bool PreferencesWriter::write(const Pending& pending) const {
  return write_ != nullptr ? write_(pending.path, pending.preferences, user_)
                           : write_window_preferences_file(pending.path, pending.preferences);
}

}  // namespace harrow::runtime
