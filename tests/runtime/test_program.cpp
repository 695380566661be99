// The test panel as a program, for looking at it by hand and for tests that run a whole
// process: `runtime_test_program [options]` takes the panel program's options.

#include "harrow/runtime/program.h"
#include "test_panel.h"

int main(int argc, char** argv) {
  return harrow_run_program(&harrow::testing::TestPanel::synchronous(), argc, argv);
}
