// The panel's frame as the program draws it: harrowPanel's descriptor (program build) on the
// runtime's headless path, one Application_Draw per frame with the model's inputs changing as
// a simulation would change them (the scale turning, the warnings and the mode switching).
//
// Counters per frame:
//   frame_ms               wall time of Application_Draw: the request, the drawing thread's frame,
//                          the rasterisation (waited for with glFinish, or by the read-back) and the swap
//   harrow_cpu_ms          CPU time of the drawing thread inside the panel's entry points (layer
//                          predraw and draw, behaviours), that is the panel and the graphics and
//                          text libraries together with their GL calls; with library_only:1 the
//                          GL calls go to a counting table, so it is harrow's own work alone
//   gl_calls               GL calls the library made
//   redundant_state_calls  calls inside the panel's entry points that set cached GL state
//                          (colour, enables, client arrays, texture binding, line width, point
//                          size, shading, blending, texture environment) to the value GL
//                          already has, with a counter per kind when there are any; recorded
//                          display lists are not executed and are left out, a called list
//                          makes the state unknown. Fixed sequences are left to the call-
//                          sequence tests: the alpha test around a haloed glyph, the masks of
//                          a mask write, and vglReset, which tells GL its whole-frame state
//                          at the start of every frame whatever GL holds.
//   page_faults            minor page faults of the whole process per frame (memory handed back
//                          to the system and touched again faults anew)
//   allocations            heap allocations made by harrow while drawing (malloc, calloc,
//                          realloc, aligned allocations and operator new on the drawing thread
//                          inside the panel's entry points), not counting what the GL
//                          implementation allocates inside a GL call
//   draw_thread_cpu_ms     CPU time of the drawing thread per frame, all of it (the frame's
//                          recording and comparison, its GL calls, the read-back)
//   raster_cpu_ms          CPU time of GL's rasteriser threads (llvmpipe-N) per frame: less
//                          noisy than the frame's wall time on a busy machine
//   sent_in_parts          share of the frames sent in parts (vglSendFramesInParts), which the
//                          runtime chooses by timing frames sent each way
// Argument kept_memory:1 makes the allocator settings harrowPanel makes at start
// (harrow_keep_freed_memory); kept_memory:0 runs with the C library's defaults. With recorded:1
// a frame's GL calls are recorded and sent after the panel's entry points only when the frame
// differs from the last one (every frame here differs); recorded:0 draws every frame straight
// through, as before the recorder. Redundant state calls are counted with recorded:0 only: a
// recorded frame makes its calls outside the panel's entry points, and the same calls. With
// run_cache:1 the text run cache is on (off by default: text drawn glyph by glyph). The runs
// with old_drawing:1 switch the graphics library's cheaper ways of drawing a frame off
// (vgl_set_reference_drawing), send every frame whole and read every frame back: the frame as it
// was drawn before them, to compare in one run
// (with --benchmark_enable_random_interleaving=true, filtered to the old_drawing runs:
// interleaving would also mix the runs with and without the program's allocator settings).
// fills_as_drawn:1 switches off the two that act on fills as a recorded frame is sent: fans
// sent as drawn, not as the triangles that cover the same convex shape (gl/convex_fans.h), and
// opaque fills blended.
// send_way:1 sends every frame whole and send_way:2 every frame in parts, instead of as the
// runtime chooses (the other runs).
// read_back_every_frame:1 reads every frame back into the pixel cache, as after a first snapshot
// (the other runs are headless panels that no snapshot was asked of: they read nothing back).
//
// BM_PanelFrameUnchanged is the same frame with the inputs unchanged from one frame to the next:
// what an idle panel costs per period, with recorded:0 (every frame drawn) and recorded:1.
//
// BM_PluginSameInputs runs the display plug-in as a simulator does, headless, writing the same
// inputs and calling __draw every period of the panel (33 ms) for 3 s, and reports the CPU time
// of the whole process in that time as a share of one core (cpu_percent). Set
// HARROW_DRAW_EVERY_FRAME=1 for the plug-in drawing every frame.
//
// BM_PluginDrawLatency loads the display plug-in PNL1_harrowPanel.so with dlopen as a simulator
// does, headless, and per cycle takes the I/O lock, changes the inputs and calls __draw; the time
// is from the __draw call until the drawing thread has swapped that frame's buffers (the
// benchmark sees the swap by wrapping eglSwapBuffers).
//
// BM_StartupToFirstFrame spawns `harrowPanel --headless --frames 1` and times it to its exit:
// process start, panel and graphics start-up, the first frame and its swap, and the exit.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "drawing/reference_drawing.h"
#include "drawing/run_cache.h"
#include "frame_send_chooser.h"
#include "gl/frame_recorder.h"
#include "gl/gl_counting_table.h"
#include "gl/gl_table.h"
#include "harrow/bench/thread_cpu.h"
#include "harrow/panel/control_panel.h"
#include "harrow/panel/descriptor.h"
#include "harrow/runtime/application.h"
#include "harrow/runtime/program.h"
#include "panel_inputs.h"
#include "vgl/frame.h"

