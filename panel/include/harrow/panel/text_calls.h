#ifndef HARROW_PANEL_TEXT_CALLS_H
#define HARROW_PANEL_TEXT_CALLS_H

// The numeric and rich text functions the numbered layer forwards to (f049, f054, f066). The
// build finds the headers that declare them and names them here; HARROW_PANEL_HAS_TEXT_CALLS is 1
// when the text layer provides all three.

#if defined(HARROW_PANEL_NUMERIC_TEXT_HEADER) && defined(HARROW_PANEL_RICH_TEXT_HEADER)
#include HARROW_PANEL_NUMERIC_TEXT_HEADER
#include HARROW_PANEL_RICH_TEXT_HEADER
#define HARROW_PANEL_HAS_TEXT_CALLS 1
#else
#define HARROW_PANEL_HAS_TEXT_CALLS 0
#endif

#endif
