#include "driver_gate.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

namespace harrow::runtime {
namespace {

// How often a drawing thread at the closed gate looks whether the threads that closed it are
// gone. Only while the gate is closed: an ending thread or an exiting process.
constexpr auto kClosedGatePoll = std::chrono::milliseconds(2);

struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;                // drawing threads using the driver
  int closing = 0;               // closing threads still waiting for the drawing threads
  std::vector<pid_t> closed_by;  // threads that closed the gate, alive when last looked at
  std::vector<pid_t> ending;     // drawing threads to end, alive when last looked at
};

Gate& gate() {
  // Never destroyed: drawing threads may wait at it while the process ends.
  static auto* g = new Gate();
  return *g;
}

pid_t this_thread_id() { return static_cast<pid_t>(syscall(SYS_gettid)); }

thread_local bool t_ending = false;

// Under the gate's mutex.
bool closed_now(Gate& g) {
  std::erase_if(g.closed_by, thread_gone);
  return !g.closed_by.empty();
}

// Under the gate's mutex.
bool may_pass(Gate& g, DriverWork work) {
  return !closed_now(g) || (work == DriverWork::kTeardown && g.closing > 0);
}

// Under the gate's mutex.
bool drawing_threads_out(Gate& g) {
  std::erase_if(g.ending, thread_gone);
  return g.inside == 0 && g.ending.empty();
}

// A main thread that ended with pthread_exit stays a zombie while the others run.
bool zombie(pid_t tid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(tid));
  std::FILE* f = std::fopen(path, "r");
  if (f == nullptr) {
    return true;
  }
  char state = '?';
  // "pid (name) S ...": the name may hold spaces and parentheses, the state follows the last ')'.
  char line[512];
  if (std::fgets(line, sizeof line, f) != nullptr) {
    const char* close = nullptr;
    for (const char* c = line; *c != '\0'; ++c) {
      if (*c == ')') {
        close = c;
      }
    }
    if (close != nullptr && close[1] == ' ') {
      state = close[2];
    }
  }
  std::fclose(f);
  return state == 'Z' || state == 'X';
}

// Each thread that uses a panel has one; its destructor runs as the thread ends, before any exit
// handler when the thread ends the process.
struct EndingGuard {
  EndingGuard() = default;
  EndingGuard(const EndingGuard&) = delete;
  EndingGuard& operator=(const EndingGuard&) = delete;
  ~EndingGuard() { close_driver_gate(); }
};

}  // namespace

bool thread_gone(pid_t tid) {
  if (syscall(SYS_tgkill, getpid(), tid, 0) != 0) {
    return errno == ESRCH;
  }
  return tid == getpid() && zombie(tid);
}

DriverUse::DriverUse(DriverWork work, const std::atomic<bool>* stop) {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  while (!may_pass(g, work)) {
    if (stop != nullptr && stop->load()) {
      return;
    }
    g.changed.wait_for(lock, kClosedGatePoll);
  }
  ++g.inside;
  entered_ = true;
}

DriverUse::~DriverUse() {
  if (!entered_) {
    return;
  }
  Gate& g = gate();
  {
    std::lock_guard lock(g.mutex);
    --g.inside;
  }
  g.changed.notify_all();
}

void leave_driver_for_good() {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  while (!may_pass(g, DriverWork::kTeardown)) {
    g.changed.wait_for(lock, kClosedGatePoll);
  }
}

void expect_drawing_thread_end(pid_t tid) {
  Gate& g = gate();
  std::lock_guard lock(g.mutex);
  std::erase_if(g.ending, thread_gone);
  if (tid != 0 && std::find(g.ending.begin(), g.ending.end(), tid) == g.ending.end()) {
    g.ending.push_back(tid);
  }
}

void note_host_thread() {
  thread_local EndingGuard guard;
  static_cast<void>(guard);
}

bool close_driver_gate() {
  t_ending = true;
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  const pid_t self = this_thread_id();
  if (std::find(g.closed_by.begin(), g.closed_by.end(), self) == g.closed_by.end()) {
    g.closed_by.push_back(self);
  }
  ++g.closing;
  // Ending threads are looked at as they go: nothing signals a thread's last instruction.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kGateCloseLimitMs);
  bool out = drawing_threads_out(g);
  while (!out && std::chrono::steady_clock::now() < end) {
    g.changed.wait_for(lock, kClosedGatePoll);
    out = drawing_threads_out(g);
  }
  --g.closing;
  return out;
}

bool this_thread_is_ending() { return t_ending; }

}  // namespace harrow::runtime
