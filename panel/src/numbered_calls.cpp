// The numbered drawing calls. Each definition must match the decltype declaration of the header
// exactly (two C functions of one name cannot overload), so an entry can neither widen nor
// narrow an argument; the static_asserts below say it once more for every entry.

#include "harrow/panel/numbered_calls.h"

#include <type_traits>

// For each entry, the numbered function's type must equal its vgl target's type, otherwise
// compilation stops with the message that names both.
#define HARROW_PANEL_CHECK_CALL(number, target) \
  static_assert(std::is_same_v<decltype(number), decltype(target)>, #number " has the type of " #target);
// The list macro expands the check once per graphics call in the list.
HARROW_PANEL_GRAPHICS_CALLS(HARROW_PANEL_CHECK_CALL)

#if HARROW_PLUGIN_BUILD
static_assert(std::is_same_v<decltype(f059), decltype(vglConvertPointToScreen)>);
// f059 and f225 convert to and from screen coordinates in the plug-in build and pixel coordinates
// in the program. Their forwarding macros have to name the same pair as these asserts.
static_assert(std::is_same_v<decltype(f225), decltype(vglConvertScreenToPoint)>);
#else
static_assert(std::is_same_v<decltype(f059), decltype(vglConvertPointToPixel)>);
static_assert(std::is_same_v<decltype(f225), decltype(vglConvertPixelToPoint)>);
#endif

extern "C" {

// f001 and f002 bracket one primitive, and the f035 vertices or f051 arc segments issued between
// them make it up.
void f001(int32_t mode) { vglBegin(mode); }
void f002() { vglEnd(); }
void f003(int32_t target, int32_t index) { vglBindTexture(target, index); }
void f005(int32_t box, uint8_t outside, float x1, float y1, float x2, float y2) {
  vglClipBox(box, outside, x1, y1, x2, y2);
}
void f006(uint32_t identifier, float x, float y, float angle, uint8_t flip) {
  vglClipPlane(identifier, x, y, angle, flip);
}
// f008 and f009 switch a capability such as kTexture or kPolygonSmooth on and off.
void f008(int32_t capability) { vglEnable(capability); }
void f009(int32_t capability) { vglDisable(capability); }
void f013(int32_t index) { vglIndexColori(index); }
void f014(int32_t index) { vglIndexLineStipplei(index); }
void f015(int32_t index) { vglIndexLineWidthi(index); }
void f016() { vglLoadIdentity(); }
// Each f019 must be matched by an f020 at the same nesting level.
void f019() { vglPushMatrix(); }
void f020() { vglPopMatrix(); }
void f022(float angle) { vglRotatef(angle); }
void f023(float sx, float sy) { vglScalef(sx, sy); }
void f027(float x, float y) { vglTranslatef(x, y); }
void f030(float x, float y, float radius, float start_angle, float end_angle, uint8_t direction,
          uint8_t type) {
  // f030 is reached through sector() in drawing.h, which always passes direction 1.
  vgluArcSector2f(x, y, radius, start_angle, end_angle, direction, type);
}
void f031(float x, float y, float radius, float width, float start_angle, float end_angle, uint8_t direction,
          uint8_t type) {
  vgluCrown2f(x, y, radius, width, start_angle, end_angle, direction, type);
}
void f034(float x, float y, const char* string, int32_t length) { vgluWriteText(x, y, string, length); }
void f035(float x, float y) { vglVertex2f(x, y); }
void f036(int32_t value) { vglTransparency8(value); }
void f037(int32_t index, int32_t kind, int32_t width, int32_t height, const uint8_t* pixels,
          int32_t stretch) {
  vglTexImage2Dubv(index, kind, width, height, pixels, stretch);
}
void f039(int32_t index, int32_t kind, int32_t width, int32_t height, int32_t word_count,
          const uint32_t* words, int32_t stretch) {
  vglCompressedTexImage2D(index, kind, width, height, word_count, words, stretch);
}
// The active-area calls take the pointer first and the area after it. f041 and f044 answer whether
// the pointer is inside, and f042, f045 and f046 give a rate.
vgl_boolean f041(float px, float py, float cx, float cy, float radius) {
  return vglCircleActiveAreaGetStatus(px, py, cx, cy, radius);
}
float f042(float px, float py, float cx, float cy, float radius) {
  return vglCircleActiveAreaGetRate(px, py, cx, cy, radius);
}
// The knob reads its pointer angle through this call.
float f043(float px, float py, float cx, float cy) { return vglCircleActiveAreaGetAngle(px, py, cx, cy); }
vgl_boolean f044(float px, float py, float x1, float y1, float x2, float y2) {
  return vglRectangleActiveAreaGetStatus(px, py, x1, y1, x2, y2);
}
float f045(float px, float py, float x1, float y1, float x2, float y2) {
  return vglRectangleActiveAreaGetWidthRate(px, py, x1, y1, x2, y2);
}
float f046(float px, float py, float x1, float y1, float x2, float y2) {
  return vglRectangleActiveAreaGetHeightRate(px, py, x1, y1, x2, y2);
}
vgl_boolean f047(float px, float py, int32_t count, const float* vertices) {
  return vglShapeActiveAreaGetStatus(px, py, count, vertices);
}
void f048(int32_t index) { vglIndexFonti(index); }
void f050(int32_t horizontal, int32_t vertical) { vglSetTextAlignment(horizontal, vertical); }
// This adds an arc to the primitive that is currently open, which is how the scale window gets its
// curved edges.
void f051(uint8_t direction, float angle) { vgluArcSegment(direction, angle); }
void f052(int32_t count, const float* xs, const float* ys, float repeat_x, float repeat_y, uint8_t anchor_x,
          uint8_t anchor_y) {
  vglFormatTexture(count, xs, ys, repeat_x, repeat_y, anchor_x, anchor_y);
}
void f053(float x1, float y1, float x2, float y2, const char* string, int32_t length) {
  vgluWriteTextArea(x1, y1, x2, y2, string, length);
}
void f055(int32_t index, float x, float y) { vgluDrawBitmap(index, x, y); }
// f056 replaces the whole set of active mask identifiers, and 0 clears it. f065 reads the current
// set back.
void f056(uint32_t identifiers) { vglSetActiveMasks(identifiers); }
void f057(float width, float height) { vglBeginScissor(width, height); }
void f058() { vglEndScissor(); }
// The target is chosen per build through HARROW_PANEL_F059_TARGET, which the asserts above check.
void f059(float x, float y, float* out_x, float* out_y) { HARROW_PANEL_F059_TARGET(x, y, out_x, out_y); }
// f060 allocates a mask identifier of the given kind, and f061 releases identifiers.
uint32_t f060(int32_t kind) { return vglAllocateMaskID(kind); }
void f061(uint32_t identifiers) { vglFreeMaskID(identifiers); }
void f062(float x, float y, const int32_t* codes, int32_t count) { vgluWriteTextUnicode(x, y, codes, count); }
void f063(float x1, float y1, float x2, float y2, const int32_t* codes, int32_t count) {
  vgluWriteTextAreaUnicode(x1, y1, x2, y2, codes, count);
}
void f064() { vglRestoreStates(); }
uint32_t f065() { return vglGetActiveMasks(); }
void f067(float x, float y, float s, float t) { vglTexVertex4f(x, y, s, t); }
void f068(int32_t caps) { vglSetLineCaps(caps); }
void f069(float x, float y, const char* string, int32_t length) {
  vgluWriteTextMultiline(x, y, string, length);
}
void f070(float x, float y, const int32_t* codes, int32_t count) {
  vgluWriteTextMultilineUnicode(x, y, codes, count);
}
void f071(uint8_t direction, float angle, float x1, float y1, float x2, float y2, float* xmin, float* ymin,
          float* xmax, float* ymax) {
  vglGetArcSegmentBounds(direction, angle, x1, y1, x2, y2, xmin, ymin, xmax, ymax);
}
void f072(float x, float y, float rx, float ry, float start_angle, float end_angle, uint8_t direction,
          uint8_t type) {
  vgluArcEllipse2f(x, y, rx, ry, start_angle, end_angle, direction, type);
}
// f073 pushes the matrix and translates in one call. Each f073 needs exactly one f074, and the
// panel draws rely on that pairing to undo their offsets.
void f073(float x, float y) { vglPushMatrixAndTranslate(x, y); }
void f074() { vglPopMatrixAndTranslate(); }
void f075(int32_t index) { vglIndexFontLineWidthi(index); }
uint32_t f221(float x, float y, float xmin, float ymin, float xmax, float ymax) {
  // f221 opens a static sequence and returns a uint32_t, the same type that f223 takes to replay a
  // sequence. f222 closes the open one.
  return vglBeginStaticSequence(x, y, xmin, ymin, xmax, ymax);
}
void f222() { vglEndStaticSequence(); }
void f223(uint32_t list) { vglCallStaticSequence(list); }
void f225(float x, float y, float* out_x, float* out_y) { HARROW_PANEL_F225_TARGET(x, y, out_x, out_y); }

}  // extern "C"
