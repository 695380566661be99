/*
 * Starts an Xvfb server and the programs that tests run on it. XvfbServer::start reads the display
 * number that Xvfb writes to a pipe and returns ":N". Children made by start_child get SIGTERM if
 * the test process dies. run_on_display runs a command with DISPLAY set and a time limit,
 * capturing its standard output. The window helpers parse what xdotool, xwininfo and the helper
 * programs print, and WindowManager starts twm, then waits until a check program reports that a
 * window manager is running.
 */
#include "harrow/testing/xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern char** environ;

namespace harrow::testing {
namespace {

// The pointers point into the strings' own buffers, so they are valid only while `strings` lives
// unchanged. The closing null is what exec expects.
std::vector<char*> c_strings(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings)
    pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The current environment with DISPLAY replaced, and the `changes` (NAME=VALUE) made.
std::vector<std::string> environment_with_display(const std::string& display,
                                                  const std::vector<std::string>& changes = {}) {
  // DISPLAY is appended after the caller's changes, and the whole set goes at the end of the
  // environment.
  std::vector<std::string> set = changes;
  set.push_back("DISPLAY=" + display);
  std::vector<std::string> env;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const bool replaced = std::any_of(set.begin(), set.end(), [&](const std::string& change) {
      // The match includes the '=', so a change to PATH replaces "PATH=..." but not "PATHEXT=...".
      const std::size_t name_end = change.find('=') + 1;
      return entry.substr(0, name_end) == std::string_view(change).substr(0, name_end);
    });
    if (!replaced)
      env.emplace_back(entry);
  }
  env.insert(env.end(), set.begin(), set.end());
  return env;
}

void set_error(std::string* error, const std::string& what) {
  if (error != nullptr)
    *error = what;
}

// Starts `argv` with DISPLAY set (`quiet`: its output discarded), ended (SIGTERM) when the test
// process ends; -1 on failure.
pid_t start_child(const std::string& display, std::vector<std::string> argv, bool quiet,
                  const std::vector<std::string>& changes = {}) {
  std::vector<std::string> env = environment_with_display(display, changes);
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  // Opened before the fork so the child needs no allocation to redirect its output.
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid == 0) {
    // Asks the kernel to send SIGTERM when the parent dies. If the parent died before this call,
    // no signal will ever come, so the child exits instead.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
      _exit(127);
    if (quiet && null_fd >= 0) {
      dup2(null_fd, 1);
      dup2(null_fd, 2);
    }
    // execvpe searches PATH and uses the prepared environment in place of the inherited one.
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  if (null_fd >= 0)
    close(null_fd);
  return pid;
}

void end_process(pid_t pid) {
  // A pid of -1 from a failed start is skipped; kill(-1, ...) would signal every process the user
  // may signal.
  if (pid > 0) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

}  // namespace

std::unique_ptr<XvfbServer> XvfbServer::start(int width, int height, std::string* error) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    set_error(error, "pipe failed");
    return nullptr;
  }
  // The write end is the child's -displayfd; it must survive the exec.
  const int child_fd = fcntl(fds[1], F_DUPFD, 10);
  close(fds[1]);
  std::vector<std::string> argv = {
      "Xvfb",      "-displayfd", std::to_string(child_fd),
      "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24",
      "-nolisten", "tcp",        "-noreset"};
  auto args = c_strings(argv);
  const int null_fd = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const pid_t parent = getpid();
  // fork + exec rather than spawn, so the server can be told to end with the test process
  // (a test that aborts never runs the destructor). Only async-signal-safe calls in the child.
  const pid_t pid = fork();
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent)
      _exit(127);
    if (null_fd >= 0)
      dup2(null_fd, 2);
    execvp("Xvfb", args.data());
    _exit(127);
  }
  if (null_fd >= 0)
    close(null_fd);
  // With its own copy of the write end closed, the parent sees end of file if Xvfb exits without
  // reporting a display.
  close(child_fd);
  if (pid < 0) {
    close(fds[0]);
    set_error(error, "cannot start Xvfb");
    return nullptr;
  }
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Reads one character at a time until a newline, end of file or 20 s. The 200 ms poll lets the
  // deadline be checked; output "99\n" gives display ":99".
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{fds[0], POLLIN, 0};
    if (poll(&p, 1, 200) <= 0)
      continue;
    char c = 0;
    const ssize_t n = read(fds[0], &c, 1);
    if (n <= 0 || c == '\n')
      break;
    number.push_back(c);
  }
  close(fds[0]);
  // With no number, the server is killed and reaped so no half-started Xvfb is left behind.
  if (number.empty()) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    set_error(error, "Xvfb did not report a display");
    return nullptr;
  }
  return std::unique_ptr<XvfbServer>(new XvfbServer(pid, ":" + number));
}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
}

