// The numbered calls of the numeric and rich text layer (f049, f054, f066).

#include <type_traits>

#include "harrow/panel/numbered_calls.h"

#if HARROW_PANEL_HAS_TEXT_CALLS

#define HARROW_PANEL_CHECK_CALL(number, target) \
  static_assert(std::is_same_v<decltype(number), decltype(target)>, #number " has the type of " #target);
HARROW_PANEL_TEXT_CALLS(HARROW_PANEL_CHECK_CALL)

extern "C" {

void f049(int32_t color, int32_t font, int32_t line_width) {
  vglSetSecondFontAttributes(color, font, line_width);
}
void f054(float x, float y, float value, vglu_float_format* format) { vgluWriteFloat(x, y, value, format); }
void f066(float x, float y, const char* string, int32_t length) { vgluWriteRichText(x, y, string, length); }

}  // extern "C"

#endif
