// The frame recorder: while a frame is built, vgl_gl points to entries that write each call and
// its arguments into a stream of 32-bit words; at the end the stream is compared with the one
// last sent and replayed into the table the frame began with only when it differs.
//
// What a call reads from memory is copied at the call, since the library reuses its buffers
// within a frame: matrices, colours and clip planes whole, and for glDrawArrays the range of
// each enabled client array, packed. The array pointers themselves are not calls of the frame
// but state the recorder keeps (starting from what the context last gave GL); a replayed draw
// points GL to its copies, and after the replay GL gets the library's pointers back.
//
// The recorder's state belongs to the drawing thread, like the context (one per process).

#include "gl/frame_recorder.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <tuple>
#include <type_traits>
#include <vector>

#include "drawing/fill_switches.h"
#include "gl/convex_fans.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "vgl/frame.h"

bool vgl_frames_without_skip = false;
bool vgl_fans_as_drawn = false;
bool vgl_opaque_fills_blended = false;

namespace {

enum frame_op : std::uint32_t {
#define VGL_FRAME_OP(ret, name, params, args) kOp##name,
  VGL_GL_FUNCTIONS(VGL_FRAME_OP)
#undef VGL_FRAME_OP
      kOpCount
};

struct recorded_array {
  GLint size = 0;
  GLenum type = 0;
  GLsizei stride = 0;
  const void* pointer = nullptr;
  int enabled = -1;  // -1: not known in this frame
};

struct recorder {
  vgl_gl_table target{};  // where the frame goes: the table in place when it began
  std::vector<std::uint32_t> frame;
  std::vector<std::uint32_t> last;  // the calls of the last frame sent
  bool recording = false;
  bool sent_directly = false;  // this frame went to GL as it was built
  bool last_valid = false;
  recorded_array vertex;
  recorded_array texcoord;
  vgl_frame_counts counts{};
  std::vector<float> fan_triangles;  // a fan replayed as triangles; kept to be reused
  bool in_parts = false;             // a replay flushes GL after every kDrawsPerPart draws
};

// Small enough that the rasteriser starts soon after the frame's clear, large enough that the
// flushes stay few (the panel's frame has about 120 draws).
constexpr int kDrawsPerPart = 16;

recorder g_recorder;

template <class T>
constexpr bool kWordArgument = std::is_arithmetic_v<T> && sizeof(T) <= sizeof(std::uint32_t);

template <class T>
std::uint32_t to_word(T value) {
  if constexpr (std::is_floating_point_v<T>) {
    return std::bit_cast<std::uint32_t>(static_cast<float>(value));
  } else {
    return static_cast<std::uint32_t>(value);
  }
}

template <class T>
T from_word(const std::uint32_t*& p) {
  const std::uint32_t word = *p++;
  if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(std::bit_cast<float>(word));
  } else {
    return static_cast<T>(word);
  }
}

void put(std::uint32_t word) { g_recorder.frame.push_back(word); }

void put_bytes(const void* data, std::size_t bytes) {
  std::vector<std::uint32_t>& f = g_recorder.frame;
  const std::size_t at = f.size();
  f.resize(at + (bytes + 3) / 4, 0u);
  std::memcpy(f.data() + at, data, bytes);
}

void replay(const vgl_gl_table& gl, const std::vector<std::uint32_t>& frame);
void restore_array_pointers(const vgl_gl_table& gl);

// The frame so far goes to GL now, and the rest of it as it comes: for a call whose result the
// caller needs or whose data cannot be kept.
void send_directly() {
  recorder& r = g_recorder;
  if (!r.recording) {
    return;
  }
  replay(r.target, r.frame);
  restore_array_pointers(r.target);
  r.recording = false;
  r.sent_directly = true;
  vgl_gl = r.target;
}

// Every entry: recorded when its result is void and its arguments are plain values, else the
// frame is sent and the call made.
template <auto Member, frame_op Code, class R, class... A>
R recorded_call(A... arguments) {
  if constexpr (std::is_void_v<R> && (kWordArgument<A> && ...)) {
    if (g_recorder.recording) {
      put(Code);
      (put(to_word(arguments)), ...);
      return;
    }
  }
  send_directly();
  return (g_recorder.target.*Member)(arguments...);
}

template <auto Member, frame_op Code, class R, class... A>
constexpr auto recorded_entry(R (*vgl_gl_table::*)(A...)) {
  return &recorded_call<Member, Code, R, A...>;
}

using replayer = void (*)(const vgl_gl_table&, const std::uint32_t*&);

