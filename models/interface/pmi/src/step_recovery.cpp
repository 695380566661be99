#include "step_recovery.h"

#include <pthread.h>
#include <cfenv>
#include <csetjmp>
#include <csignal>

namespace harrow::pmi {
namespace {

sigjmp_buf matherr_env;
volatile sig_atomic_t stepping = 0;
volatile sig_atomic_t abandon_code = 0;
pthread_t stepping_thread;
struct sigaction host_action;

void on_math_trap(int, siginfo_t* info, void*) {
  if (stepping != 0 && pthread_equal(pthread_self(), stepping_thread) != 0) {
    abandon_code = info->si_code > 0 ? info->si_code : 1;
    siglongjmp(matherr_env, 1);
  }
  // Not ours: give the signal back to the host's disposition; returning re-raises it.
  sigaction(SIGFPE, &host_action, nullptr);
}

bool install_trap_handler() {
  struct sigaction action {};
  action.sa_sigaction = on_math_trap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGFPE, &action, &host_action) == 0;
}

}  // namespace

int run_recoverable(int (*step)()) {
  // Traps are off in the usual case: then no handler is needed and the step costs a setjmp.
  const bool guarded = fegetexcept() != 0 && install_trap_handler();
  std::fenv_t host_environment{};
  if (guarded) {
    std::fegetenv(&host_environment);
    stepping_thread = pthread_self();
    stepping = 1;
  }
  int result;
  if (sigsetjmp(matherr_env, guarded ? 1 : 0) == 0) {
    result = step();
  } else {
    // The handler ran on a fresh floating-point state: give the host its own back.
    std::fesetenv(&host_environment);
    result = -abandon_code;
  }
  if (guarded) {
    stepping = 0;
    sigaction(SIGFPE, &host_action, nullptr);
  }
  return result;
}

}  // namespace harrow::pmi