extern "C" {
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void* __libc_malloc(std::size_t size);
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void* __libc_calloc(std::size_t count, std::size_t size);
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void* __libc_realloc(void* pointer, std::size_t size);
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void* __libc_memalign(std::size_t alignment, std::size_t size);
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void __libc_free(void* pointer);
}

extern char** environ;

// The library is built with hidden symbols; the functions this benchmark puts in front of the C
// library's and EGL's must be seen by the shared libraries too.
#define HARROW_BENCH_EXPORT __attribute__((visibility("default")))

namespace {

// ---- Allocation counting ----------------------------------------------------------------

std::atomic<std::int64_t> g_allocations{0};
thread_local bool t_in_harrow = false;  // inside one of the panel's entry points
thread_local int t_in_gl = 0;           // inside a GL call

void note_allocation() {
  if (t_in_harrow && t_in_gl == 0) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
  }
}

}  // namespace

extern "C" {
HARROW_BENCH_EXPORT void* malloc(std::size_t size) {
  note_allocation();
  return __libc_malloc(size);
}
HARROW_BENCH_EXPORT void* calloc(std::size_t count, std::size_t size) {
  note_allocation();
  return __libc_calloc(count, size);
}
HARROW_BENCH_EXPORT void* realloc(void* pointer, std::size_t size) {
  note_allocation();
  return __libc_realloc(pointer, size);
}
HARROW_BENCH_EXPORT void free(void* pointer) { __libc_free(pointer); }
HARROW_BENCH_EXPORT void* memalign(std::size_t alignment, std::size_t size) {
  note_allocation();
  return __libc_memalign(alignment, size);
}
HARROW_BENCH_EXPORT void* aligned_alloc(std::size_t alignment, std::size_t size) {
  note_allocation();
  return __libc_memalign(alignment, size);
}
HARROW_BENCH_EXPORT int posix_memalign(void** out, std::size_t alignment, std::size_t size) {
  if (alignment < sizeof(void*) || (alignment & (alignment - 1)) != 0) {
    return EINVAL;
  }
  note_allocation();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) {
    return ENOMEM;
  }
  *out = pointer;
  return 0;
}
}

