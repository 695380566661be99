/*
 * Runs harrowSim, or `run.program`, in a forked child with the requested environment, working
 * directory, standard streams and file-size limit. The parent polls the child every 5 ms until it
 * exits, sending SIGINT once after `interrupt_after_seconds` and killing it at `timeout_seconds`.
 * Standard output and error go to files in a scratch folder, which `run_sim` reads back and then
 * removes. `lines` and `fields` split that captured text into rows and comma-separated cells.
 * `SimFolder` gives each test its own folder, created in `SetUp` and removed in `TearDown`, where
 * `file` writes input files.
 */
#include "sim_runner.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace harrow::test {

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

SimResult run_sim(const SimRun& run) {
  // The pid and a `std::rand` number keep test processes and successive runs from sharing one
  // scratch folder.
  const fs::path scratch = fs::temp_directory_path() /
                           ("harrowsim_run_" + std::to_string(getpid()) + "_" + std::to_string(std::rand()));
  fs::create_directories(scratch);
  // When `stdout_file` is given, the child writes there and `result.out` stays empty; the caller
  // reads that file itself.
  const fs::path out_path = run.stdout_file.empty() ? scratch / "out" : fs::path(run.stdout_file);
  const fs::path err_path = scratch / "err";
  std::vector<std::string> argv = {run.program};
  argv.insert(argv.end(), run.args.begin(), run.args.end());
  const pid_t child = fork();
  if (child == 0) {
    // Every setup failure in the child ends it with `_exit(127)`, so none of the parent's copied
    // destructors or test handlers run; the parent then reports status 127.
    if (!run.working_directory.empty() && chdir(run.working_directory.c_str()) != 0)
      _exit(127);
    for (const auto& [name, value] : run.env)
      setenv(name.c_str(), value.c_str(), 1);
    const int in = open(run.stdin_file.empty() ? "/dev/null" : run.stdin_file.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0)
      _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // The limit is set after the redirections and before `execv`, so it applies to harrowSim's own
    // writes; a write beyond it fails in the child.
    if (run.file_size_limit > 0) {
      const rlimit limit{static_cast<rlim_t>(run.file_size_limit), static_cast<rlim_t>(run.file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> raw;
    for (std::string& a : argv)
      raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    _exit(127);
  }
  // The status stays -1 when the fork failed, the run timed out or the child ended by a signal.
  SimResult result{-1, "", "", false};
  if (child < 0)
    return result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(run.timeout_seconds);
  const auto interrupt_at =
      std::chrono::steady_clock::now() + std::chrono::duration<double>(run.interrupt_after_seconds);
  // With no interrupt time, the SIGINT step counts as already done.
  bool interrupted = run.interrupt_after_seconds <= 0;
  int status = 0;
  // `WNOHANG` lets the loop check both deadlines between sleeps; after the SIGINT, the child may
  // still exit normally and report its own status.
  while (waitpid(child, &status, WNOHANG) == 0) {
    if (!interrupted && std::chrono::steady_clock::now() > interrupt_at) {
      kill(child, SIGINT);
      interrupted = true;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child, SIGKILL);
      // The blocking wait reaps the killed child so that no zombie remains.
      waitpid(child, &status, 0);
      result.timed_out = true;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  if (!result.timed_out && WIFEXITED(status))
    result.status = WEXITSTATUS(status);
  if (run.stdout_file.empty())
    result.out = slurp(out_path);
  result.err = slurp(err_path);
  fs::remove_all(scratch);
  return result;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);)
    out.push_back(line);
  return out;
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, ',');)
    out.push_back(field);
  // `getline` yields no empty field after a trailing comma, so one is added: "5," gives {"5", ""},
  // and an empty line gives no fields.
  if (!line.empty() && line.back() == ',')
    out.emplace_back();
  return out;
}

void SimFolder::SetUp() {
  // Naming the folder by pid and test keeps parallel processes and tests apart; `remove_all`
  // clears leftovers from an earlier run with the same name.
  dir_ = fs::path(::testing::TempDir()) / ("harrowsim_" + std::to_string(getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::remove_all(dir_);
  fs::create_directories(dir_);
}

void SimFolder::TearDown() { fs::remove_all(dir_); }

std::string SimFolder::file(const std::string& name, const std::string& content) const {
  const fs::path p = dir_ / name;
  // The temporary stream is flushed and closed at the end of the statement, so the file is
  // complete when its path is returned.
  std::ofstream(p, std::ios::binary) << content;
  return p.string();
}

}  // namespace harrow::test
