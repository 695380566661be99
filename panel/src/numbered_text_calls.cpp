// The numbered calls of the numeric text layer (f049, f054) and of the rich text layer (f066).

#include <type_traits>

#include "harrow/panel/numbered_calls.h"

#define HARROW_PANEL_CHECK_CALL(number, target) \
  static_assert(std::is_same_v<decltype(number), decltype(target)>, #number " has the type of " #target);
HARROW_PANEL_NUMERIC_TEXT_CALLS(HARROW_PANEL_CHECK_CALL)
HARROW_PANEL_RICH_TEXT_CALLS(HARROW_PANEL_CHECK_CALL)

extern "C" {

#if HARROW_PANEL_HAS_NUMERIC_TEXT
void f049(int32_t colour, int32_t font, int32_t line_width) {
  vglSetSecondFontAttributes(colour, font, line_width);
}
void f054(float x, float y, float value, vglu_float_format* format) { vgluWriteFloat(x, y, value, format); }
#endif

#if HARROW_PANEL_HAS_RICH_TEXT
void f066(float x, float y, const char* string, int32_t length) { vgluWriteRichText(x, y, string, length); }
#endif

}  // extern "C"
