#ifndef HARROW_PMI_STEP_RECOVERY_H
#define HARROW_PMI_STEP_RECOVERY_H

namespace harrow::pmi {

// Runs one model step behind the recovery point and returns its result, or -code when the step
// was abandoned. While the caller has floating-point traps enabled, a math trap (SIGFPE) raised
// by the step abandons it with the trap's si_code instead of ending the host process; the
// caller's floating-point environment and SIGFPE disposition are put back afterwards.
// The step must be plain C-style code: the jump leaves no C++ object behind.
int run_recoverable(int (*step)());

}  // namespace harrow::pmi

#endif
