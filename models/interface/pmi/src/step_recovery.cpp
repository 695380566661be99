#include "step_recovery.h"

#include <pthread.h>
#include <cfenv>
#include <csetjmp>
#include <csignal>

namespace harrow::pmi {
namespace {

sigjmp_buf matherr_env;
volatile sig_atomic_t stepping = 0;
volatile sig_atomic_t abandonCode = 0;
pthread_t steppingThread;
struct sigaction hostAction;

void onMathTrap(int, siginfo_t* info, void*) {
  if (stepping != 0 && pthread_equal(pthread_self(), steppingThread) != 0) {
    abandonCode = info->si_code > 0 ? info->si_code : 1;
    siglongjmp(matherr_env, 1);
  }
  // Not ours: give the signal back to the host's disposition; returning re-raises it.
  sigaction(SIGFPE, &hostAction, nullptr);
}

bool installTrapHandler() {
  struct sigaction action {};
  action.sa_sigaction = onMathTrap;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  return sigaction(SIGFPE, &action, &hostAction) == 0;
}

}  // namespace

int runRecoverable(int (*step)()) {
  // Traps are off in the usual case: then no handler is needed and the step costs a setjmp.
  const bool guarded = fegetexcept() != 0 && installTrapHandler();
  std::fenv_t hostEnvironment{};
  if (guarded) {
    std::fegetenv(&hostEnvironment);
    steppingThread = pthread_self();
    stepping = 1;
  }
  int result;
  if (sigsetjmp(matherr_env, guarded ? 1 : 0) == 0) {
    result = step();
  } else {
    // The handler ran on a fresh floating-point state: give the host its own back.
    std::fesetenv(&hostEnvironment);
    result = -abandonCode;
  }
  if (guarded) {
    stepping = 0;
    sigaction(SIGFPE, &hostAction, nullptr);
  }
  return result;
}

}  // namespace harrow::pmi
