#ifndef HARROW_TESTING_GL_RECORDER_H
#define HARROW_TESTING_GL_RECORDER_H

// Wraps the library's GL table: while a GlRecorder lives, every GL call the library makes is
// recorded (name and arguments) and then passed on to the real GL.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harrow::testing {

// Integers and enums as int64, floating point as double, pointers as addresses.
using GlArg = std::variant<std::int64_t, double, const void*>;

struct GlCall {
  std::string name;  // "glMatrixMode"
  std::vector<GlArg> args;

  double number(std::size_t i) const;  // argument i as a number (integer or floating point)
};

std::ostream& operator<<(std::ostream& out, const GlCall& call);

class GlRecorder {
 public:
  GlRecorder();   // installs the wrapper; only one recorder may live at a time
  ~GlRecorder();  // restores the table as it was
  GlRecorder(const GlRecorder&) = delete;
  GlRecorder& operator=(const GlRecorder&) = delete;

  const std::vector<GlCall>& calls() const { return calls_; }
  std::size_t count(std::string_view name) const;
  std::vector<std::string> names() const;
  // Calls named `name`, in order.
  std::vector<GlCall> calls_named(std::string_view name) const;
  void clear() { calls_.clear(); }

  void record(std::string_view name, std::vector<GlArg> args);

 private:
  std::vector<GlCall> calls_;
};

}  // namespace harrow::testing

#endif
