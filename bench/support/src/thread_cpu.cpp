/*
 * Adds up the CPU time, in nanoseconds, of this process's threads whose name starts with `prefix`.
 * It lists /proc/self/task, reads each thread's name from comm and its on-CPU time from the first
 * field of schedstat. It returns 0 when the directory cannot be opened.
 */
#include "harrow/bench/thread_cpu.h"

#include <dirent.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace harrow::bench {

std::int64_t threads_cpu_ns(const char* prefix) {
  std::int64_t total = 0;
  DIR* tasks = opendir("/proc/self/task");
  if (tasks == nullptr) {
    return 0;
  }
  while (const dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') {
      continue;
    }
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    char name[64] = {};
    if (FILE* comm = std::fopen((task + "/comm").c_str(), "r")) {
      if (std::fgets(name, sizeof name, comm) == nullptr) {
        name[0] = '\0';
      }
      std::fclose(comm);
    }
    // The comm text ends in a newline, so only strlen(prefix) bytes are compared: "worker" matches
    // "worker-2\n". An unreadable comm leaves name empty, which no non-empty prefix matches. An
    // empty prefix matches every thread.
    if (std::strncmp(name, prefix, std::strlen(prefix)) != 0) {
      continue;
    }
    if (FILE* stat = std::fopen((task + "/schedstat").c_str(), "r")) {
      long long on_cpu = 0;
      // A thread that exits between the listing and this read has no schedstat left to open, so it
      // adds nothing to the total.
      if (std::fscanf(stat, "%lld", &on_cpu) == 1) {
        total += on_cpu;
      }
      std::fclose(stat);
    }
  }
  closedir(tasks);
  return total;
}

}  // namespace harrow::bench
