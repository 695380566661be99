// harrowPanel: the panel in its own window, driven by the runtime's frame loop.

#include "harrow/panel/descriptor.h"
#include "harrow/runtime/program.h"

int main(int argc, char** argv) { return harrow_run_program(&g_application_data, argc, argv); }