template <auto Member, class R, class... A>
void replay_call(const vgl_gl_table& gl, const std::uint32_t*& p) {
  if constexpr (std::is_void_v<R> && (kWordArgument<A> && ...)) {
    // Braced initialisation decodes the arguments in order.
    const std::tuple<A...> arguments{from_word<A>(p)...};
    std::apply(gl.*Member, arguments);
  }
}

template <auto Member, class R, class... A>
constexpr replayer replayer_for(R (*vgl_gl_table::*)(A...)) {
  return &replay_call<Member, R, A...>;
}

constexpr replayer kReplayers[kOpCount] = {
#define VGL_FRAME_REPLAYER(ret, name, params, args) replayer_for<&vgl_gl_table::name>(&vgl_gl_table::name),
    VGL_GL_FUNCTIONS(VGL_FRAME_REPLAYER)
#undef VGL_FRAME_REPLAYER
};

// ---- Calls that read memory ----------------------------------------------------------------

void record_floats(frame_op op, const GLfloat* values, std::size_t count) {
  put(op);
  put_bytes(values, count * sizeof(GLfloat));
}

// NOLINTBEGIN(readability-identifier-naming): each named after the GL entry it records
void record_LoadMatrixf(const GLfloat* m) { record_floats(kOpLoadMatrixf, m, 16); }
void record_MultMatrixf(const GLfloat* m) { record_floats(kOpMultMatrixf, m, 16); }
void record_Color4fv(const GLfloat* v) { record_floats(kOpColor4fv, v, 4); }
void record_ClipPlane(GLenum plane, const GLdouble* equation) {
  put(kOpClipPlane);
  put(plane);
  put_bytes(equation, 4 * sizeof(GLdouble));
}

recorded_array* client_array(GLenum array) {
  switch (array) {
    case GL_VERTEX_ARRAY:
      return &g_recorder.vertex;
    case GL_TEXTURE_COORD_ARRAY:
      return &g_recorder.texcoord;
    default:
      return nullptr;
  }
}

void record_VertexPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  g_recorder.vertex = {size, type, stride, pointer, g_recorder.vertex.enabled};
}
void record_TexCoordPointer(GLint size, GLenum type, GLsizei stride, const void* pointer) {
  g_recorder.texcoord = {size, type, stride, pointer, g_recorder.texcoord.enabled};
}

template <bool Enable>
void record_client_state(GLenum array) {
  recorded_array* known = client_array(array);
  if (known == nullptr) {
    send_directly();
    if (Enable) {
      g_recorder.target.EnableClientState(array);
    } else {
      g_recorder.target.DisableClientState(array);
    }
    return;
  }
  known->enabled = Enable ? 1 : 0;
  put(Enable ? kOpEnableClientState : kOpDisableClientState);
  put(array);
}

std::size_t type_bytes(GLenum type) {
  switch (type) {
    case GL_SHORT:
      return 2;
    case GL_INT:
    case GL_FLOAT:
      return 4;
    case GL_DOUBLE:
      return 8;
    default:
      return 0;
  }
}

// The element bytes of an array the draw reads, 0 when it cannot be copied.
std::size_t element_bytes(const recorded_array& array) {
  if (array.pointer == nullptr || array.size < 1 || array.size > 4 || array.stride < 0) {
    return 0;
  }
  return static_cast<std::size_t>(array.size) * type_bytes(array.type);
}

void put_array(const recorded_array& array, std::size_t element, GLint first, GLsizei count) {
  put(static_cast<std::uint32_t>(array.size));
  put(array.type);
  const std::size_t stride = array.stride != 0 ? static_cast<std::size_t>(array.stride) : element;
  const auto* base =
      static_cast<const std::uint8_t*>(array.pointer) + stride * static_cast<std::size_t>(first);
  if (stride == element) {
    put_bytes(base, element * static_cast<std::size_t>(count));
    return;
  }
  std::vector<std::uint32_t>& f = g_recorder.frame;
  const std::size_t at = f.size();
  f.resize(at + (element * static_cast<std::size_t>(count) + 3) / 4, 0u);
  auto* out = reinterpret_cast<std::uint8_t*>(f.data() + at);
  for (GLsizei i = 0; i < count; ++i) {
    std::memcpy(out + element * static_cast<std::size_t>(i), base + stride * static_cast<std::size_t>(i),
                element);
  }
}

