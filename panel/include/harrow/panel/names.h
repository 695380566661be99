#ifndef HARROW_PANEL_NAMES_H
#define HARROW_PANEL_NAMES_H

// Names of the generated panel's own functions and tables: the panel name, an underscore and the
// object's entry point (harrowPanel_LED_1_draw). The display plug-in's copy of the panel carries
// the extra prefix PNL1_ so that a simulator can load it beside other panels.

#include "harrow/flavour.h"

#if HARROW_PLUGIN_BUILD
#define HARROW_PANEL(name) PNL1_harrowPanel_##name
#else
#define HARROW_PANEL(name) harrowPanel_##name
#endif

#endif
