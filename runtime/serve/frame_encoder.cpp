/*
 * Turns frames of the pixel cache into frame-update messages and reads them back, with no state of
 * its own. changed_region compares two bottom-up BGRA frames and returns the top-down bounding box
 * of the differing pixels. encode_region checks the frame and region, has copy_region_rgba flip
 * the rows and swap the channels, and compresses the result with libspng. make_frame_update writes
 * the PNG behind the 32-byte header field by field, little-endian, and parse_frame_update reverses
 * that. Failures come back as error codes, and bad_alloc is caught where it can arise.
 */
#include "frame_encoder.h"

#include <spng.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

namespace harrow::serve {

namespace {

// Four bytes a pixel on both sides, BGRA in and RGBA out, so one constant sizes source rows and
// output buffers.
constexpr std::size_t kBytesPerPixel = 4;

// The largest frame side the header carries.
constexpr std::int32_t kMaxSide = std::numeric_limits<std::uint16_t>::max();

// Written as width <= width - x rather than x + width <= width, so no sum of two int32 values can
// overflow. With a frame 100 wide, x = 90 and width 10 passes (10 <= 10), while width 11 fails.
// Empty regions fail first.
bool inside(const Region& region, std::int32_t width, std::int32_t height) {
  return !region.empty() && region.x >= 0 && region.y >= 0 && region.width <= width - region.x &&
         region.height <= height - region.y;
}

// A bottom-up row of the cache, counted top-down.
const std::uint8_t* row_top_down(const FrameView& frame, std::int32_t y) {
  // Maps a top-down y to the stored bottom-up row: in a frame 3 rows high, y = 0 reads stored row
  // 2. The caller keeps 0 <= y < height.
  const auto bottom_up = static_cast<std::size_t>(frame.height - 1 - y);
  return frame.bgra.data() + bottom_up * static_cast<std::size_t>(frame.width) * kBytesPerPixel;
}

// Low byte first, so the bytes are little-endian whatever the host: 0x0102 becomes 02 01. put32
// and put64 build on this from their halves.
void put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

void put32(std::uint8_t* at, std::uint32_t value) {
  put16(at, static_cast<std::uint16_t>(value));
  put16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

void put64(std::uint8_t* at, std::uint64_t value) {
  put32(at, static_cast<std::uint32_t>(value));
  put32(at + 4, static_cast<std::uint32_t>(value >> 32));
}

// The inverse of put16, and get32 and get64 rebuild wider values from low and high halves the same
// way.
std::uint16_t get16(const std::uint8_t* at) { return static_cast<std::uint16_t>(at[0] | (at[1] << 8)); }

std::uint32_t get32(const std::uint8_t* at) {
  return get16(at) | (static_cast<std::uint32_t>(get16(at + 2)) << 16);
}

std::uint64_t get64(const std::uint8_t* at) {
  return get32(at) | (static_cast<std::uint64_t>(get32(at + 4)) << 32);
}

}  // namespace

// Sides are capped at 65535 so they fit the header's 16-bit fields. The byte count is multiplied
// out in size_t.
bool is_valid_frame(const FrameView& frame) {
  return frame.width > 0 && frame.height > 0 && frame.width <= kMaxSide && frame.height <= kMaxSide &&
         frame.bgra.size() ==
             static_cast<std::size_t>(frame.width) * static_cast<std::size_t>(frame.height) * kBytesPerPixel;
}

Region changed_region(const FrameView& previous, const FrameView& current) {
  // An invalid current frame also yields an empty region, so callers tell it apart from
  // "unchanged" by checking is_valid_frame themselves.
  if (!is_valid_frame(current)) {
    return {};
  }
  const Region whole{0, 0, current.width, current.height};
  // A previous frame with no bytes fails is_valid_frame, so the first frame sent is always whole.
  if (!is_valid_frame(previous) || previous.width != current.width || previous.height != current.height) {
    return whole;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(current.width) * kBytesPerPixel;
  // Rows first with memcmp (most rows of a panel frame are unchanged), then the columns of the
  // changed rows only.
  std::int32_t top = -1;
  std::int32_t bottom = -1;
  // Records the first and last differing rows, top-down. Unchanged rows between them still fall
  // inside the box.
  for (std::int32_t y = 0; y < current.height; ++y) {
    if (std::memcmp(row_top_down(previous, y), row_top_down(current, y), row_bytes) != 0) {
      if (top < 0) {
        top = y;
      }
      bottom = y;
    }
  }
  // No row differs, so the frames are equal.
  if (top < 0) {
    return {};
  }
  // left starts past the last column and right before the first, so the first changed row sets
  // both. Each later row scans only up to the current left and down to the current right, so the
  // bounds only widen. For example, at width 10 a row differing at columns 3..5 gives left 3 and
  // right 5. A later row differing only at column 7 leaves left at 3 and moves right to 7.
  std::int32_t left = current.width;
  std::int32_t right = -1;
  for (std::int32_t y = top; y <= bottom; ++y) {
    const std::uint8_t* old_row = row_top_down(previous, y);
    const std::uint8_t* new_row = row_top_down(current, y);
    std::int32_t x = 0;
    while (x < left &&
           std::memcmp(old_row + x * kBytesPerPixel, new_row + x * kBytesPerPixel, kBytesPerPixel) == 0) {
      ++x;
    }
    left = x;
    x = current.width - 1;
    while (x > right &&
           std::memcmp(old_row + x * kBytesPerPixel, new_row + x * kBytesPerPixel, kBytesPerPixel) == 0) {
      --x;
    }
    right = x;
  }
  // Bounds are inclusive, hence the +1: columns 3..7 give width 5.
  return {left, top, right - left + 1, bottom - top + 1};
}

Region united(const Region& a, const Region& b) {
  if (a.empty()) {
    // Two empty inputs give the zeroed Region{}, whatever odd sizes they carried.
    return b.empty() ? Region{} : b;
  }
  if (b.empty()) {
    return a;
  }
  // In 64 bits: a right or bottom edge of two int32 fields may pass the int32 range.
  const std::int64_t left = std::min(a.x, b.x);
  const std::int64_t top = std::min(a.y, b.y);
  const std::int64_t right = std::max(std::int64_t{a.x} + a.width, std::int64_t{b.x} + b.width);
  const std::int64_t bottom = std::max(std::int64_t{a.y} + a.height, std::int64_t{b.y} + b.height);
  // Spans from the smaller left and top to the larger right and bottom: {0,0,10,10} with
  // {5,20,10,5} gives {0,0,15,25}.
  return {static_cast<std::int32_t>(left), static_cast<std::int32_t>(top),
          static_cast<std::int32_t>(right - left), static_cast<std::int32_t>(bottom - top)};
}

void copy_region_rgba(const FrameView& frame, const Region& region, std::vector<std::uint8_t>& rgba) {
  const auto width = static_cast<std::size_t>(region.width);
  rgba.resize(width * static_cast<std::size_t>(region.height) * kBytesPerPixel);
  std::uint8_t* out = rgba.data();
  // Rows are read top-down through row_top_down, so the output is top-down. Nothing here checks
  // the region against the frame.
  for (std::int32_t y = region.y; y < region.y + region.height; ++y) {
    const std::uint8_t* in = row_top_down(frame, y) + static_cast<std::size_t>(region.x) * kBytesPerPixel;
    for (std::size_t i = 0; i < width; ++i, in += kBytesPerPixel, out += kBytesPerPixel) {
      // The source is B,G,R,A, so the red byte is in[2].
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = 0xFF;
    }
  }
}

std::string_view describe(EncodeError error) {
  switch (error) {
    case EncodeError::kNone:
      return "no error";
    case EncodeError::kBadFrame:
      return "the frame's bytes do not match its size, or the size is out of range";
    case EncodeError::kBadRegion:
      return "the region is empty or not inside the frame";
    case EncodeError::kEncoder:
      return "the image encoder failed";
  }
  // Reached only by a value outside the listed enumerators.
  return "unknown error";
}

std::string_view describe(MessageError error) {
  switch (error) {
    case MessageError::kNone:
      return "no error";
    case MessageError::kBadFrame:
      return "the frame's size is zero or too large for a frame update";
    case MessageError::kBadRegion:
      return "the region is empty or not inside the frame";
    case MessageError::kTooLarge:
      return "the image is too large for a frame update";
    case MessageError::kLength:
      return "the message's length is not the one its header says";
    case MessageError::kBadMagic:
      return "the message is not a frame update";
    case MessageError::kBadVersion:
      return "the frame update's version is not this one";
    case MessageError::kNoMemory:
      return "no memory for the frame update";
  }
  return "unknown error";
}

FrameUpdateMessage make_frame_update(std::int32_t frame_width, std::int32_t frame_height,
                                     const Region& region, std::uint64_t frame_counter,
                                     std::span<const std::uint8_t> image) {
  // Each check matches a header field's width: sides in 16 bits. A region inside such a frame then
  // fits its 16-bit fields too.
  if (frame_width <= 0 || frame_height <= 0 || frame_width > kMaxSide || frame_height > kMaxSide) {
    return {MessageError::kBadFrame, {}};
  }
  if (!inside(region, frame_width, frame_height)) {
    return {MessageError::kBadRegion, {}};
  }
  if (image.size() > std::numeric_limits<std::uint32_t>::max()) {
    return {MessageError::kTooLarge, {}};
  }
  FrameUpdateMessage message;
  try {
    // The allocation is the one step here that can throw, and bad_alloc becomes kNoMemory.
    message.bytes.resize(kFrameUpdateHeaderSize + image.size());
  } catch (const std::bad_alloc&) {
    return {MessageError::kNoMemory, {}};
  }
  std::uint8_t* at = message.bytes.data();
  // The magic comes from a default-constructed header, so its bytes live only in the struct's
  // initializer, which parse_frame_update compares against as well.
  const FrameUpdateHeader magic_source;
  std::memcpy(at + offsetof(FrameUpdateHeader, magic), magic_source.magic, sizeof magic_source.magic);
  // offsetof gives the wire offsets, which the header's static_asserts pin to the table.
  put16(at + offsetof(FrameUpdateHeader, version), kFrameUpdateVersion);
  put16(at + offsetof(FrameUpdateHeader, format), static_cast<std::uint16_t>(ImageFormat::kPng));
  put16(at + offsetof(FrameUpdateHeader, frame_width), static_cast<std::uint16_t>(frame_width));
  put16(at + offsetof(FrameUpdateHeader, frame_height), static_cast<std::uint16_t>(frame_height));
  put16(at + offsetof(FrameUpdateHeader, x), static_cast<std::uint16_t>(region.x));
  put16(at + offsetof(FrameUpdateHeader, y), static_cast<std::uint16_t>(region.y));
  put16(at + offsetof(FrameUpdateHeader, width), static_cast<std::uint16_t>(region.width));
  put16(at + offsetof(FrameUpdateHeader, height), static_cast<std::uint16_t>(region.height));
  put32(at + offsetof(FrameUpdateHeader, image_size), static_cast<std::uint32_t>(image.size()));
  put64(at + offsetof(FrameUpdateHeader, frame_counter), frame_counter);
  // Skipped for an empty image, whose data() may be null, since memcpy with a null pointer is
  // undefined even for zero bytes.
  if (!image.empty()) {
    std::memcpy(at + kFrameUpdateHeaderSize, image.data(), image.size());
  }
  return message;
}

ParsedFrameUpdate parse_frame_update(std::span<const std::uint8_t> message) {
  ParsedFrameUpdate parsed;
  // Checked before any field is read, so every read below stays inside the message.
  if (message.size() < kFrameUpdateHeaderSize) {
    parsed.error = MessageError::kLength;
    return parsed;
  }
  const std::uint8_t* at = message.data();
  FrameUpdateHeader& h = parsed.header;
  // h.magic still holds the default magic, since parsed was just constructed.
  if (std::memcmp(at, h.magic, sizeof h.magic) != 0) {
    parsed.error = MessageError::kBadMagic;
    return parsed;
  }
  h.version = get16(at + offsetof(FrameUpdateHeader, version));
  if (h.version != kFrameUpdateVersion) {
    parsed.error = MessageError::kBadVersion;
    return parsed;
  }
  h.format = static_cast<ImageFormat>(get16(at + offsetof(FrameUpdateHeader, format)));
  h.frame_width = get16(at + offsetof(FrameUpdateHeader, frame_width));
  h.frame_height = get16(at + offsetof(FrameUpdateHeader, frame_height));
  h.x = get16(at + offsetof(FrameUpdateHeader, x));
  h.y = get16(at + offsetof(FrameUpdateHeader, y));
  h.width = get16(at + offsetof(FrameUpdateHeader, width));
  h.height = get16(at + offsetof(FrameUpdateHeader, height));
  h.image_size = get32(at + offsetof(FrameUpdateHeader, image_size));
  h.frame_counter = get64(at + offsetof(FrameUpdateHeader, frame_counter));
  // This cannot underflow because the size is at least the header size. The comparison is exact,
  // so trailing bytes are rejected too.
  if (message.size() - kFrameUpdateHeaderSize != h.image_size) {
    parsed.error = MessageError::kLength;
    return parsed;
  }
  // A zero frame side fails here, since any non-empty region then sticks out.
  if (!inside({h.x, h.y, h.width, h.height}, h.frame_width, h.frame_height)) {
    parsed.error = MessageError::kBadRegion;
    return parsed;
  }
  // The span points into the caller's bytes and is valid only while they are.
  parsed.image = message.subspan(kFrameUpdateHeaderSize, h.image_size);
  return parsed;
}

namespace {

EncodedRegion encode_png(const FrameView& frame, const Region& region) {
  std::vector<std::uint8_t> rgba;
  copy_region_rgba(frame, region, rgba);
  // The unique_ptr frees the context on every return path below.
  const std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> context(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                    spng_ctx_free);
  if (context == nullptr) {
    return {EncodeError::kEncoder, {}};
  }
  // 8-bit truecolor with alpha matches the four-byte RGBA rows copy_region_rgba produced.
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(region.width);
  header.height = static_cast<std::uint32_t>(region.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  // zlib's fastest level without filtering: the fastest of the measured settings
  // (bench/runtime/frame_encoder_bench.cpp), and on the panel's flat colours no larger than
  // the filtered ones.
  if (spng_set_option(context.get(), SPNG_ENCODE_TO_BUFFER, 1) != 0 ||
      spng_set_ihdr(context.get(), &header) != 0 ||
      spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, 1) != 0 ||
      spng_set_option(context.get(), SPNG_FILTER_CHOICE, SPNG_DISABLE_FILTERING) != 0 ||
      spng_encode_image(context.get(), rgba.data(), rgba.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE) != 0) {
    return {EncodeError::kEncoder, {}};
  }
  std::size_t length = 0;
  int error = 0;
  // libspng hands over a malloc'd buffer that the caller owns, so std::free releases it.
  const std::unique_ptr<void, decltype(&std::free)> buffer(
      spng_get_png_buffer(context.get(), &length, &error), std::free);
  if (buffer == nullptr || error != 0) {
    return {EncodeError::kEncoder, {}};
  }
  const auto* bytes = static_cast<const std::uint8_t*>(buffer.get());
  // The bytes are copied into a vector, so the library buffer is freed on return.
  return {EncodeError::kNone, std::vector<std::uint8_t>(bytes, bytes + length)};
}

}  // namespace

EncodedRegion encode_region(const FrameView& frame, const Region& region) {
  // These checks guard copy_region_rgba, which trusts its region.
  if (!is_valid_frame(frame)) {
    return {EncodeError::kBadFrame, {}};
  }
  if (!inside(region, frame.width, frame.height)) {
    return {EncodeError::kBadRegion, {}};
  }
  // The encoder thread carries on with the next frame when memory runs out for this one.
  try {
    // bad_alloc can come from the RGBA buffer or from the final copy.
    return encode_png(frame, region);
  } catch (const std::bad_alloc&) {
    return {EncodeError::kEncoder, {}};
  }
}

}  // namespace harrow::serve
