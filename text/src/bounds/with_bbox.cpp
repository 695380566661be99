// The drawing calls with bounds. Collecting the bounds of drawn text is not switched on
// anywhere in this system, so each draws exactly as its plain call.

#include <cstdint>

#include "vgl/numeric_text.h"
#include "vgl/rich_text.h"
#include "vgl/text.h"
#include "vgl/text_bounds.h"

// The arguments pass through unchanged, so checks and results are those of vgluWriteText.
extern "C" void vgluWriteTextWithBBox(float x, float y, const char* string, std::int32_t length) {
  vgluWriteText(x, y, string, length);
}

extern "C" void vgluWriteTextUnicodeWithBBox(float x, float y, const std::int32_t* codes,
                                             std::int32_t count) {
  vgluWriteTextUnicode(x, y, codes, count);
}

// Line splitting and alignment are those of vgluWriteTextMultiline; nothing is measured here.
extern "C" void vgluWriteTextMultilineWithBBox(float x, float y, const char* string, std::int32_t length) {
  vgluWriteTextMultiline(x, y, string, length);
}

extern "C" void vgluWriteTextMultilineUnicodeWithBBox(float x, float y, const std::int32_t* codes,
                                                      std::int32_t count) {
  vgluWriteTextMultilineUnicode(x, y, codes, count);
}

// The area corners are forwarded in the caller's order, and vgluWriteTextArea handles any
// ordering.
extern "C" void vgluWriteTextAreaWithBBox(float x1, float y1, float x2, float y2, const char* string,
                                          std::int32_t length) {
  vgluWriteTextArea(x1, y1, x2, y2, string, length);
}

extern "C" void vgluWriteTextAreaUnicodeWithBBox(float x1, float y1, float x2, float y2,
                                                 const std::int32_t* codes, std::int32_t count) {
  vgluWriteTextAreaUnicode(x1, y1, x2, y2, codes, count);
}

// Rich-text commands are read by vgluWriteRichText alone.
extern "C" void vgluWriteRichTextWithBBox(float x, float y, const char* string, std::int32_t length) {
  vgluWriteRichText(x, y, string, length);
}

// The format pointer is forwarded as given, and any writes to it are the plain call's.
extern "C" void vgluWriteFloatWithBBox(float x, float y, float value, vglu_float_format* format) {
  vgluWriteFloat(x, y, value, format);
}
