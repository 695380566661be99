// The preferences writer: placements requested faster than the disk takes them are coalesced,
// the last one always reaches the file, a flush returns once it has, and a stop writes what is
// pending. Writes are counted and held back through the writer's write function, not timed.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "harrow/platform/files.h"
#include "preferences.h"
#include "preferences_writer.h"

namespace harrow::runtime {
namespace {

namespace fs = std::filesystem;

// The real write, which can be held at its start until the test lets it go.
class HeldWrites {
 public:
  static bool write(const std::string& path, const WindowPreferences& preferences, void* user) {
    auto& self = *static_cast<HeldWrites*>(user);
    if (std::this_thread::get_id() == self.requester_) {
      // Written by the thread that asked for it (never held: that would stop the test).
      std::lock_guard guard(self.mutex_);
      ++self.by_requester_;
      self.changed_.notify_all();
      return write_window_preferences_file(path, preferences);
    }
    {
      std::unique_lock lock(self.mutex_);
      ++self.started_;
      self.changed_.notify_all();
      self.changed_.wait(lock, [&] { return !self.holding_; });
    }
    const bool written = write_window_preferences_file(path, preferences);
    std::lock_guard guard(self.mutex_);
    ++self.finished_;
    return written;
  }
  void hold() {
    std::lock_guard guard(mutex_);
    holding_ = true;
  }
  void release() {
    std::lock_guard guard(mutex_);
    holding_ = false;
    changed_.notify_all();
  }
  // Returns once `count` writes have started.
  void wait_started(int count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return started_ + by_requester_ >= count; });
  }
  int finished() {
    std::lock_guard guard(mutex_);
    return finished_;
  }
  int by_requester() {
    std::lock_guard guard(mutex_);
    return by_requester_;
  }

 private:
  const std::thread::id requester_ = std::this_thread::get_id();  // the test's thread
  std::mutex mutex_;
  std::condition_variable changed_;
  bool holding_ = false;
  int started_ = 0;
  int finished_ = 0;
  int by_requester_ = 0;
};

class WriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harrow_preferences_writer_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    file_ = (dir_ / "harrowPanel.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string stored(const char* key) const { return read_preference(file_, "Window", key, "<none>"); }
  static WindowPreferences placement(int n) { return {{10 + n, 20 + n, 300, 200}, n % 4}; }
  static std::string position(int n) { return format_position(placement(n).position); }

  fs::path dir_;
  std::string file_;
  HeldWrites writes_;
};

TEST_F(WriterTest, ABurstOfRequestsDuringAWriteEndsWithTheLastOnDiskInOneMoreWrite) {
  PreferencesWriter writer(HeldWrites::write, &writes_);
  writes_.hold();
  writer.request(file_, placement(0));
  writes_.wait_started(1);  // the first write is under way: the burst arrives meanwhile
  constexpr int kBurst = 1000;
  for (int n = 1; n <= kBurst; ++n)
    writer.request(file_, placement(n));
  writes_.release();
  writer.flush();
  EXPECT_EQ(stored("Position"), position(kBurst));
  EXPECT_EQ(stored("State"), std::to_string(kBurst % 4));
  EXPECT_EQ(writer.writes(), 2u) << "the burst was not coalesced into one write";
  EXPECT_EQ(writes_.by_requester(), 0) << "the requesting thread waited for the disk";
}

TEST_F(WriterTest, AFlushReturnsOnceTheLastRequestIsOnDisk) {
  PreferencesWriter writer(HeldWrites::write, &writes_);
  writer.flush();  // nothing requested: returns at once
  EXPECT_EQ(writer.writes(), 0u);
  writes_.hold();
  writer.request(file_, placement(7));
  std::thread releaser([&] {
    writes_.wait_started(1);
    writes_.release();
  });
  writer.flush();
  EXPECT_EQ(writes_.finished(), 1);
  EXPECT_EQ(stored("Position"), position(7));
  releaser.join();
}

TEST_F(WriterTest, StoppingWritesWhatIsPendingAndLaterRequestsAreWrittenAtOnce) {
  PreferencesWriter writer(HeldWrites::write, &writes_);
  writes_.hold();
  writer.request(file_, placement(1));
  writes_.wait_started(1);
  writer.request(file_, placement(2));  // pending behind the held write
  std::thread releaser([&] { writes_.release(); });
  writer.stop();
  releaser.join();
  EXPECT_EQ(stored("Position"), position(2));
  writer.request(file_, placement(3));  // no writer thread any more: written before returning
  EXPECT_EQ(stored("Position"), position(3));
  EXPECT_EQ(writes_.by_requester(), 1);
  EXPECT_EQ(writer.writes(), 3u);
}

TEST_F(WriterTest, TheRealWriterKeepsTheRestOfTheFileAndWritesBeforeItIsDestroyed) {
  {
    std::ofstream(file_, std::ios::binary) << "[Other]\r\nkeep=1\r\n";
    PreferencesWriter writer;
    writer.request(file_, placement(5));
  }
  EXPECT_EQ(platform::read_file(file_).value_or("<missing>"),
            "[Other]\r\nkeep=1\r\n[Window]\r\nPosition=15x25x300x200\r\nState=1\r\n");
}

}  // namespace
}  // namespace harrow::runtime