void* operator new(std::size_t size) {
  note_allocation();
  if (void* pointer = __libc_malloc(size == 0 ? 1 : size)) {
    return pointer;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  note_allocation();
  return __libc_malloc(size == 0 ? 1 : size);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* pointer) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer) noexcept { __libc_free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { __libc_free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { __libc_free(pointer); }

namespace {

// ---- GL observation -------------------------------------------------------------------------

// The value GL holds for each piece of cached state, as far as the calls seen tell.
struct GlStateSeen {
  std::optional<std::array<float, 4>> color;
  std::array<std::optional<bool>, 0x10000> enabled;   // by capability (low 16 bits of the enum)
  std::array<std::optional<bool>, 16> client_arrays;  // by GL_VERTEX_ARRAY + i
  std::optional<GLuint> texture;
  std::optional<float> line_width;
  std::optional<float> point_size;
  std::optional<GLenum> shade_model;
  std::optional<std::pair<GLenum, GLenum>> blend;
  std::optional<GLint> texture_env_mode;

  void forget() { *this = GlStateSeen{}; }
};

vgl_gl_table g_next;  // where the observed calls go
GlStateSeen* g_seen = nullptr;
bool g_compiling = false;  // a display list is being recorded without execution
bool g_counting = false;   // inside a measured frame
std::int64_t g_gl_calls = 0;
std::int64_t g_redundant = 0;
std::array<std::int64_t, 16> g_redundant_by_kind{};  // indexed by Kind
enum Kind : std::size_t {
  kColor,
  kEnable,
  kClientArray,
  kTexture,
  kLineWidth,
  kPointSize,
  kShadeModel,
  kBlend,
  kTextureEnv,
  kKindCount
};
constexpr std::array<const char*, kKindCount> kKindNames = {"colour",      "enable",     "client_array",
                                                            "texture",     "line_width", "point_size",
                                                            "shade_model", "blend",      "texture_env"};

// Records `value` as GL's; counts the call when GL had it already.
template <class T>
void set_seen(Kind kind, std::optional<T>& seen, const T& value) {
  if (g_compiling) {
    return;
  }
  if (g_counting && t_in_harrow && seen.has_value() && *seen == value) {
    ++g_redundant;
    ++g_redundant_by_kind[kind];
  }
  seen = value;
}

struct InGl {
  InGl() {
    ++t_in_gl;
    if (g_counting) {
      ++g_gl_calls;
    }
  }
  ~InGl() { --t_in_gl; }
  InGl(const InGl&) = delete;
  InGl& operator=(const InGl&) = delete;
};

#define HARROW_OBSERVED_ENTRY(ret, name, params, args) \
  ret observed_##name params {                         \
    const InGl in_gl;                                  \
    return g_next.name args;                           \
  }
VGL_GL_FUNCTIONS(HARROW_OBSERVED_ENTRY)
#undef HARROW_OBSERVED_ENTRY

std::array<float, 4> rgba(float r, float g, float b, float a) { return {r, g, b, a}; }

// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_Color4f(GLfloat r, GLfloat g, GLfloat b, GLfloat a) {
  set_seen(kColor, g_seen->color, rgba(r, g, b, a));
  observed_Color4f(r, g, b, a);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_Color4fv(const GLfloat* v) {
  set_seen(kColor, g_seen->color, rgba(v[0], v[1], v[2], v[3]));
  observed_Color4fv(v);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_Color4ub(GLubyte r, GLubyte g, GLubyte b, GLubyte a) {
  set_seen(kColor, g_seen->color, rgba(r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f));
  observed_Color4ub(r, g, b, a);
}
bool fixed_sequence_capability(GLenum cap) { return cap == GL_ALPHA_TEST; }
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_Enable(GLenum cap) {
  if (!fixed_sequence_capability(cap)) {
    set_seen(kEnable, g_seen->enabled[cap & 0xFFFFu], true);
  }
  observed_Enable(cap);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_Disable(GLenum cap) {
  if (!fixed_sequence_capability(cap)) {
    set_seen(kEnable, g_seen->enabled[cap & 0xFFFFu], false);
  }
  observed_Disable(cap);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_EnableClientState(GLenum array) {
  set_seen(kClientArray, g_seen->client_arrays[(array - GL_VERTEX_ARRAY) & 15u], true);
  observed_EnableClientState(array);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_DisableClientState(GLenum array) {
  set_seen(kClientArray, g_seen->client_arrays[(array - GL_VERTEX_ARRAY) & 15u], false);
  observed_DisableClientState(array);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_BindTexture(GLenum target, GLuint texture) {
  set_seen(kTexture, g_seen->texture, texture);
  observed_BindTexture(target, texture);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_LineWidth(GLfloat width) {
  set_seen(kLineWidth, g_seen->line_width, width);
  observed_LineWidth(width);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_PointSize(GLfloat size) {
  set_seen(kPointSize, g_seen->point_size, size);
  observed_PointSize(size);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_ShadeModel(GLenum mode) {
  set_seen(kShadeModel, g_seen->shade_model, mode);
  observed_ShadeModel(mode);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_BlendFunc(GLenum s, GLenum d) {
  set_seen(kBlend, g_seen->blend, std::pair<GLenum, GLenum>(s, d));
  observed_BlendFunc(s, d);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_TexEnvi(GLenum target, GLenum name, GLint value) {
  if (name == GL_TEXTURE_ENV_MODE) {
    set_seen(kTextureEnv, g_seen->texture_env_mode, value);
  }
  observed_TexEnvi(target, name, value);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_TexEnvf(GLenum target, GLenum name, GLfloat value) {
  if (name == GL_TEXTURE_ENV_MODE) {
    set_seen(kTextureEnv, g_seen->texture_env_mode, static_cast<GLint>(value));
  }
  observed_TexEnvf(target, name, value);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_NewList(GLuint list, GLenum mode) {
  g_compiling = mode == GL_COMPILE;
  observed_NewList(list, mode);
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_EndList() {
  g_compiling = false;
  observed_EndList();
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_CallList(GLuint list) {
  observed_CallList(list);
  if (!g_compiling) {
    g_seen->forget();
  }
}
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
void state_DeleteTextures(GLsizei n, const GLuint* textures) {
  observed_DeleteTextures(n, textures);
  g_seen->texture.reset();  // a deleted bound texture leaves 0 bound
}

vgl_gl_table observing_table() {
  vgl_gl_table table{};
#define HARROW_INSTALL_OBSERVED(ret, name, params, args) table.name = &observed_##name;
  VGL_GL_FUNCTIONS(HARROW_INSTALL_OBSERVED)
#undef HARROW_INSTALL_OBSERVED
  table.Color4f = state_Color4f;
  table.Color4fv = state_Color4fv;
  table.Color4ub = state_Color4ub;
  table.Enable = state_Enable;
  table.Disable = state_Disable;
  table.EnableClientState = state_EnableClientState;
  table.DisableClientState = state_DisableClientState;
  table.BindTexture = state_BindTexture;
  table.LineWidth = state_LineWidth;
  table.PointSize = state_PointSize;
  table.ShadeModel = state_ShadeModel;
  table.BlendFunc = state_BlendFunc;
  table.TexEnvi = state_TexEnvi;
  table.TexEnvf = state_TexEnvf;
  table.NewList = state_NewList;
  table.EndList = state_EndList;
  table.CallList = state_CallList;
  table.DeleteTextures = state_DeleteTextures;
  return table;
}

// ---- The panel's entry points, timed ------------------------------------------------------

std::atomic<std::int64_t> g_harrow_cpu_ns{0};
std::atomic<clockid_t> g_drawing_thread_clock{CLOCK_THREAD_CPUTIME_ID};
std::atomic<bool> g_drawing_thread_known{false};

// The drawing thread's whole CPU time so far, read from any thread once it has run a frame.
std::int64_t drawing_thread_cpu_ns() {
  if (!g_drawing_thread_known.load()) {
    return 0;
  }
  timespec t{};
  clock_gettime(g_drawing_thread_clock.load(), &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

using harrow::bench::threads_cpu_ns;

std::int64_t thread_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// Marks the calling thread as inside harrow and adds its CPU time while it lives.
class InHarrow {
 public:
  InHarrow() : start_(thread_cpu_ns()) {
    t_in_harrow = true;
    if (!g_drawing_thread_known.load()) {
      clockid_t clock{};
      if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
        g_drawing_thread_clock = clock;
        g_drawing_thread_known = true;
      }
    }
  }
  ~InHarrow() {
    t_in_harrow = false;
    g_harrow_cpu_ns.fetch_add(thread_cpu_ns() - start_, std::memory_order_relaxed);
  }
  InHarrow(const InHarrow&) = delete;
  InHarrow& operator=(const InHarrow&) = delete;

 private:
  std::int64_t start_;
};

constexpr std::size_t kMaxLayers = 4;
PanelDescriptor g_descriptor;
std::array<LayerDescriptor, kMaxLayers> g_layers;

template <std::size_t I>
void timed_predraw(void* context) {
  const InHarrow in;
  g_application_data.layers[I].predraw(context);
}
template <std::size_t I>
void timed_draw(void* context, std::uint32_t pass) {
  const InHarrow in;
  g_application_data.layers[I].draw(context, pass);
}
void timed_step() {
  const InHarrow in;
  g_application_data.stepBehaviours();
}
void timed_pointer(PointerContext* context) {
  const InHarrow in;
  g_application_data.pointerBehaviour(context);
}
void timed_keyboard(KeyboardContext* context) {
  const InHarrow in;
  g_application_data.keyboardBehaviour(context);
}
void timed_cursor_request(CursorPosCallback callback, void* user) {
  const InHarrow in;
  g_application_data.cursorPosRequest(callback, user);
}

template <std::size_t... I>
void wrap_layers(std::index_sequence<I...>) {
  ((g_layers[I].predraw = g_layers[I].predraw != nullptr ? &timed_predraw<I> : nullptr,
    g_layers[I].draw = g_layers[I].draw != nullptr ? &timed_draw<I> : nullptr),
   ...);
}

// The program's descriptor with every entry point of a frame timed. Null when it has more
// layers than this benchmark wraps.
const PanelDescriptor* timed_descriptor() {
  const PanelDescriptor& d = g_application_data;
  if (d.layerCount > kMaxLayers) {
    return nullptr;
  }
  g_descriptor = d;
  for (std::uint32_t i = 0; i < d.layerCount; ++i) {
    g_layers[i] = d.layers[i];
  }
  wrap_layers(std::make_index_sequence<kMaxLayers>());
  g_descriptor.layers = g_layers.data();
  g_descriptor.stepBehaviours = d.stepBehaviours != nullptr ? timed_step : nullptr;
  g_descriptor.pointerBehaviour = d.pointerBehaviour != nullptr ? timed_pointer : nullptr;
  g_descriptor.keyboardBehaviour = d.keyboardBehaviour != nullptr ? timed_keyboard : nullptr;
  g_descriptor.cursorPosRequest = d.cursorPosRequest != nullptr ? timed_cursor_request : nullptr;
  return &g_descriptor;
}

// Minor page faults of the whole process so far (every thread, GL's included).
long minor_page_faults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// The model's side of a frame when nothing changes: the inputs written again with their values.
void rewrite_inputs(Application* application, std::int64_t) {
  auto* panel = static_cast<control_panel*>(Application_GetLayerContext(application, 0));
  if (panel == nullptr) {
    return;
  }
  Application_EnterIOMutex(application);
  panel->scaleAngle = 30.0f;
  panel->leftWarning = 1;
  panel->rightWarning = 0;
  panel->mode = 1;
  Application_EndIOMutex(application);
}

using InputsOfFrame = void (*)(Application*, std::int64_t);

struct FrameRun {
  bool library_only = false;
  bool recorded = true;
  bool run_cache = false;
  bool read_back_every_frame = false;  // as after a first snapshot (a headless panel reads none back before)
};

void run_panel_frames(benchmark::State& state, FrameRun run, InputsOfFrame inputs) {
  const bool library_only = run.library_only;
  const bool recorded = run.recorded;
  const PanelDescriptor* descriptor = timed_descriptor();
  if (descriptor == nullptr) {
    state.SkipWithError("the panel has more layers than the benchmark wraps");
    return;
  }
  static GlStateSeen seen;
  seen.forget();
  g_seen = &seen;
  g_next = library_only ? vgl_counting::gl_counting_table() : vgl_gl_system;
  const vgl_gl_table saved = vgl_gl;
  vgl_gl = observing_table();

  // Set before the drawing thread starts, which reads it; put back after it has stopped.
  vgl_text_run_cache_on = run.run_cache;
  setenv("HARROW_HEADLESS", "1", 1);
  Application* application = Application_Allocate(descriptor, nullptr);
  if (application == nullptr || Application_CreateWindow(application, 0) == 0) {
    Application_Free(application);
    vgl_gl = saved;
    vgl_text_run_cache_on = false;
    state.SkipWithError("no headless panel");
    return;
  }
  vglDrawEveryFrame(recorded ? 0 : 1);
  // Frames before the measured ones: textures uploaded, caches filled, allocator warm.
  std::int64_t frame = 0;
  for (; frame < 30; ++frame) {
    inputs(application, frame);
    Application_Draw(application);
  }
  if (run.read_back_every_frame) {
    // A snapshot asked for, as a host may: every frame is read back from then on.
    const std::string path = "/tmp/harrow_panel_frame_bench." + std::to_string(getpid()) + ".bmp";
    Application_TakeSnapshot(application, path.c_str());
    std::remove(path.c_str());
  }
  g_allocations = 0;
  g_harrow_cpu_ns = 0;
  g_gl_calls = 0;
  g_redundant = 0;
  g_redundant_by_kind = {};
  g_counting = true;
  const long faults_before = minor_page_faults();
  const std::int64_t drawing_cpu_before = drawing_thread_cpu_ns();
  const std::int64_t raster_cpu_before = threads_cpu_ns("llvmpipe");
  const vgl_frame_counts counts_before = vgl_frame_recorder_counts();
  double wall_ms = 0.0;
  for (auto _ : state) {
    inputs(application, frame++);
    const auto start = std::chrono::steady_clock::now();
    Application_Draw(application);
    wall_ms += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  g_counting = false;
  const long faults = minor_page_faults() - faults_before;
  const std::int64_t drawing_cpu = drawing_thread_cpu_ns() - drawing_cpu_before;
  const std::int64_t raster_cpu = threads_cpu_ns("llvmpipe") - raster_cpu_before;
  const vgl_frame_counts counts = vgl_frame_recorder_counts();
  Application_Free(application);
  g_drawing_thread_known = false;
  vglDrawEveryFrame(0);
  vgl_gl = saved;
  vgl_text_run_cache_on = false;

  const auto frames = static_cast<double>(state.iterations());
  state.counters["frame_ms"] = wall_ms / frames;
  state.counters["harrow_cpu_ms"] = static_cast<double>(g_harrow_cpu_ns.load()) / 1e6 / frames;
  state.counters["draw_thread_cpu_ms"] = static_cast<double>(drawing_cpu) / 1e6 / frames;
  state.counters["raster_cpu_ms"] = static_cast<double>(raster_cpu) / 1e6 / frames;
  state.counters["gl_calls"] = static_cast<double>(g_gl_calls) / frames;
  const long sent = counts.sent - counts_before.sent;
  if (sent > 0) {
    state.counters["sent_in_parts"] =
        static_cast<double>(counts.sent_in_parts - counts_before.sent_in_parts) / static_cast<double>(sent);
  }
  if (!recorded) {
    state.counters["redundant_state_calls"] = static_cast<double>(g_redundant) / frames;
    for (std::size_t kind = 0; kind < kKindCount; ++kind) {
      if (g_redundant_by_kind[kind] != 0) {
        state.counters[std::string("redundant_") + kKindNames[kind]] =
            static_cast<double>(g_redundant_by_kind[kind]) / frames;
      }
    }
  }
  state.counters["page_faults"] = static_cast<double>(faults) / frames;
  state.counters["allocations"] = static_cast<double>(g_allocations.load()) / frames;
}

void BM_PanelFrame(benchmark::State& state) {
  if (state.range(1) != 0) {
    harrow_keep_freed_memory();  // as harrowPanel does at start; stays for the runs after it
  }
  run_panel_frames(state, {state.range(0) != 0, state.range(2) != 0, state.range(3) != 0}, change_inputs);
}
// The runs with the C library's allocator settings come first: the program's settings, once
// made, stay for the rest of the process.
BENCHMARK(BM_PanelFrame)
    ->ArgNames({"library_only", "kept_memory", "recorded", "run_cache"})
    ->Args({0, 0, 1, 0})
    ->Args({1, 0, 1, 0})
    ->Args({0, 1, 1, 0})
    ->Args({1, 1, 1, 0})
    ->Args({0, 1, 0, 0})
    ->Args({1, 1, 0, 0})
    ->Args({0, 1, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PanelFrameDrawing(benchmark::State& state) {
  using harrow::runtime::FrameSendWay;
  harrow_keep_freed_memory();
  const bool old_drawing = state.range(0) != 0;
  vgl_set_reference_drawing(old_drawing);
  harrow::runtime::frame_send_way = old_drawing ? FrameSendWay::kWhole : FrameSendWay::kChosen;
  run_panel_frames(state, {.read_back_every_frame = old_drawing}, change_inputs);
  vgl_set_reference_drawing(false);
  harrow::runtime::frame_send_way = FrameSendWay::kChosen;
}
BENCHMARK(BM_PanelFrameDrawing)
    ->Name("BM_PanelFrame")
    ->ArgName("old_drawing")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame with the fills sent as drawn (vgl_fans_as_drawn, vgl_opaque_fills_blended), the
// other cheaper ways on: to compare with old_drawing:0 in one run.
void BM_PanelFrameFillsAsDrawn(benchmark::State& state) {
  harrow_keep_freed_memory();
  vgl_fans_as_drawn = true;
  vgl_opaque_fills_blended = true;
  run_panel_frames(state, {}, change_inputs);
  vgl_fans_as_drawn = false;
  vgl_opaque_fills_blended = false;
}
BENCHMARK(BM_PanelFrameFillsAsDrawn)
    ->Name("BM_PanelFrame")
    ->ArgName("fills_as_drawn")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The frame sent whole (send_way:1) and in parts (send_way:2) every frame, and as the runtime
// chooses by timing both (send_way:0, the default): to compare in one run.
void BM_PanelFrameSendWay(benchmark::State& state) {
  using harrow::runtime::FrameSendWay;
  harrow_keep_freed_memory();
  harrow::runtime::frame_send_way = static_cast<FrameSendWay>(state.range(0));
  run_panel_frames(state, {}, change_inputs);
  harrow::runtime::frame_send_way = FrameSendWay::kChosen;
}
BENCHMARK(BM_PanelFrameSendWay)
    ->Name("BM_PanelFrame")
    ->ArgName("send_way")
    ->Arg(static_cast<int>(harrow::runtime::FrameSendWay::kWhole))
    ->Arg(static_cast<int>(harrow::runtime::FrameSendWay::kInParts))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Every frame read back into the pixel cache, as a headless panel did before it read frames back
// only once a snapshot is asked for: to compare with old_drawing:0 in one run.
void BM_PanelFrameReadBack(benchmark::State& state) {
  harrow_keep_freed_memory();
  run_panel_frames(state, {.read_back_every_frame = true}, change_inputs);
}
BENCHMARK(BM_PanelFrameReadBack)
    ->Name("BM_PanelFrame")
    ->ArgName("read_back_every_frame")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_PanelFrameUnchanged(benchmark::State& state) {
  harrow_keep_freed_memory();
  run_panel_frames(state, {false, state.range(0) != 0, false}, rewrite_inputs);
}
BENCHMARK(BM_PanelFrameUnchanged)
    ->ArgName("recorded")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Swaps seen since the process started; waiters are woken at each.
std::mutex g_swap_mutex;
std::condition_variable g_swapped;
std::uint64_t g_swaps = 0;

}  // namespace

// Every buffer swap of the process, the plug-in's included, passes here on its way to EGL.
// NOLINTNEXTLINE(readability-identifier-naming): named after the C library or GL function it stands in for
extern "C" HARROW_BENCH_EXPORT unsigned int eglSwapBuffers(void* display, void* surface) {
  using Swap = unsigned int (*)(void*, void*);
  static const auto real = reinterpret_cast<Swap>(dlsym(RTLD_NEXT, "eglSwapBuffers"));
  const unsigned int result = real != nullptr ? real(display, surface) : 0;
  {
    const std::lock_guard lock(g_swap_mutex);
    ++g_swaps;
  }
  g_swapped.notify_all();
  return result;
}

namespace {

#ifdef HARROW_PLUGIN_LIBRARY
template <class F>
F plugin_export(void* library, const char* name) {
  return reinterpret_cast<F>(dlsym(library, name));
}

// The display plug-in loaded as a simulator loads it, headless, and started; its library stays
// loaded: its drawing thread ends with the process.
struct StartedPlugin {
  int (*draw)() = nullptr;
  int (*lockio)() = nullptr;
  control_panel* panel = nullptr;
};

std::optional<StartedPlugin> start_plugin(benchmark::State& state) {
  setenv("HARROW_HEADLESS", "1", 1);
  void* library = dlopen(HARROW_PLUGIN_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    state.SkipWithError("cannot load PNL1_harrowPanel.so");
    return std::nullopt;
  }
  using IntFunction = int (*)();
  const auto init = plugin_export<IntFunction>(library, "PNL1_harrowPanel__init");
  const auto draw = plugin_export<IntFunction>(library, "PNL1_harrowPanel__draw");
  const auto lockio = plugin_export<IntFunction>(library, "PNL1_harrowPanel__lockio");
  const auto record = plugin_export<std::uintptr_t (*)()>(library, "PNL1_harrowPanel_L_control_panel");
  if (init == nullptr || draw == nullptr || lockio == nullptr || record == nullptr || init() != 1) {
    state.SkipWithError("the plug-in does not start headless");
    return std::nullopt;
  }
  return StartedPlugin{draw, lockio, reinterpret_cast<control_panel*>(record())};
}

void BM_PluginDrawLatency(benchmark::State& state) {
  const std::optional<StartedPlugin> plugin = start_plugin(state);
  if (!plugin) {
    return;
  }
  // Plain locals rather than a structured binding: lambdas capture them in every compiler.
  const auto draw = plugin->draw;
  const auto lockio = plugin->lockio;
  control_panel* const panel = plugin->panel;
  std::int64_t frame = 0;
  const auto cycle = [&] {
    lockio();
    if (panel != nullptr) {
      panel->scaleAngle = static_cast<float>(frame % 720) * 0.5f - 180.0f;
      panel->leftWarning = static_cast<std::uint8_t>((frame / 30) % 2);
      panel->mode = static_cast<std::int32_t>((frame / 60) % 4);
    }
    ++frame;
    std::unique_lock lock(g_swap_mutex);
    const std::uint64_t swaps = g_swaps;
    lock.unlock();
    const auto start = std::chrono::steady_clock::now();
    draw();
    lock.lock();
    if (!g_swapped.wait_for(lock, std::chrono::seconds(2), [&] { return g_swaps != swaps; })) {
      return -1.0;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  for (int i = 0; i < 30; ++i) {
    if (cycle() < 0.0) {
      state.SkipWithError("no frame swapped within 2 s of __draw");
      return;
    }
  }
  for (auto _ : state) {
    const double seconds = cycle();
    if (seconds < 0.0) {
      state.SkipWithError("no frame swapped within 2 s of __draw");
      break;
    }
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_PluginDrawLatency)->UseManualTime()->Unit(benchmark::kMillisecond);

std::int64_t process_cpu_ns() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void BM_PluginSameInputs(benchmark::State& state) {
  const std::optional<StartedPlugin> plugin = start_plugin(state);
  if (!plugin) {
    return;
  }
  // Plain locals rather than a structured binding: lambdas capture them in every compiler.
  const auto draw = plugin->draw;
  const auto lockio = plugin->lockio;
  control_panel* const panel = plugin->panel;
  constexpr auto kPeriod = std::chrono::milliseconds(33);
  constexpr int kCycles = 90;
  const auto cycle = [&] {
    lockio();
    if (panel != nullptr) {
      panel->scaleAngle = 30.0f;
      panel->leftWarning = 1;
      panel->mode = 1;
    }
    draw();
  };
  for (int i = 0; i < 10; ++i) {
    cycle();
    std::this_thread::sleep_for(kPeriod);
  }
  double percent = 0.0;
  for (auto _ : state) {
    const std::int64_t cpu_before = process_cpu_ns();
    const auto start = std::chrono::steady_clock::now();
    auto next = start;
    for (int i = 0; i < kCycles; ++i) {
      cycle();
      next += kPeriod;
      std::this_thread::sleep_until(next);
    }
    const double wall_ns =
        std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
    percent = 100.0 * static_cast<double>(process_cpu_ns() - cpu_before) / wall_ns;
    state.SetIterationTime(wall_ns / 1e9);
  }
  state.counters["cpu_percent"] = percent;
}
BENCHMARK(BM_PluginSameInputs)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
#endif

void BM_StartupToFirstFrame(benchmark::State& state) {
  char program[] = HARROW_PANEL_PROGRAM;
  char headless[] = "--headless";
  char frames[] = "--frames";
  char one[] = "1";
  char* argv[] = {program, headless, frames, one, nullptr};
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int spawned = posix_spawn(&pid, program, &quiet, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0) {
      state.SkipWithError("cannot start harrowPanel");
      return;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("harrowPanel --headless --frames 1 failed");
      return;
    }
  }
}
BENCHMARK(BM_StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
