#ifndef HARROW_TESTING_PANEL_THREADS_H
#define HARROW_TESTING_PANEL_THREADS_H

// The panel's drawing threads in this process, by the name the runtime gives them. After an
// unload a released thread may end its frame for a moment: tests wait for the count to reach 0
// instead of expecting it at once.

#include <dirent.h>

#include <fstream>
#include <string>

namespace harrow::testing {

inline constexpr const char* kDrawingThreadName = "harrow-draw";

inline int panel_thread_count() {
  int n = 0;
  if (DIR* tasks = opendir("/proc/self/task")) {
    while (dirent* e = readdir(tasks)) {
      if (e->d_name[0] == '.') {
        continue;
      }
      std::ifstream comm(std::string("/proc/self/task/") + e->d_name + "/comm");
      std::string name;
      std::getline(comm, name);
      n += name == kDrawingThreadName;
    }
    closedir(tasks);
  }
  return n;
}

}  // namespace harrow::testing

#endif
