// The behaviour layer: copies of the runtime's input contexts and the queries widgets make.

#include "harrow/panel/behaviours.h"

extern "C" {

PointerContext pointer_events[kBehaviourPointerCapacity];
std::int32_t last_pointer_event = 0;
KeyboardContext keyboard_events[kBehaviourKeyboardCapacity];
std::int32_t last_keyboard_event = 0;
CursorPosCallback cursor_pos_request_cb = nullptr;
void* cursor_pos_request_data = nullptr;
std::atomic<std::uint8_t> BHVR_AsynchronousACK{0};

}  // extern "C"

namespace {

// Copies `context` into the first free slot, or over the slot that holds its id; a context that
// finds neither is dropped.
template <typename Context, int Capacity>
void keep_copy(const Context* context, Context (&slots)[Capacity], std::int32_t& in_use) {
  if (context == nullptr)
    return;
  for (int slot = 0; slot < Capacity; ++slot) {
    if (slot >= in_use) {
      in_use = slot + 1;
      slots[slot] = *context;
      return;
    }
    if (slots[slot].id == context->id) {
      slots[slot] = *context;
      return;
    }
  }
}

// The slot in use that answers to `id`: the first one for -1, or one whose own id is -1.
template <typename Context, int Capacity>
const Context* find_copy(std::int32_t id, const Context (&slots)[Capacity], std::int32_t in_use) {
  const std::int32_t count = in_use < Capacity ? in_use : Capacity;
  for (std::int32_t slot = 0; slot < count; ++slot) {
    const std::uint32_t slot_id = slots[slot].id;
    if (id == -1 || slot_id == 0xFFFFFFFFu || slot_id == static_cast<std::uint32_t>(id)) {
      return &slots[slot];
    }
  }
  return nullptr;
}

template <typename T>
void put(T* out, T value) {
  if (out != nullptr)
    *out = value;
}

}  // namespace

extern "C" {

void BHVR_Reset() {}

void BHVR_Step() { BHVR_AsynchronousACK.store(0, std::memory_order_release); }

void BHVR_SetAsynchronousACK() { BHVR_AsynchronousACK.store(1, std::memory_order_release); }

void BHVR_Pointer(PointerContext* context) { keep_copy(context, pointer_events, last_pointer_event); }

void BHVR_Keyboard(KeyboardContext* context) { keep_copy(context, keyboard_events, last_keyboard_event); }

void BHVR_CursorPosRequest(CursorPosCallback callback, void* user) {
  cursor_pos_request_cb = callback;
  cursor_pos_request_data = user;
}

// Without a matching copy the pointer is nowhere near any widget and no button is active.
void HARROW_PANEL(locate)(std::int32_t id, float* x, float* y) {
  const PointerContext* copy = find_copy(id, pointer_events, last_pointer_event);
  put(x, copy != nullptr ? copy->x : kPointerNowhere);
  put(y, copy != nullptr ? copy->y : kPointerNowhere);
}

void HARROW_PANEL(pointer)(std::int32_t id, std::uint8_t* pressed, std::uint8_t* released,
                           std::uint32_t* button, float* x, float* y, std::uint32_t* modifiers) {
  const PointerContext* copy = find_copy(id, pointer_events, last_pointer_event);
  if (copy == nullptr) {
    put<std::uint8_t>(pressed, 0);
    put<std::uint8_t>(released, 0);
    put<std::uint32_t>(button, 0);
    put(x, kPointerNowhere);
    put(y, kPointerNowhere);
    put<std::uint32_t>(modifiers, 0);
    return;
  }
  put(pressed, copy->pressed);
  put(released, copy->released);
  put(button, copy->button);
  put(x, copy->x);
  put(y, copy->y);
  put(modifiers, copy->modifiers);
}

void HARROW_PANEL(keyboard)(std::int32_t id, std::uint8_t* pressed, std::uint8_t* released,
                            std::uint32_t* key, std::uint32_t* modifiers) {
  const KeyboardContext* copy = find_copy(id, keyboard_events, last_keyboard_event);
  put<std::uint8_t>(pressed, copy != nullptr ? copy->pressed : 0);
  put<std::uint8_t>(released, copy != nullptr ? copy->released : 0);
  put<std::uint32_t>(key, copy != nullptr ? copy->key : 0);
  put<std::uint32_t>(modifiers, copy != nullptr ? copy->modifiers : 0);
}

void HARROW_PANEL(cursor)(std::uint32_t pointer_id, float x, float y) {
  if (cursor_pos_request_cb != nullptr)
    cursor_pos_request_cb(cursor_pos_request_data, pointer_id, x, y);
}

}  // extern "C"