void record_DrawArrays(GLenum mode, GLint first, GLsizei count) {
  const recorded_array& vertex = g_recorder.vertex;
  const recorded_array& texcoord = g_recorder.texcoord;
  const std::size_t vertex_element = vertex.enabled == 1 ? element_bytes(vertex) : 0;
  const std::size_t texcoord_element = texcoord.enabled == 1 ? element_bytes(texcoord) : 0;
  const bool copyable = vertex.enabled == 1 && vertex_element != 0 && texcoord.enabled >= 0 &&
                        (texcoord.enabled == 0 || texcoord_element != 0) && first >= 0 && count > 0;
  if (!copyable) {
    send_directly();
    g_recorder.target.DrawArrays(mode, first, count);
    return;
  }
  put(kOpDrawArrays);
  put(mode);
  put(static_cast<std::uint32_t>(count));
  put(static_cast<std::uint32_t>(texcoord.enabled));
  put_array(vertex, vertex_element, first, count);
  if (texcoord.enabled == 1) {
    put_array(texcoord, texcoord_element, first, count);
  }
}
// NOLINTEND(readability-identifier-naming)

vgl_gl_table recording_table() {
  vgl_gl_table table{};
#define VGL_FRAME_ENTRY(ret, name, params, args) \
  table.name = recorded_entry<&vgl_gl_table::name, kOp##name>(&vgl_gl_table::name);
  VGL_GL_FUNCTIONS(VGL_FRAME_ENTRY)
#undef VGL_FRAME_ENTRY
  table.LoadMatrixf = record_LoadMatrixf;
  table.MultMatrixf = record_MultMatrixf;
  table.Color4fv = record_Color4fv;
  table.ClipPlane = record_ClipPlane;
  table.VertexPointer = record_VertexPointer;
  table.TexCoordPointer = record_TexCoordPointer;
  table.EnableClientState = record_client_state<true>;
  table.DisableClientState = record_client_state<false>;
  table.DrawArrays = record_DrawArrays;
  return table;
}

const vgl_gl_table kRecordingTable = recording_table();

// ---- Replay ----------------------------------------------------------------------------------

const GLfloat* floats_at(const std::uint32_t*& p, std::size_t count) {
  const auto* values = reinterpret_cast<const GLfloat*>(p);
  p += count;
  return values;
}

// The state, followed through a replay, that decides how a fill may be sent at less cost for
// the same pixels.
//
// A fan of one colour may be drawn as other triangles over the same polygon (see
// gl/convex_fans.h): each of its pixels then gets the same value from whichever triangle covers
// it. Not so when a texture or the texture coordinates vary over it, when clip planes cut its
// triangles (where they cut depends on the triangle), or when polygons are not filled plainly.
//
// An untextured fill of an opaque colour blended with (source alpha, one minus source alpha),
// added, writes its colour and alpha as they are: blending is turned off for it. GL_BLEND is
// then sent only before a draw, as the draw needs it, and as the frame left it at the end.
//
// What the frame has not said is taken as not known, except the polygon modes, smoothing and
// stipple, which the library never changes from GL's defaults, and the blend equation, which it
// sets to another than GL_FUNC_ADD only for one draw of a smooth line (lines/line_rendering.cpp).
struct fill_state {
  bool texturing_off = false;
  std::uint32_t clip_planes_maybe_on = (1u << 6) - 1;
  bool polygon_smooth = false;
  bool polygon_stipple = false;
  bool front_filled = true;
  bool back_filled = true;
  int blend = -1;       // GL_BLEND as the frame sets it: 1 on, 0 off, -1 not known
  int blend_sent = -1;  // as sent to GL
  bool source_over = false;
  bool adding = true;
  bool opaque_colour = false;

  void set(GLenum capability, bool on) {
    if (capability >= GL_CLIP_PLANE0 && capability <= GL_CLIP_PLANE5) {
      const std::uint32_t plane = 1u << (capability - GL_CLIP_PLANE0);
      clip_planes_maybe_on = on ? clip_planes_maybe_on | plane : clip_planes_maybe_on & ~plane;
      return;
    }
    switch (capability) {
      case GL_TEXTURE_2D:
        texturing_off = !on;
        break;
      case GL_POLYGON_SMOOTH:
        polygon_smooth = on;
        break;
      case GL_POLYGON_STIPPLE:
        polygon_stipple = on;
        break;
      default:
        break;
    }
  }

  void set_polygon_mode(GLenum face, GLenum mode) {
    if (face != GL_BACK) {
      front_filled = mode == GL_FILL;
    }
    if (face != GL_FRONT) {
      back_filled = mode == GL_FILL;
    }
  }

