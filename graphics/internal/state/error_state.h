#ifndef VGL_STATE_ERROR_STATE_H
#define VGL_STATE_ERROR_STATE_H

#include <array>
#include <cstdint>

#include "vgl/errors.h"

struct vgl_error_entry {
  std::int32_t code;
  std::int32_t value;
  bool operator==(const vgl_error_entry&) const = default;
};

// The error list. Cleared only by vglInit; the host reads it from the record.
struct vgl_error_state {
  std::uint32_t count;  // 0..VGL_ERROR_LIST_SIZE
  std::array<vgl_error_entry, VGL_ERROR_LIST_SIZE> entries;
  std::uint8_t overflow;  // an error was dropped because the list was full
};

#endif
