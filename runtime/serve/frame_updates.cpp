/*
 * Chooses the update that brings one viewer from the picture it has to the newest one. Identical
 * pictures need nothing. A pair already encoded reuses its message from a two-slot ring. Any other
 * pair is diffed, encoded and wrapped, then stored, overwriting the older slot.
 */
#include "frame_updates.h"

#include <new>

namespace harrow::serve {

FrameUpdate FrameUpdates::between(const Picture& had, const Picture& now) {
  // Pictures are compared by pointer, since published pictures never change.
  if (now == nullptr || had == now) {
    return {FrameUpdate::Kind::kUnchanged, nullptr};
  }
  for (const Recent& recent : recent_) {
    if (recent.now == now && recent.had == had && recent.message != nullptr) {
      return {FrameUpdate::Kind::kSend, recent.message};
    }
  }
  const FrameView before = had != nullptr ? had->view() : FrameView{};
  const Region region = changed_region(before, now->view());
  if (region.empty()) {
    // An empty region from a valid frame means equal pixels. From an invalid one it means failure.
    return {is_valid_frame(now->view()) ? FrameUpdate::Kind::kUnchanged : FrameUpdate::Kind::kFailed, nullptr};
  }
  const EncodedRegion image = encode_region(now->view(), region);
  if (image.error != EncodeError::kNone) {
    return {FrameUpdate::Kind::kFailed, nullptr};
  }
  FrameUpdateMessage update = make_frame_update(now->width, now->height, region, now->counter, image.bytes);
  if (update.error != MessageError::kNone) {
    return {FrameUpdate::Kind::kFailed, nullptr};
  }
  try {
    auto message = std::make_shared<const std::vector<std::uint8_t>>(std::move(update.bytes));
    // The write overwrites the oldest slot, alternating between the two.
    recent_[next_] = {had, now, message};
    next_ = (next_ + 1) % recent_.size();
    return {FrameUpdate::Kind::kSend, std::move(message)};
  } catch (const std::bad_alloc&) {
    return {FrameUpdate::Kind::kFailed, nullptr};
  }
}

}  // namespace harrow::serve
