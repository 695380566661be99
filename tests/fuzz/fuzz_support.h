#ifndef HARROW_TESTS_FUZZ_FUZZ_SUPPORT_H
#define HARROW_TESTS_FUZZ_FUZZ_SUPPORT_H

// What the drawing fuzzers share: reading values from the fuzzer's bytes, and a vgl context
// on the counting GL table, so that no GL context is needed.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "gl/gl_counting_table.h"
#include "gl/gl_table.h"
#include "state/statemachine.h"
#include "vgl/context.h"

namespace harrow::fuzzing {

// The fuzzer's bytes, read front to back; past the end every byte reads as 0.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  // Any bit pattern: NaN, infinities, subnormals included.
  float real() {
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
      bits = (bits << 8) | byte();
    }
    float v = 0.0f;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
  // Mostly byte * step + offset (panel-sized values), sometimes any bit pattern.
  float mostly(float step, float offset) {
    return byte() < 200 ? static_cast<float>(byte()) * step + offset : real();
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// A freshly initialised 768 x 400 context on the counting GL table, the same record for every
// run of the process; false when vglInit refuses.
inline bool start_library_only_context() {
  static const bool table_installed = [] {
    vgl_gl = vgl_counting::gl_counting_table();
    return true;
  }();
  (void)table_installed;
  static auto statemachine = std::make_unique<vgl_statemachine>();
  std::memset(static_cast<void*>(statemachine.get()), 0, sizeof(vgl_statemachine));
  const vgl_init_parameters parameters{768, 400, nullptr, 0, 0, nullptr, 0};
  return vglInit(statemachine.get(), &parameters) != 0;
}

}  // namespace harrow::fuzzing

#endif