  // Before the call `op` whose arguments start at `p` is replayed; false when the call is
  // GL_BLEND's switch, which is kept to be sent before the next draw.
  bool follow(frame_op op, const std::uint32_t* p) {
    switch (op) {
      case kOpEnable:
      case kOpDisable:
        if (p[0] == GL_BLEND && !vgl_opaque_fills_blended) {
          blend = op == kOpEnable ? 1 : 0;
          return false;
        }
        set(static_cast<GLenum>(p[0]), op == kOpEnable);
        break;
      case kOpPolygonMode:
        set_polygon_mode(static_cast<GLenum>(p[0]), static_cast<GLenum>(p[1]));
        break;
      case kOpBlendFunc:
        source_over = p[0] == GL_SRC_ALPHA && p[1] == GL_ONE_MINUS_SRC_ALPHA;
        break;
      case kOpBlendFuncSeparate:
        source_over = p[0] == GL_SRC_ALPHA && p[1] == GL_ONE_MINUS_SRC_ALPHA && p[2] == GL_SRC_ALPHA &&
                      p[3] == GL_ONE_MINUS_SRC_ALPHA;
        break;
      case kOpBlendEquation:
        adding = p[0] == GL_FUNC_ADD;
        break;
      case kOpColor4f:
      case kOpColor4fv:
        opaque_colour = std::bit_cast<float>(p[3]) == 1.0f;
        break;
      case kOpColor4ub:
        opaque_colour = p[3] == 255;
        break;
      default:
        break;
    }
    return true;
  }

  bool plain_fill() const {
    return texturing_off && clip_planes_maybe_on == 0 && !polygon_smooth && !polygon_stipple &&
           front_filled && back_filled;
  }

  bool opaque_fill(GLenum mode) const {
    const bool polygons = mode == GL_TRIANGLES || mode == GL_TRIANGLE_STRIP || mode == GL_TRIANGLE_FAN ||
                          mode == GL_QUADS || mode == GL_QUAD_STRIP || mode == GL_POLYGON;
    return polygons && texturing_off && !polygon_smooth && front_filled && back_filled && source_over &&
           adding && opaque_colour;
  }

  void send_blend(const vgl_gl_table& gl, int on) {
    if (on < 0 || on == blend_sent) {
      return;
    }
    if (on == 1) {
      gl.Enable(GL_BLEND);
    } else {
      gl.Disable(GL_BLEND);
    }
    blend_sent = on;
  }

  // Before a call that draws: GL_BLEND as the draw needs it.
  void prepare_draw(const vgl_gl_table& gl, frame_op op, const std::uint32_t* p) {
    switch (op) {
      case kOpDrawArrays:
        send_blend(gl, blend == 1 && opaque_fill(static_cast<GLenum>(p[0])) ? 0 : blend);
        break;
      case kOpBegin:
      case kOpCallList:
      case kOpDrawPixels:
        send_blend(gl, blend);
        break;
      default:
        break;
    }
  }
};

std::size_t array_words(GLint size, GLenum type, GLsizei count) {
  return (static_cast<std::size_t>(size) * type_bytes(type) * static_cast<std::size_t>(count) + 3) / 4;
}

// Points GL's array to the copy that follows in the stream; returns past it.
template <auto Pointer>
void replay_array(const vgl_gl_table& gl, const std::uint32_t*& p, GLsizei count) {
  const auto size = static_cast<GLint>(*p++);
  const auto type = static_cast<GLenum>(*p++);
  (gl.*Pointer)(size, type, 0, p);
  p += array_words(size, type, count);
}

// A fan of one colour over a convex polygon, sent as the triangles that cover it at less cost;
// false when it is not one. `p` points to the fan's vertex array in the stream.
bool replay_convex_fan(const vgl_gl_table& gl, const std::uint32_t* p, GLsizei count) {
  const auto size = static_cast<GLint>(p[0]);
  const auto type = static_cast<GLenum>(p[1]);
  std::vector<float>& triangles = g_recorder.fan_triangles;
  if (size != 2 || type != GL_FLOAT ||
      !vgl_convex_fan_as_triangles(reinterpret_cast<const float*>(p + 2), count, triangles)) {
    return false;
  }
  gl.VertexPointer(2, GL_FLOAT, 0, triangles.data());
  gl.DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(triangles.size() / 2));
  return true;
}

void replay_draw(const vgl_gl_table& gl, const std::uint32_t*& p, const fill_state& fill) {
  const auto mode = static_cast<GLenum>(*p++);
  const auto count = static_cast<GLsizei>(*p++);
  const bool texcoords = *p++ != 0;
  if (mode == GL_TRIANGLE_FAN && !texcoords && !vgl_fans_as_drawn && fill.plain_fill() &&
      replay_convex_fan(gl, p, count)) {
    p += 2 + array_words(static_cast<GLint>(p[0]), static_cast<GLenum>(p[1]), count);
    return;
  }
  replay_array<&vgl_gl_table::VertexPointer>(gl, p, count);
  if (texcoords) {
    replay_array<&vgl_gl_table::TexCoordPointer>(gl, p, count);
  }
  gl.DrawArrays(mode, 0, count);
}

