#ifndef HARROW_FLAVOUR_H
#define HARROW_FLAVOUR_H

/* The code shared by the panel program and the display plug-in is compiled twice; the build
 * sets HARROW_PLUGIN_BUILD to 0 for the program and to 1 for the plug-in. */
#ifndef HARROW_PLUGIN_BUILD
#error "HARROW_PLUGIN_BUILD must be set by the build (0 program, 1 display plug-in)"
#endif

#ifdef __cplusplus
namespace harrow {
inline constexpr bool kPluginBuild = HARROW_PLUGIN_BUILD != 0;
}
#endif

#endif
