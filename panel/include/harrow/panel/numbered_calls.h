#ifndef HARROW_PANEL_NUMBERED_CALLS_H
#define HARROW_PANEL_NUMBERED_CALLS_H

// The numbered drawing calls: every graphics call of the panel goes through one of these. Each
// entry has exactly the type of the library function it forwards to (declared with decltype, and
// checked again where they are defined), so no argument is narrowed or converted on the way.
// f059 and f225 convert between points and screen positions in the display plug-in, and between
// points and pixels in the program.

#include "harrow/flavour.h"
#include "harrow/panel/text_calls.h"
#include "vgl/text.h"
#include "vgl/vgl.h"

#if HARROW_PLUGIN_BUILD
#define HARROW_PANEL_F059_TARGET vglConvertPointToScreen
#define HARROW_PANEL_F225_TARGET vglConvertScreenToPoint
#else
#define HARROW_PANEL_F059_TARGET vglConvertPointToPixel
#define HARROW_PANEL_F225_TARGET vglConvertPixelToPoint
#endif

// X(number, target) for every entry of the layer.
#define HARROW_PANEL_GRAPHICS_CALLS(X)         \
  X(f001, vglBegin)                            \
  X(f002, vglEnd)                              \
  X(f003, vglBindTexture)                      \
  X(f005, vglClipBox)                          \
  X(f006, vglClipPlane)                        \
  X(f008, vglEnable)                           \
  X(f009, vglDisable)                          \
  X(f013, vglIndexColori)                      \
  X(f014, vglIndexLineStipplei)                \
  X(f015, vglIndexLineWidthi)                  \
  X(f016, vglLoadIdentity)                     \
  X(f019, vglPushMatrix)                       \
  X(f020, vglPopMatrix)                        \
  X(f022, vglRotatef)                          \
  X(f023, vglScalef)                           \
  X(f027, vglTranslatef)                       \
  X(f030, vgluArcSector2f)                     \
  X(f031, vgluCrown2f)                         \
  X(f034, vgluWriteText)                       \
  X(f035, vglVertex2f)                         \
  X(f036, vglTransparency8)                    \
  X(f037, vglTexImage2Dubv)                    \
  X(f039, vglCompressedTexImage2D)             \
  X(f041, vglCircleActiveAreaGetStatus)        \
  X(f042, vglCircleActiveAreaGetRate)          \
  X(f043, vglCircleActiveAreaGetAngle)         \
  X(f044, vglRectangleActiveAreaGetStatus)     \
  X(f045, vglRectangleActiveAreaGetWidthRate)  \
  X(f046, vglRectangleActiveAreaGetHeightRate) \
  X(f047, vglShapeActiveAreaGetStatus)         \
  X(f048, vglIndexFonti)                       \
  X(f050, vglSetTextAlignment)                 \
  X(f051, vgluArcSegment)                      \
  X(f052, vglFormatTexture)                    \
  X(f053, vgluWriteTextArea)                   \
  X(f055, vgluDrawBitmap)                      \
  X(f056, vglSetActiveMasks)                   \
  X(f057, vglBeginScissor)                     \
  X(f058, vglEndScissor)                       \
  X(f059, HARROW_PANEL_F059_TARGET)            \
  X(f060, vglAllocateMaskID)                   \
  X(f061, vglFreeMaskID)                       \
  X(f062, vgluWriteTextUnicode)                \
  X(f063, vgluWriteTextAreaUnicode)            \
  X(f064, vglRestoreStates)                    \
  X(f065, vglGetActiveMasks)                   \
  X(f067, vglTexVertex4f)                      \
  X(f068, vglSetLineCaps)                      \
  X(f069, vgluWriteTextMultiline)              \
  X(f070, vgluWriteTextMultilineUnicode)       \
  X(f071, vglGetArcSegmentBounds)              \
  X(f072, vgluArcEllipse2f)                    \
  X(f073, vglPushMatrixAndTranslate)           \
  X(f074, vglPopMatrixAndTranslate)            \
  X(f075, vglIndexFontLineWidthi)              \
  X(f221, vglBeginStaticSequence)              \
  X(f222, vglEndStaticSequence)                \
  X(f223, vglCallStaticSequence)               \
  X(f225, HARROW_PANEL_F225_TARGET)

// The calls of the numeric text layer, and of the rich text layer.
#if HARROW_PANEL_HAS_NUMERIC_TEXT
#define HARROW_PANEL_NUMERIC_TEXT_CALLS(X) \
  X(f049, vglSetSecondFontAttributes)      \
  X(f054, vgluWriteFloat)
#else
#define HARROW_PANEL_NUMERIC_TEXT_CALLS(X)
#endif
#if HARROW_PANEL_HAS_RICH_TEXT
#define HARROW_PANEL_RICH_TEXT_CALLS(X) X(f066, vgluWriteRichText)
#else
#define HARROW_PANEL_RICH_TEXT_CALLS(X)
#endif

#define HARROW_PANEL_DECLARE_CALL(number, target) decltype(target) number;

extern "C" {
HARROW_PANEL_GRAPHICS_CALLS(HARROW_PANEL_DECLARE_CALL)
HARROW_PANEL_NUMERIC_TEXT_CALLS(HARROW_PANEL_DECLARE_CALL)
HARROW_PANEL_RICH_TEXT_CALLS(HARROW_PANEL_DECLARE_CALL)
}

#endif
