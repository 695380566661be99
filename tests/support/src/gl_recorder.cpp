/*
 * Records the GL calls made through the vgl_gl function table while a GlRecorder exists. The
 * constructor saves the table and replaces every entry listed by VGL_GL_FUNCTIONS with a thunk.
 * Each thunk logs "gl" plus the entry's name and its converted arguments to the active recorder,
 * then forwards to the saved entry. The destructor puts the saved table back. The thunks reach the
 * recorder through one global, so only one recorder may exist at a time; the query methods filter
 * the recorded list by name.
 */
#include "harrow/testing/gl_recorder.h"

#include <stdexcept>
#include <type_traits>

#include "gl/gl_table.h"

namespace harrow::testing {
namespace {

GlRecorder* active_recorder = nullptr;
vgl_gl_table wrapped_table{};  // the table as it was before the recorder was installed

// Pointers become const void*, floating-point values are widened to double, and everything else
// (integers, enums, booleans) becomes int64_t. A GLfloat 0.5f is stored as 0.5, and a GLenum as
// its integer value.
template <typename T>
GlArg to_arg(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return static_cast<const void*>(value);
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<double>(value);
  } else {
    return static_cast<std::int64_t>(value);
  }
}

template <typename... T>
std::vector<GlArg> make_args(T... values) {
  return {to_arg(values)...};
}

#define HARROW_RECORDING_THUNK(ret, name, params, args)  \
  ret record_##name params {                             \
    active_recorder->record("gl" #name, make_args args); \
    return wrapped_table.name args;                      \
  }
VGL_GL_FUNCTIONS(HARROW_RECORDING_THUNK)
#undef HARROW_RECORDING_THUNK

}  // namespace

// Integer and floating-point arguments both come back as double. A pointer argument throws
// std::logic_error, and an index past the end throws std::out_of_range from at().
double GlCall::number(std::size_t i) const {
  const GlArg& arg = args.at(i);
  if (const auto* integer = std::get_if<std::int64_t>(&arg)) {
    return static_cast<double>(*integer);
  }
  if (const auto* real = std::get_if<double>(&arg)) {
    return *real;
  }
  throw std::logic_error(name + ": argument " + std::to_string(i) + " is a pointer");
}

std::ostream& operator<<(std::ostream& out, const GlCall& call) {
  out << call.name << '(';
  for (std::size_t i = 0; i < call.args.size(); ++i) {
    out << (i == 0 ? "" : ", ");
    // Each alternative is printed by its own operator<<, so pointer arguments show as addresses.
    std::visit([&out](const auto& v) { out << v; }, call.args[i]);
  }
  return out << ')';
}

GlRecorder::GlRecorder() {
  // Throws before changing anything, so the recorder already installed and the table stay as they
  // are.
  if (active_recorder != nullptr) {
    throw std::logic_error("only one GlRecorder at a time");
  }
  active_recorder = this;
  // The table has to be saved before the thunks are installed, because each thunk forwards through
  // this copy.
  wrapped_table = vgl_gl;
#define HARROW_INSTALL_THUNK(ret, name, params, args) vgl_gl.name = &record_##name;
  VGL_GL_FUNCTIONS(HARROW_INSTALL_THUNK)
#undef HARROW_INSTALL_THUNK
}

// Restores the table saved at construction, then frees the slot for a new recorder.
GlRecorder::~GlRecorder() {
  vgl_gl = wrapped_table;
  active_recorder = nullptr;
}

void GlRecorder::record(std::string_view name, std::vector<GlArg> args) {
  calls_.push_back({std::string(name), std::move(args)});
}

std::size_t GlRecorder::count(std::string_view name) const {
  std::size_t n = 0;
  for (const GlCall& call : calls_) {
    n += call.name == name ? 1 : 0;
  }
  return n;
}

std::vector<std::string> GlRecorder::names() const {
  std::vector<std::string> result;
  result.reserve(calls_.size());
  for (const GlCall& call : calls_) {
    result.push_back(call.name);
  }
  return result;
}

std::vector<GlCall> GlRecorder::calls_named(std::string_view name) const {
  std::vector<GlCall> result;
  for (const GlCall& call : calls_) {
    if (call.name == name) {
      result.push_back(call);
    }
  }
  return result;
}

}  // namespace harrow::testing
