// The preferences file and the snapshot bitmap: INI edits that keep everything else, and
// whole-file writes that leave the old file in place when a write fails.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bitmap.h"
#include "harrow/platform/files.h"
#include "preferences.h"

namespace harrow::runtime {
namespace {

namespace fs = std::filesystem;

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/harrow_runtime_files_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static void write_text(const std::string& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string read_text(const std::string& p) { return platform::read_file(p).value_or("<missing>"); }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir_))
      names.push_back(e.path().filename().string());
    return names;
  }

  fs::path dir_;
};

// Lowers the file-size limit for one scope, so writes beyond it fail with EFBIG (the tests run
// as root, so folder permissions would not stop them).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    old_handler_ = signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit limited = old_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &old_);
    signal(SIGXFSZ, old_handler_);
  }

 private:
  rlimit old_{};
  sighandler_t old_handler_ = nullptr;
};

TEST(IniText, ReadsValuesBySectionAndKeyWithoutRegardToCase) {
  const std::string text =
      "; comment\r\n[Other]\r\nPosition=1x1x1x1\r\n[window]\r\n position = 10x20x300x200 \r\nState=2";
  EXPECT_EQ(ini_get(text, "Window", "Position"), "10x20x300x200");
  EXPECT_EQ(ini_get(text, "Window", "STATE"), "2");
  EXPECT_EQ(ini_get(text, "Other", "Position"), "1x1x1x1");
  EXPECT_EQ(ini_get(text, "Window", "Missing"), std::nullopt);
  EXPECT_EQ(ini_get(text, "Missing", "Position"), std::nullopt);
  EXPECT_EQ(ini_get("[Window]\nState=1\n", "Window", "State"), "1");
}

TEST(IniText, SettingAValueKeepsOtherSectionsKeysAndLines) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;
  } cases[] = {
      {"empty file", "", "[Window]\r\nState=1\r\n"},
      {"key replaced in place", "[Window]\r\nPosition=5x5x5x5\r\nState=0\r\nExtra=yes\r\n",
       "[Window]\r\nPosition=5x5x5x5\r\nState=1\r\nExtra=yes\r\n"},
      {"key added to its section before the next one",
       "[Window]\r\nPosition=5x5x5x5\r\n\r\n[Other]\r\nState=9\r\n",
       "[Window]\r\nPosition=5x5x5x5\r\nState=1\r\n\r\n[Other]\r\nState=9\r\n"},
      {"section added at the end", "; mine\r\n[Other]\r\nk=v\r\n",
       "; mine\r\n[Other]\r\nk=v\r\n[Window]\r\nState=1\r\n"},
      {"LF lines keep their ends", "[Window]\nState=3\n# note\n", "[Window]\nState=1\n# note\n"},
      // A hand-edited file whose last line has no line end: what follows starts a line of its own.
      {"last line without a line end before the added section", "[Other]\r\nk=v",
       "[Other]\r\nk=v\r\n[Window]\r\nState=1\r\n"},
      {"last line without a line end in the section", "[Window]\r\nPosition=5x5x5x5",
       "[Window]\r\nPosition=5x5x5x5\r\nState=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ini_set(c.before, "Window", "State", "1"), c.after);
  }
}

TEST_F(TempDir, PreferencesAreWrittenThroughATemporaryFileAndARename) {
  const std::string file = path("harrowPanel.ini");
  write_text(file, "[Other]\r\nkeep=1\r\n[Window]\r\nState=0\r\n");
  ASSERT_TRUE(write_preferences(file, "Window", {{"Position", "10x20x300x200"}, {"State", "2"}}));
  EXPECT_EQ(read_text(file), "[Other]\r\nkeep=1\r\n[Window]\r\nState=2\r\nPosition=10x20x300x200\r\n");
  EXPECT_EQ(read_preference(file, "Window", "Position", "none"), "10x20x300x200");
  EXPECT_EQ(read_preference(path("missing.ini"), "Window", "Position", "none"), "none");
  EXPECT_EQ(entries(), std::vector<std::string>{"harrowPanel.ini"});
  EXPECT_FALSE(write_preferences(file, "Window", {{"", "x"}}));
  EXPECT_FALSE(write_preferences(path("no/such/folder.ini"), "Window", {{"State", "1"}}));
}