void replay(const vgl_gl_table& gl, const std::vector<std::uint32_t>& frame) {
  const int draws_per_part = g_recorder.in_parts ? kDrawsPerPart : 0;
  int draws = 0;
  fill_state fill;
  const std::uint32_t* p = frame.data();
  const std::uint32_t* end = p + frame.size();
  while (p < end) {
    const auto op = static_cast<frame_op>(*p++);
    if (!fill.follow(op, p)) {
      ++p;  // GL_BLEND's switch, sent with the next draw
      continue;
    }
    fill.prepare_draw(gl, op, p);
    switch (op) {
      case kOpLoadMatrixf:
        gl.LoadMatrixf(floats_at(p, 16));
        break;
      case kOpMultMatrixf:
        gl.MultMatrixf(floats_at(p, 16));
        break;
      case kOpColor4fv:
        gl.Color4fv(floats_at(p, 4));
        break;
      case kOpClipPlane: {
        const auto plane = static_cast<GLenum>(*p++);
        GLdouble equation[4];
        std::memcpy(equation, p, sizeof(equation));
        p += sizeof(equation) / 4;
        gl.ClipPlane(plane, equation);
        break;
      }
      case kOpDrawArrays:
        replay_draw(gl, p, fill);
        if (draws_per_part != 0 && ++draws % draws_per_part == 0) {
          gl.Flush();
        }
        break;
      default:
        kReplayers[op](gl, p);
        break;
    }
  }
  fill.send_blend(gl, fill.blend);
}

// GL's array pointers back to the library's after a replay pointed them to the copies.
void restore_array_pointers(const vgl_gl_table& gl) {
  const recorder& r = g_recorder;
  if (r.vertex.pointer != nullptr) {
    gl.VertexPointer(r.vertex.size, r.vertex.type, r.vertex.stride, r.vertex.pointer);
  }
  if (r.texcoord.pointer != nullptr) {
    gl.TexCoordPointer(r.texcoord.size, r.texcoord.type, r.texcoord.stride, r.texcoord.pointer);
  }
}

}  // namespace

vgl_frame_counts vgl_frame_recorder_counts() { return g_recorder.counts; }

void vgl_reset_frame_recorder() {
  recorder& r = g_recorder;
  if (r.recording) {
    vgl_gl = r.target;
  }
  r.recording = false;
  r.sent_directly = false;
  r.last_valid = false;
  r.counts = {};
}

extern "C" void vglBeginFrame(void) {
  recorder& r = g_recorder;
  if (!vgl_has_context() || r.recording) {
    return;
  }
  r.sent_directly = vgl_frames_without_skip;
  if (vgl_frames_without_skip) {
    r.last_valid = false;
    return;
  }
  // The arrays as the context last gave them to GL; whether they are enabled is known once the
  // frame says so (vglReset does).
  const vgl_vertex_state& v = vgl_state().vertices;
  r.vertex = {2, GL_FLOAT, 0, v.bound_vertex_pointer, -1};
  r.texcoord = {2, GL_FLOAT, 0, v.texcoords.data(), -1};
  r.frame.clear();
  r.target = vgl_gl;
  vgl_gl = kRecordingTable;
  r.recording = true;
}

extern "C" vgl_boolean vglEndFrame(void) {
  recorder& r = g_recorder;
  if (!r.recording) {
    // Sent as it was built (or not begun): drawn, and the next frame is drawn too.
    r.sent_directly = false;
    r.last_valid = false;
    ++r.counts.sent;
    return 1;
  }
  vgl_gl = r.target;
  r.recording = false;
  if (r.last_valid && r.frame == r.last) {
    ++r.counts.skipped;
    return 0;
  }
  replay(r.target, r.frame);
  restore_array_pointers(r.target);
  r.frame.swap(r.last);
  r.last_valid = true;
  ++r.counts.sent;
  r.counts.sent_in_parts += r.in_parts ? 1 : 0;
  return 1;
}

extern "C" void vglForgetLastFrame(void) { g_recorder.last_valid = false; }

extern "C" void vglDrawEveryFrame(vgl_boolean on) { vgl_frames_without_skip = on != 0; }

extern "C" void vglSendFramesInParts(vgl_boolean on) { g_recorder.in_parts = on != 0; }
