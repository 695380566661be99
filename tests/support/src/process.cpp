// A program run in a process of its own with its output collected and a time limit.

#include "harrow/testing/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace harrow::testing {
namespace {

// An entry with '=' sets or overwrites the variable, and a bare name unsets it: "LANG=C" sets LANG
// to C, while "HOME" removes HOME. It runs in the forked child, so only the child's environment
// changes.
void apply_environment(const std::vector<std::string>& environment) {
  for (const std::string& entry : environment) {
    const std::size_t equals = entry.find('=');
    if (equals == std::string::npos) {
      unsetenv(entry.c_str());
    } else {
      setenv(entry.substr(0, equals).c_str(), entry.c_str() + equals + 1, 1);
    }
  }
}

// Reads both pipes until they close or the deadline passes; false at the deadline.
bool collect(int out_fd, int err_fd, std::string& out, std::string& err,
             std::chrono::steady_clock::time_point deadline) {
  // A pipe that has ended gets fd -1, which poll skips. open_pipes counts the pipes still being
  // read.
  pollfd fds[2] = {{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}};
  std::string* sinks[2] = {&out, &err};
  int open_pipes = 2;
  while (open_pipes > 0) {
    // The remaining time is recomputed on each pass, so the total wait never runs past the
    // deadline, however often poll wakes.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      return false;
    }
    const int ready = poll(fds, 2, static_cast<int>(left.count()));
    // A poll interrupted by a signal goes round again. Any other poll error is reported like a
    // timeout.
    if (ready < 0 && errno != EINTR) {
      return false;
    }
    for (int i = 0; i < 2 && ready > 0; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) {
        continue;
      }
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        fds[i].fd = -1;
        --open_pipes;
      }
    }
  }
  return true;
}

}  // namespace

ProcessResult run_process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                          std::chrono::milliseconds limit) {
  ProcessResult result;
  int out[2];
  int err[2];
  // With empty argv, or when a pipe or the fork fails, the default result comes back with ran left
  // unset. Both pipes are close-on-exec, and dup2 clears that flag only on the child's copies at
  // fds 1 and 2.
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0) {
    return result;
  }
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  std::vector<char*> args;
  for (const std::string& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    setpgid(0, 0);  // its own group, so that the time limit ends whatever it started too
    dup2(out[1], 1);
    dup2(err[1], 2);
    const int null_in = open("/dev/null", O_RDONLY);
    // Standard input is /dev/null, so a child that reads stdin sees end of file at once.
    dup2(null_in, 0);
    apply_environment(environment);
    // execv does no PATH search, so argv[0] must be a path. If exec fails, the child exits with
    // 127.
    execv(args[0], args.data());
    _exit(127);
  }
  // The parent closes its write ends so that the reads end once the child and everything it
  // started have closed theirs.
  close(out[1]);
  close(err[1]);
  if (child < 0) {
    close(out[0]);
    close(err[0]);
    return result;
  }
  result.ran = true;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  if (!collect(out[0], err[0], result.out, result.err, deadline)) {
    result.timed_out = true;
    // The negative pid signals the child's whole process group, and the plain pid signals the
    // child itself.
    kill(-child, SIGKILL);
    kill(child, SIGKILL);
  }
  close(out[0]);
  close(err[0]);
  int status = 0;
  // waitpid is retried after EINTR. The child is always reaped, including after a timeout kill.
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // An exit code fills status and a killing signal fills signal; the other field keeps its
  // default.
  if (WIFEXITED(status)) {
    result.status = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

}  // namespace harrow::testing
