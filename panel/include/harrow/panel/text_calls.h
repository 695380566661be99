#ifndef HARROW_PANEL_TEXT_CALLS_H
#define HARROW_PANEL_TEXT_CALLS_H

// The numeric and rich text functions the numbered layer forwards to (f049 and f054, f066). The
// build finds the text layer's headers that declare them and names them here.

#if defined(HARROW_PANEL_NUMERIC_TEXT_HEADER)
#include HARROW_PANEL_NUMERIC_TEXT_HEADER
#define HARROW_PANEL_HAS_NUMERIC_TEXT 1
#else
#define HARROW_PANEL_HAS_NUMERIC_TEXT 0
#endif

#if defined(HARROW_PANEL_RICH_TEXT_HEADER)
#include HARROW_PANEL_RICH_TEXT_HEADER
#define HARROW_PANEL_HAS_RICH_TEXT 1
#else
#define HARROW_PANEL_HAS_RICH_TEXT 0
#endif

#endif
