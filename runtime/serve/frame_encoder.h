#ifndef HARROW_SERVE_FRAME_ENCODER_H
#define HARROW_SERVE_FRAME_ENCODER_H

// What the encoder thread does with a frame of the pixel cache before it goes to a browser: find
// the region that changed since the last frame sent, encode that region losslessly as a PNG of
// top-down RGBA rows (what a canvas takes), and put it behind a fixed header in one binary
// message. Pure functions of their arguments: no state, no threads, no exceptions escaping.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace harrow::serve {

// A frame as the pixel cache holds it: blue-green-red-alpha bytes, rows bottom-up, no padding.
struct FrameView {
  std::span<const std::uint8_t> bgra;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A rectangle of panel pixels, top-down: x and y from the top-left corner.
struct Region {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;

  [[nodiscard]] bool empty() const { return width <= 0 || height <= 0; }
  friend bool operator==(const Region&, const Region&) = default;
};

// True when the view's bytes are exactly a width x height frame of four bytes a pixel.
bool is_valid_frame(const FrameView& frame);

// The bounding rectangle of the pixels that differ between previous and current (in any byte,
// alpha included: compared whole, at worst an update that shows nothing new); empty when the
// frames are equal. The whole of current when there is no previous frame (previous has no
// bytes) or the sizes differ. Empty when current is not a valid frame.
Region changed_region(const FrameView& previous, const FrameView& current);

// The smallest rectangle holding both regions (an empty one adds nothing). A region update draws
// correctly only over the frame before it: a sender that drops an update a viewer has not had
// sends the next one over the union of the two, read from the newer frame.
Region united(const Region& a, const Region& b);

enum class EncodeError : std::uint8_t {
  kNone,
  kBadFrame,   // the bytes do not match the frame's size, or the size is out of range
  kBadRegion,  // empty, or not inside the frame
  kEncoder,    // the image library failed, or memory ran out
};

std::string_view describe(EncodeError error);

// The region's pixels as top-down RGBA rows, opaque, into rgba (resized to width * height * 4).
// Alpha is set to 255: the cache's alpha channel is what GL's blending left in it (zero over
// most of the background), which neither the window nor a snapshot shows; a canvas would.
// The caller checks the region against the frame first (encode_region does).
void copy_region_rgba(const FrameView& frame, const Region& region, std::vector<std::uint8_t>& rgba);

struct EncodedRegion {
  EncodeError error = EncodeError::kNone;
  std::vector<std::uint8_t> bytes;  // the PNG file, when error is kNone
};

// The region of the frame as a lossless PNG (8-bit RGBA, top-down, opaque as above).
EncodedRegion encode_region(const FrameView& frame, const Region& region);

// One frame update as the web server sends it: one binary WebSocket message, a fixed header of
// 32 bytes followed by the encoded image. Every field little-endian, at these offsets:
//
//   offset size field
//        0    4 magic          the bytes 'H' 'R' 'W' 'F'
//        4    2 version        kFrameUpdateVersion
//        6    2 format         ImageFormat of the image that follows (1: PNG)
//        8    2 frame_width    the panel's whole frame, pixels
//       10    2 frame_height
//       12    2 x              the region the image covers, top-down from the top-left corner
//       14    2 y
//       16    2 width          the image's size, the same as the region's
//       18    2 height
//       20    4 image_size     bytes of image after the header
//       24    8 frame_counter  the panel's frame this is, counting up from the first one sent
//       32      the image
//
// A region equal to the whole frame is a whole frame (the first one sent to a viewer, or after
// the panel's size changed); any other region is drawn over the frame the viewer has.
enum class ImageFormat : std::uint16_t { kPng = 1 };

struct FrameUpdateHeader {
  std::uint8_t magic[4] = {'H', 'R', 'W', 'F'};
  std::uint16_t version = 0;
  ImageFormat format = ImageFormat::kPng;
  std::uint16_t frame_width = 0;
  std::uint16_t frame_height = 0;
  std::uint16_t x = 0;
  std::uint16_t y = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::uint32_t image_size = 0;
  std::uint64_t frame_counter = 0;
};

inline constexpr std::uint16_t kFrameUpdateVersion = 1;
inline constexpr std::size_t kFrameUpdateHeaderSize = 32;

// The in-memory record has the wire layout's offsets (no padding), so a reader in another
// language can be checked against this table; the bytes themselves are written field by field,
// little-endian whatever the host.
static_assert(sizeof(FrameUpdateHeader) == kFrameUpdateHeaderSize);
static_assert(offsetof(FrameUpdateHeader, magic) == 0);
static_assert(offsetof(FrameUpdateHeader, version) == 4);
static_assert(offsetof(FrameUpdateHeader, format) == 6);
static_assert(offsetof(FrameUpdateHeader, frame_width) == 8);
static_assert(offsetof(FrameUpdateHeader, frame_height) == 10);
static_assert(offsetof(FrameUpdateHeader, x) == 12);
static_assert(offsetof(FrameUpdateHeader, y) == 14);
static_assert(offsetof(FrameUpdateHeader, width) == 16);
static_assert(offsetof(FrameUpdateHeader, height) == 18);
static_assert(offsetof(FrameUpdateHeader, image_size) == 20);
static_assert(offsetof(FrameUpdateHeader, frame_counter) == 24);

enum class MessageError : std::uint8_t {
  kNone,
  kBadFrame,   // frame size zero or beyond the header's 16 bits
  kBadRegion,  // empty or not inside the frame
  kTooLarge,   // image beyond the header's 32 bits
  kLength,     // fewer bytes than the header, or not the header and the image it announces
  kBadMagic,
  kBadVersion,
  kNoMemory,
};

std::string_view describe(MessageError error);

struct FrameUpdateMessage {
  MessageError error = MessageError::kNone;
  std::vector<std::uint8_t> bytes;  // header and image, when error is kNone
};

// The message for an encoded region of a frame of the given size.
FrameUpdateMessage make_frame_update(std::int32_t frame_width, std::int32_t frame_height,
                                     const Region& region, std::uint64_t frame_counter,
                                     std::span<const std::uint8_t> image);

struct ParsedFrameUpdate {
  MessageError error = MessageError::kNone;
  FrameUpdateHeader header;
  std::span<const std::uint8_t> image;  // inside the message's bytes
};

// The header read back from a message, and where its image is: what the page does in JavaScript.
ParsedFrameUpdate parse_frame_update(std::span<const std::uint8_t> message);

}  // namespace harrow::serve

#endif
