#ifndef HARROW_SERVE_FRAME_UPDATES_H
#define HARROW_SERVE_FRAME_UPDATES_H

// The frames a panel hands to its viewers, and the messages that bring a viewer from the frame it
// has to the newest one. A viewer that read slowly skipped frames, so its update is made against
// the frame it was actually sent, not against the frame before the newest: nothing it missed is
// lost, and a viewer that has nothing yet gets the whole frame.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "frame_encoder.h"

namespace harrow::serve {

// A frame as the drawing thread read it back (FrameView's layout), numbered. Shared by the
// viewers and never changed once published.
struct PanelPicture {
  std::vector<std::uint8_t> bgra;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint64_t counter = 0;

  [[nodiscard]] FrameView view() const { return {bgra, width, height}; }
};

using Picture = std::shared_ptr<const PanelPicture>;
using Message = std::shared_ptr<const std::vector<std::uint8_t>>;

struct FrameUpdate {
  enum class Kind : std::uint8_t {
    kSend,       // message holds the update
    kUnchanged,  // the viewer's frame already shows `now`: nothing to send
    kFailed,     // no update could be made (memory, the image library): try again later
  };
  Kind kind = Kind::kFailed;
  Message message;
};

// Makes the updates, keeping the last few: viewers that had the same frame share one encoding.
// One thread only (the web server's).
class FrameUpdates {
 public:
  // From `had` (null: the viewer has nothing yet) to `now`.
  FrameUpdate between(const Picture& had, const Picture& now);

 private:
  struct Recent {
    Picture had;
    Picture now;
    Message message;
  };
  // Two: the viewers that keep up, and those one frame behind.
  std::array<Recent, 2> recent_;
  std::size_t next_ = 0;
};

}  // namespace harrow::serve

#endif