// Setting pid_ to -1 turns the destructor into a no-op afterwards.
void XvfbServer::kill_now() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }
}

namespace {

std::string joined(const std::vector<std::string>& argv) {
  std::string text;
  for (const std::string& a : argv)
    text += (text.empty() ? "" : " ") + a;
  return text;
}

// Reads `fd` to its end into `output`; false when `deadline` passes first.
bool read_until(int fd, std::string& output, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, static_cast<int>(left.count()));
    // A poll error other than EINTR counts as the end of output, not as a timeout.
    if (ready < 0 && errno != EINTR)
      return true;
    if (ready <= 0)
      continue;
    char buffer[512];
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      output.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      return true;
  }
}

}  // namespace

// Only standard output is captured; standard error goes wherever the test process's does.
CommandResult run_on_display(const std::string& display, const std::vector<std::string>& argv_in,
                             std::chrono::milliseconds limit) {
  CommandResult result;
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> env = environment_with_display(display);
  auto args = c_strings(argv);
  auto envp = c_strings(env);
  int out[2];
  if (argv.empty() || pipe2(out, O_CLOEXEC) != 0)
    return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The dup2 action clears close-on-exec on the child's fd 1, while its copy of the pipe's read
  // end stays close-on-exec and is closed at exec.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The write end is closed right after the spawn so that read_until sees end of file when the
  // command exits.
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    return result;
  }
  if (!read_until(out[0], result.output, std::chrono::steady_clock::now() + limit)) {
    result.timed_out = true;
    // Only the command itself is killed, not anything it started.
    kill(pid, SIGKILL);
    std::fprintf(stderr, "`%s` on %s still ran after %lld ms: killed\n", joined(argv).c_str(),
                 display.c_str(), static_cast<long long>(limit.count()));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A timeout or an abnormal end yields -1 instead of an exit code.
  result.status = !result.timed_out && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Reruns xdotool search every 20 ms until its first output line is a window id, the owner process
// has ended, or the limit passes. Each search may itself use up to the whole limit.
std::optional<std::uint64_t> wait_for_window(const std::string& display,
                                             const std::vector<std::string>& search, pid_t owner,
                                             std::string* why, std::chrono::milliseconds limit) {
  std::vector<std::string> argv = {"xdotool", "search"};
  argv.insert(argv.end(), search.begin(), search.end());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const CommandResult found = run_on_display(display, argv, limit);
    const std::string first = found.output.substr(0, found.output.find('\n'));
    // Only an all-digit first line counts: output "4194312\n4194320\n" yields 4194312.
    if (found.status == 0 && !first.empty() && first.find_first_not_of("0123456789") == std::string::npos)
      return std::stoull(first);
    int status = 0;
    // WNOHANG reaps the owner here if it has ended, and its exit code or signal goes into the
    // message.
    if (owner > 0 && waitpid(owner, &status, WNOHANG) == owner) {
      set_error(why, "the program that should open it ended first (" +
                         (WIFEXITED(status) ? "status " + std::to_string(WEXITSTATUS(status))
                                            : "signal " + std::to_string(WTERMSIG(status))) +
                         ")");
      return std::nullopt;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      set_error(why, "no window `" + joined(argv) + "` finds on " + display + " within " +
                         std::to_string(limit.count()) + " ms");
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

bool xdotool(const std::string& display, const std::vector<std::string>& arguments) {
  std::vector<std::string> argv = {"xdotool"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return run_on_display(display, argv).status == 0;
}

// Parses the X=, Y=, WIDTH= and HEIGHT= lines of --shell output, each matched only at the start of
// the text or right after a newline. Unless all four are found, the result is empty.
std::optional<WindowGeometry> window_geometry(const std::string& display, std::uint64_t window) {
  const CommandResult r =
      run_on_display(display, {"xdotool", "getwindowgeometry", "--shell", std::to_string(window)});
  if (r.status != 0)
    return std::nullopt;
  WindowGeometry g;
  int found = 0;
  for (const char* key : {"X=", "Y=", "WIDTH=", "HEIGHT="}) {
    const std::size_t at = r.output.find(std::string("\n") + key);
    const std::size_t start =
        at == std::string::npos ? (r.output.rfind(key, 0) == 0 ? 0 : std::string::npos) : at + 1;
    if (start == std::string::npos)
      continue;
    const int value = std::atoi(r.output.c_str() + start + std::strlen(key));
    ++found;
    // The first letters of the four keys differ, so each key fills exactly one field.
    if (key[0] == 'X')
      g.x = value;
    if (key[0] == 'Y')
      g.y = value;
    if (key[0] == 'W')
      g.width = value;
    if (key[0] == 'H')
      g.height = value;
  }
  if (found != 4)
    return std::nullopt;
  return g;
}

std::optional<WindowOnScreen> window_on_screen(const std::string& display, std::uint64_t window) {
  const CommandResult r =
      run_on_display(display, {"xwininfo", "-stats", "-tree", "-id", std::to_string(window)});
  if (r.status != 0)
    return std::nullopt;
  // Returns the text from just after the label to the end of that line; atoi later skips the
  // leading spaces.
  const auto line = [&](const char* label) -> std::optional<std::string> {
    const std::size_t at = r.output.find(label);
    if (at == std::string::npos)
      return std::nullopt;
    const std::size_t start = at + std::strlen(label);
    return r.output.substr(start, r.output.find('\n', start) - start);
  };
  const auto x = line("Absolute upper-left X:");
  const auto y = line("Absolute upper-left Y:");
  const auto state = line("Map State:");
  const auto parent = line("Parent window id:");
  if (!x || !y || !state || !parent)
    return std::nullopt;
  WindowOnScreen w;
  w.position = {std::atoi(x->c_str()), std::atoi(y->c_str())};
  w.viewable = state->find("IsViewable") != std::string::npos;
  // The window counts as framed whenever its parent is not the root window.
  w.framed = parent->find("(the root window)") == std::string::npos;
  return w;
}

std::optional<std::uint32_t> window_pixel(const std::string& display, std::uint64_t window, int x, int y) {
  const CommandResult r = run_on_display(
      display, {HARROW_WINDOW_PIXEL_PROGRAM, std::to_string(window), std::to_string(x), std::to_string(y)});
  // Output shorter than six characters is rejected; anything else is read as a hexadecimal number.
  if (r.status != 0 || r.output.size() < 6)
    return std::nullopt;
  return static_cast<std::uint32_t>(std::strtoul(r.output.c_str(), nullptr, 16));
}

pid_t start_on_display(const std::string& display, const std::vector<std::string>& argv,
                       const std::vector<std::string>& environment) {
  return start_child(display, argv, false, environment);
}

// Polls every 10 ms. Returns the exit code, or -1 when the process was killed by a signal, cannot
// be waited for, or is still running at the limit, in which case it is killed and reaped.
int wait_for_exit(pid_t pid, int limit_ms) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
  int status = 0;
  for (;;) {
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0)
      return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// Looks for an executable twm in each PATH folder, or in /usr/bin and /bin when PATH is unset.
// Empty entries are skipped: "a::b" checks a/twm and then b/twm.
bool WindowManager::installed() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= folders.size();) {
    std::size_t end = folders.find(':', start);
    if (end == std::string::npos)
      end = folders.size();
    const std::string candidate = folders.substr(start, end - start) + "/twm";
    if (end > start && access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

std::unique_ptr<WindowManager> WindowManager::start(const std::string& display, std::string* error) {
  // twm has been seen to end at once now and then on a loaded machine, right after its display
  // came up, and to start the next time: a few tries, and its status in the error after the last.
  constexpr int kTries = 3;
  int status = 0;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    // An empty configuration: twm's built-in defaults, whatever is in the user's home.
    const pid_t pid = start_child(display, {"twm", "-f", "/dev/null"}, true);
    if (pid < 0) {
      set_error(error, "cannot start twm");
      return nullptr;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
      // Success as soon as the check program reports a manager; the returned object then owns the
      // twm process.
      if (window_manager_running(display))
        return std::unique_ptr<WindowManager>(new WindowManager(pid));
      // An ended twm is reaped here and leads to the next try.
      ended = waitpid(pid, &status, WNOHANG) == pid;
      if (!ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A twm that is still running but not managing the screen is ended without further tries.
    if (!ended) {
      end_process(pid);
      set_error(error, "twm did not manage the screen within 10 s");
      return nullptr;
    }
  }
  set_error(error, "twm ended at once " + std::to_string(kTries) + " times (last status " +
                       std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status)) +
                       "; are its core fonts, xfonts-base and xfonts-75dpi, installed?)");
  return nullptr;
}

WindowManager::~WindowManager() { end_process(pid_); }

// True when the check program exits with status 0.
bool window_manager_running(const std::string& display) {
  return run_on_display(display, {HARROW_WINDOW_MANAGER_CHECK_PROGRAM}).status == 0;
}

// Runs the close-request helper with the window id and reports whether it exited with status 0.
bool send_close_request(const std::string& display, std::uint64_t window) {
  return run_on_display(display, {HARROW_SEND_CLOSE_PROGRAM, std::to_string(window)}).status == 0;
}

}  // namespace harrow::testing
