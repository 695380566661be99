// The cost of one accepted window move to the thread that accepts it (the drawing thread):
// writing the preferences file there (a rewrite through a temporary file, synced, and a scan of
// the folder), against a request to the preferences writer. The writer's counter `writes` says
// how many of the requests it wrote (the rest were coalesced).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "preferences_writer.h"

namespace {

using harrow::runtime::PreferencesWriter;
using harrow::runtime::WindowPreferences;

class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/harrow_preferences_bench_XXXXXX";
    if (mkdtemp(pattern) != nullptr)
      dir_ = pattern;
  }
  ~Folder() {
    if (!dir_.empty())
      std::filesystem::remove_all(dir_);
  }
  std::string file() const { return (dir_ / "harrowPanel.ini").string(); }

 private:
  std::filesystem::path dir_;
};

WindowPreferences moved_to(std::int64_t n) {
  return {{static_cast<std::int32_t>(50 + n % 1000), 50, 768, 400}, 0};
}

void BM_MoveWrittenOnTheDrawingThread(benchmark::State& state) {
  const Folder folder;
  std::int64_t n = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(harrow::runtime::write_window_preferences_file(folder.file(), moved_to(++n)));
}
BENCHMARK(BM_MoveWrittenOnTheDrawingThread)->Unit(benchmark::kMicrosecond);

void BM_MoveRequestedFromTheDrawingThread(benchmark::State& state) {
  const Folder folder;
  PreferencesWriter writer;
  std::int64_t n = 0;
  for (auto _ : state)
    writer.request(folder.file(), moved_to(++n));
  writer.flush();  // after the timed loop
  state.counters["writes"] = static_cast<double>(writer.writes());
  state.counters["requests"] = static_cast<double>(n);
}
BENCHMARK(BM_MoveRequestedFromTheDrawingThread)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
