#ifndef HARROW_PANEL_SRC_OBJECTS_H
#define HARROW_PANEL_SRC_OBJECTS_H

// The entry points every object has in the same form: a heap record, its release, and reset,
// which only predraws when the low byte of `keep` is set and otherwise starts over with init.

#include <cstdint>
#include <cstdlib>

#include "harrow/panel/control_panel.h"

#define HARROW_PANEL_DEFINE_STORAGE_AND_RESET(object, record)                                          \
  record* HARROW_PANEL(object##_alloc)() { return static_cast<record*>(std::malloc(sizeof(record))); } \
  void HARROW_PANEL(object##_free)(record * self) { std::free(self); }                                 \
  void HARROW_PANEL(object##_reset)(record * self, std::uint32_t keep) {                               \
    if ((keep & 0xFFu) != 0) {                                                                         \
      HARROW_PANEL(object##_predraw)(self);                                                            \
    } else {                                                                                           \
      HARROW_PANEL(object##_init)(self);                                                               \
    }                                                                                                  \
  }

namespace harrow::panel {

// A widget captures the active masks at every draw; it draws in pass 0 and above pass 7 only.
inline bool capture_masks_and_check_pass(std::uint32_t& masks, std::uint32_t pass) {
  masks = f065();
  return pass == 0 || pass > 7;
}

}  // namespace harrow::panel

#endif