// The user's configuration folder may not exist yet: it is made, for its owner only, and a
// folder that exists is kept as it is.
TEST_F(TempDir, PrivateFoldersAreMadeForTheirOwnerOnly) {
  ASSERT_TRUE(platform::create_private_folders(path("config/harrow")));
  for (const char* folder : {"config", "config/harrow"}) {
    struct stat info {};
    ASSERT_EQ(stat(path(folder).c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
  EXPECT_TRUE(platform::create_private_folders(path("config/harrow")));
  EXPECT_TRUE(platform::create_private_folders(dir_.string()));
  write_text(path("file"), "x");
  EXPECT_FALSE(platform::create_private_folders(path("file")));
  EXPECT_FALSE(platform::create_private_folders(path("file/below")));
  EXPECT_FALSE(platform::create_private_folders(""));
}

// Beside the module when its folder can be written (today's files stay where they are), else in
// the user's configuration folder under the same name.
TEST(PreferencesLocation, BesideTheModuleElseTheUsersConfigurationFolder) {
  struct Case {
    bool writable;
    const char* xdg_config_home;  // null: unset
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {true, "/home/u/.cfg", "/home/u", "/usr/bin/harrowPanel.ini"},
      {false, "/home/u/.cfg", "/home/u", "/home/u/.cfg/harrow/harrowPanel.ini"},
      {false, nullptr, "/home/u", "/home/u/.config/harrow/harrowPanel.ini"},
      {false, "", "/home/u", "/home/u/.config/harrow/harrowPanel.ini"},
      {false, "relative/cfg", "/home/u", "/home/u/.config/harrow/harrowPanel.ini"},  // not absolute: ignored
      {false, nullptr, nullptr, "/usr/bin/harrowPanel.ini"},  // nowhere better: reads still work
      {false, nullptr, "", "/usr/bin/harrowPanel.ini"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(preferences_location("/usr/bin/harrowPanel.ini", c.writable, c.xdg_config_home, c.home),
              c.expected);
  }
}

// The folder test the location rests on. The tests run as root, whom permissions do not stop, so
// a read-only folder is shown by a missing one and by a file in its place.
TEST_F(TempDir, AFolderIsWritableOnlyWhenItExistsAndIsAFolder) {
  write_text(path("file"), "x");
  EXPECT_TRUE(platform::folder_is_writable(dir_.string()));
  EXPECT_FALSE(platform::folder_is_writable(path("missing")));
  EXPECT_FALSE(platform::folder_is_writable(path("file")));
  EXPECT_FALSE(platform::folder_is_writable(""));
}

// A writer killed between naming its finished file and the rename leaves that file; the next
// write removes it only when it is provably a leftover: named on this boot, in this pid
// namespace, by a process that no longer runs. Files that a writer on another machine or in
// another container (sharing the folder) is about to rename, a running writer's, the older
// names that say nothing of the machine, and other names stay.
TEST_F(TempDir, AWriteRemovesOnlyTheProvableLeftoversOfWritersThatNoLongerRun) {
  const std::optional<platform::WriterIdentity> ours = platform::this_writer();
  ASSERT_TRUE(ours.has_value());
  const std::optional<std::string> boot = platform::read_file("/proc/sys/kernel/random/boot_id");
  ASSERT_TRUE(boot.has_value());
  EXPECT_EQ(ours->boot_id + "\n", *boot);
  struct stat pid_namespace {};
  ASSERT_EQ(stat("/proc/self/ns/pid", &pid_namespace), 0);
  EXPECT_EQ(ours->pid_namespace, pid_namespace.st_ino);

  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  const long dead = child;
  const std::string file = path("harrowPanel.ini");
  platform::WriterIdentity other_boot = *ours;
  other_boot.boot_id[0] = other_boot.boot_id[0] == '0' ? '1' : '0';
  platform::WriterIdentity other_namespace = *ours;
  other_namespace.pid_namespace += 1;
  const auto name = [&](const platform::WriterIdentity& writer, long pid, unsigned n) {
    return fs::path(platform::leftover_name(file, writer, pid, n)).filename().string();
  };
  const struct {
    const char* what;
    std::string name;
    bool removed;
  } cases[] = {
      {"ours, its writer gone", name(*ours, dead, 3), true},
      {"ours, its writer running", name(*ours, getppid(), 0), false},
      {"another machine's", name(other_boot, dead, 3), false},
      {"another pid namespace's", name(other_namespace, dead, 3), false},
      {"the older name without machine", "harrowPanel.ini." + std::to_string(dead) + ".3", false},
      {"no machine known", fs::path(platform::leftover_name(file, std::nullopt, dead, 3)).filename().string(),
       false},
      {"another file's", "other.ini" + name(*ours, dead, 3).substr(std::string("harrowPanel.ini").size()),
       false},
      {"a counter that is not a number", name(*ours, dead, 3) + "x", false},
      {"a backup", "harrowPanel.ini.bak", false},
  };
  for (const auto& c : cases) {
    write_text(path(c.name.c_str()), "[Window]\r\nState=1\r\n");
  }
  ASSERT_TRUE(write_preferences(file, "Window", {{"State", "2"}}));
  const std::vector<std::string> names = entries();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.name);
    EXPECT_EQ(std::find(names.begin(), names.end(), c.name) == names.end(), c.removed);
  }
  EXPECT_EQ(names.size(), std::size(cases));  // the file itself, and nothing new left beside it
}

TEST_F(TempDir, AWriteThatFailsPartWayLeavesTheOldFileWhole) {
  const std::string file = path("harrowPanel.ini");
  const std::string old_text = "[Window]\r\nState=0\r\n";
  write_text(file, old_text);
  const std::string long_value(4096, '7');
  {
    FileSizeLimit limit(1024);
    EXPECT_FALSE(write_preferences(file, "Window", {{"Position", long_value}}));
  }
  EXPECT_EQ(read_text(file), old_text);
  EXPECT_EQ(entries(), std::vector<std::string>{"harrowPanel.ini"});  // no temporary file left
}

TEST(Bitmap, HeaderAndPixelsOfASmallCache) {
  // Two pixels wide, one high: blue-green-red-alpha bytes as the cache holds them.
  const std::uint8_t pixels[] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Sink : platform::FileSink {
    std::vector<std::uint8_t> bytes;
    bool write(const void* data, std::size_t size) override {
      const auto* b = static_cast<const std::uint8_t*>(data);
      bytes.insert(bytes.end(), b, b + size);
      return true;
    }
  } sink;
  ASSERT_TRUE(write_bitmap(sink, 2, 1, pixels));
  const std::vector<std::uint8_t> expected = {
      'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,        // file header
      40,  0,   0,  0, 2, 0, 0, 0, 1, 0, 0,  0,              // header size, width, height
      1,   0,   32, 0, 0, 0, 0, 0, 8, 0, 0,  0,              // planes, bits, compression, image size
      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,  // resolutions and colour counts
      1,   2,   3,  4, 5, 6, 7, 8};
  EXPECT_EQ(sink.bytes, expected);
  EXPECT_FALSE(write_bitmap(sink, 0, 1, pixels));
}

TEST_F(TempDir, ABitmapThatCannotBeWrittenWholeLeavesNothingBehind) {
  std::vector<std::uint8_t> pixels(64 * 64 * 4, 0x80);
  const std::string file = path("shot.bmp");
  write_text(file, "previous");
  {
    FileSizeLimit limit(4096);
    EXPECT_FALSE(write_bitmap_file(file, 64, 64, pixels.data()));
  }
  EXPECT_EQ(read_text(file), "previous");
  EXPECT_EQ(entries(), std::vector<std::string>{"shot.bmp"});
  EXPECT_FALSE(write_bitmap_file(path("missing/shot.bmp"), 64, 64, pixels.data()));
  ASSERT_TRUE(write_bitmap_file(file, 64, 64, pixels.data()));
  EXPECT_EQ(fs::file_size(file), 54u + 64u * 64u * 4u);
}

}  // namespace
}  // namespace harrow::runtime
