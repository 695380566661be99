// The frame encoder against frames built here: the changed region of two frames, the region
// encoded as PNG and decoded again pixel for pixel, the arguments it refuses, and the frame
// update message's bytes. The frames are bottom-up BGRA as the pixel cache holds them; every
// expectation is written in top-down panel coordinates.

#include "frame_encoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "decoded_png.h"

namespace harrow::serve {

// Regions in failure messages as x,y widthxheight.
void PrintTo(const Region& r, std::ostream* out) {
  *out << r.x << "," << r.y << " " << r.width << "x" << r.height;
}

namespace {

// A frame of the pixel cache's layout, addressed top-down.
struct TestFrame {
  // Dimensions in pixels; bgra holds width * height * 4 bytes, with the bottom row first.
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> bgra;

  // Fills every byte from a formula of x and y, so two frames built with the same size are
  // identical: the pixel at (0,0) is 0,0,1,0 and the pixel at (1,0) is 7,1,4,37.
  TestFrame(std::int32_t w, std::int32_t h)
      : width(w), height(h), bgra(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4) {
    // Every pixel and every channel different from its neighbours, alpha included (0 among
    // them, as over most of a panel's background: the colour there must survive too).
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t* p = pixel(x, y);
        p[0] = static_cast<std::uint8_t>(x * 7 + y);
        p[1] = static_cast<std::uint8_t>(x + y * 11);
        p[2] = static_cast<std::uint8_t>(x * 3 + y * 5 + 1);
        // The cast wraps the product modulo 256, so alpha is 0 at (0,0) and wherever x + y is a
        // multiple of 256.
        p[3] = static_cast<std::uint8_t>((x + y) * 37);
      }
    }
  }

  // Top-down (x, y) in bottom-up rows.
  std::uint8_t* pixel(std::int32_t x, std::int32_t y) {
    // Row y counted from the top is stored as row height - 1 - y. In a 9x6 frame, (0,0) is at byte
    // (5 * 9 + 0) * 4 = 180 and (0,5) is at byte 0.
    return bgra.data() + (static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) +
                          static_cast<std::size_t>(x)) *
                             4;
  }

  [[nodiscard]] FrameView view() const { return {bgra, width, height}; }
};

// A position in top-down panel coordinates, as pixel() takes it.
struct Pixel {
  std::int32_t x;
  std::int32_t y;
};

struct ChangeCase {
  std::string name;
  std::vector<Pixel> changed;  // pixels of the new frame changed in one channel
  // Index into the BGRA bytes of a pixel; 3 is alpha.
  int channel = 0;
  Region expected;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

class ChangedRegionTest : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(ChangedRegionTest, BoundsTheChangedPixelsTopDown) {
  const ChangeCase& c = GetParam();
  const TestFrame previous(9, 6);
  TestFrame current = previous;
  for (const Pixel& p : c.changed) {
    // XOR with 0x40 always changes the byte, but a pixel listed twice would be flipped back and
    // count as unchanged.
    current.pixel(p.x, p.y)[c.channel] ^= 0x40;
  }
  // The expected region is the smallest box holding every changed pixel in top-down coordinates,
  // and no change gives a default Region.
  EXPECT_EQ(changed_region(previous.view(), current.view()), c.expected);
}

// Each instance is named after its case's name field. two_apart spans x 1 to 6 and y 1 to 4, which
// gives {1, 1, 6, 4}; narrowing_rows spans x 1 to 7 and y 0 to 5, which gives {1, 0, 7, 6}.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChangedRegionTest,
    ::testing::Values(ChangeCase{"equal", {}, 0, {}}, ChangeCase{"top_left", {{0, 0}}, 0, {0, 0, 1, 1}},
                      ChangeCase{"top_right", {{8, 0}}, 1, {8, 0, 1, 1}},
                      ChangeCase{"bottom_left", {{0, 5}}, 2, {0, 5, 1, 1}},
                      ChangeCase{"bottom_right", {{8, 5}}, 3, {8, 5, 1, 1}},
                      ChangeCase{"alpha_only", {{4, 2}}, 3, {4, 2, 1, 1}},
                      ChangeCase{"block", {{2, 1}, {3, 1}, {4, 1}, {2, 2}, {3, 2}, {4, 2}}, 0, {2, 1, 3, 2}},
                      // The bounds come from different rows: the left edge from the lower pixel.
                      ChangeCase{"two_apart", {{6, 1}, {1, 4}}, 2, {1, 1, 6, 4}},
                      ChangeCase{"narrowing_rows", {{3, 0}, {1, 2}, {7, 3}, {4, 5}}, 1, {1, 0, 7, 6}},
                      ChangeCase{"all_corners", {{0, 0}, {8, 0}, {0, 5}, {8, 5}}, 0, {0, 0, 9, 6}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return info.param.name; });

// An empty previous view, or one whose width or height differs, makes the whole current frame
// count as changed.
TEST(ChangedRegion, IsTheWholeFrameWithoutAComparableFrameBefore) {
  const TestFrame current(9, 6);
  const Region whole{0, 0, 9, 6};
  EXPECT_EQ(changed_region({}, current.view()), whole) << "no previous frame";
  // A 6x9 frame has the same 216 bytes as a 9x6 one, so the shape decides whether frames are
  // compared, not the byte count.
  EXPECT_EQ(changed_region(TestFrame(6, 9).view(), current.view()), whole) << "same bytes, other shape";
  EXPECT_EQ(changed_region(TestFrame(9, 5).view(), current.view()), whole) << "another height";
  EXPECT_EQ(changed_region(TestFrame(10, 6).view(), current.view()), whole) << "another width";
}

// A current view whose byte count is not width * height * 4, or whose width is zero, yields an
// empty region rather than the whole frame.
TEST(ChangedRegion, IsEmptyForAFrameThatIsNotOne) {
  const TestFrame previous(9, 6);
  TestFrame current(9, 6);
  // These are 215 bytes where 9 * 6 * 4 = 216 are needed.
  const FrameView short_bytes{std::span(current.bgra).first(current.bgra.size() - 1), 9, 6};
  EXPECT_TRUE(changed_region(previous.view(), short_bytes).empty());
  EXPECT_TRUE(changed_region(previous.view(), {current.bgra, 0, 6}).empty());
}

// united gives the bounding box of both regions, and an empty region adds nothing to it.
TEST(UnitedRegion, HoldsBothAndNothingMore) {
  struct Case {
    Region a;
    Region b;
    Region expected;
  };
  // In the case of two regions apart, x runs from 0 to 10 and y from 0 to 20, so the box is 11 by
  // 21.
  const Case cases[] = {
      {{}, {}, {}},
      {{}, {3, 4, 5, 6}, {3, 4, 5, 6}},
      {{3, 4, 5, 6}, {0, 0, 0, 9}, {3, 4, 5, 6}},      // an empty region's position counts for nothing
      {{1, 1, 2, 2}, {2, 2, 4, 3}, {1, 1, 5, 4}},      // overlapping
      {{10, 0, 1, 1}, {0, 20, 1, 1}, {0, 0, 11, 21}},  // apart, each giving two edges
      {{2, 2, 8, 8}, {4, 4, 1, 1}, {2, 2, 8, 8}},      // one inside the other
  };
  for (const Case& c : cases) {
    EXPECT_EQ(united(c.a, c.b), c.expected)
        << ::testing::PrintToString(c.a) << " + " << ::testing::PrintToString(c.b);
    // Swapping the arguments must give the same box.
    EXPECT_EQ(united(c.b, c.a), c.expected) << "the other way round";
  }
}

// ---- The PNG round trip -------------------------------------------------------------------

// What a canvas should get: the region's pixels top-down, red first, opaque as the window and
// the snapshot show them whatever the cache's alpha.
std::vector<std::uint8_t> expected_rgba(TestFrame& frame, const Region& r) {
  // Turns each BGRA pixel into RGBA by swapping bytes 0 and 2 and setting alpha to 0xFF, row by
  // row from the region's top.
  std::vector<std::uint8_t> out;
  for (std::int32_t y = r.y; y < r.y + r.height; ++y) {
    for (std::int32_t x = r.x; x < r.x + r.width; ++x) {
      const std::uint8_t* p = frame.pixel(x, y);
      out.insert(out.end(), {p[2], p[1], p[0], 0xFF});
    }
  }
  return out;
}

// Encodes the region, decodes the PNG with libspng, and requires 8-bit RGBA of the region's size
// in which every byte equals expected_rgba.
void expect_round_trip(TestFrame& frame, const Region& region) {
  const EncodedRegion encoded = encode_region(frame.view(), region);
  ASSERT_EQ(encoded.error, EncodeError::kNone) << describe(encoded.error);
  const Decoded decoded = decode_png(encoded.bytes);
  // decode_png leaves rgba empty on any failure, so this check catches a PNG that libspng rejects.
  ASSERT_FALSE(decoded.rgba.empty()) << "not a PNG libspng decodes";
  EXPECT_EQ(decoded.width, static_cast<std::uint32_t>(region.width));
  EXPECT_EQ(decoded.height, static_cast<std::uint32_t>(region.height));
  // The PNG keeps an alpha channel even though every expected alpha value is 255.
  EXPECT_EQ(decoded.color_type, SPNG_COLOR_TYPE_TRUECOLOR_ALPHA);
  EXPECT_EQ(decoded.bit_depth, 8);
  const std::vector<std::uint8_t> expected = expected_rgba(frame, region);
  ASSERT_EQ(decoded.rgba.size(), expected.size());
  std::size_t differing = 0;
  std::size_t first = expected.size();
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (decoded.rgba[i] != expected[i]) {
      // differing++ == 0 holds only on the first mismatch, so first keeps that byte's index while
      // the count goes on growing.
      first = differing++ == 0 ? i : first;
    }
  }
  // The index splits into a pixel number within the region, counted row by row, and an RGBA
  // channel from 0 to 3.
  EXPECT_EQ(differing, 0U) << "first differing byte " << first << " (pixel " << first / 4 << ", channel "
                           << first % 4 << ")";
}

TEST(EncodeRegion, DecodesToTheRegionTopDownInRgba) {
  // A 37x23 frame gives rows of odd length, and the regions below touch every edge and corner.
  TestFrame frame(37, 23);
  const Region regions[] = {
      {0, 0, 37, 23},  // whole
      {0, 0, 1, 1},    // top-left corner
      {36, 22, 1, 1},  // bottom-right corner
      {5, 3, 11, 7},   // block inside
      {0, 22, 37, 1},  // bottom row
      {36, 0, 1, 23},  // right column
  };
  for (const Region& region : regions) {
    SCOPED_TRACE(::testing::Message()
                 << "region " << region.x << "," << region.y << " " << region.width << "x" << region.height);
    expect_round_trip(frame, region);
  }
}

// The panel's picture in the documentation, as the pixel cache would hold it.
TestFrame panel_frame() {
  // The PNG file named by HARROW_PANEL_PICTURE is read into memory whole.
  std::ifstream file(HARROW_PANEL_PICTURE, std::ios::binary);
  const std::vector<std::uint8_t> png{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const Decoded decoded = decode_png(png);
  // A file that fails to decode gives a 0x0 frame, which the size assertions in the test then
  // catch.
  TestFrame frame(static_cast<std::int32_t>(decoded.width), static_cast<std::int32_t>(decoded.height));
  for (std::int32_t y = 0; y < frame.height; ++y) {
    for (std::int32_t x = 0; x < frame.width; ++x) {
      // Decoded rows are top-down RGBA. Swapping bytes 0 and 2 makes BGRA with alpha kept, and
      // pixel() puts each pixel in its bottom-up row.
      const std::uint8_t* in = decoded.rgba.data() + (static_cast<std::size_t>(y) * decoded.width + x) * 4;
      std::uint8_t* out = frame.pixel(x, y);
      out[0] = in[2];
      out[1] = in[1];
      out[2] = in[0];
      out[3] = in[3];
    }
  }
  return frame;
}

TEST(EncodeRegion, RoundTripsARealPanelFrame) {
  TestFrame frame = panel_frame();
  ASSERT_EQ(frame.width, 768);
  ASSERT_EQ(frame.height, 400);
  // The whole frame first, then a region inside it that touches no edge.
  expect_round_trip(frame, {0, 0, 768, 400});
  expect_round_trip(frame, {200, 40, 360, 320});
}

struct RefusedCase {
  std::string name;
  std::int32_t width;
  std::int32_t height;
  std::ptrdiff_t extra_bytes;  // bytes given beyond (or short of) width * height * 4
  Region region;
  EncodeError expected;
};

void PrintTo(const RefusedCase& c, std::ostream* out) { *out << c.name; }

class EncodeRefusedTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(EncodeRefusedTest, SaysWhyAndGivesNoBytes) {
  const RefusedCase& c = GetParam();
  // Negative dimensions count as zero before the extra bytes are added, so byte_short gets 8 * 4 *
  // 4 - 1 = 127 bytes and negative_height gets 0.
  const auto size =
      static_cast<std::ptrdiff_t>(std::max(c.width, 0)) * std::max(c.height, 0) * 4 + c.extra_bytes;
  // A negative total becomes an empty buffer, and every byte is 0x80.
  const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::max<std::ptrdiff_t>(size, 0)), 0x80);
  const EncodedRegion encoded = encode_region({bytes, c.width, c.height}, c.region);
  EXPECT_EQ(encoded.error, c.expected) << describe(encoded.error);
  // Every refusal must come with no encoded bytes.
  EXPECT_TRUE(encoded.bytes.empty());
}

// In overflowing_sum, x + width lies far beyond the int32 range, and the region must still be
// refused.
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// wider_than_a_message uses width 65536, one more than the two-byte frame width of the update
// header can hold. past_right ends at 7 + 2 = 9, which is past the 8-pixel width.
INSTANTIATE_TEST_SUITE_P(
    Cases, EncodeRefusedTest,
    ::testing::Values(RefusedCase{"byte_short", 8, 4, -1, {0, 0, 1, 1}, EncodeError::kBadFrame},
                      RefusedCase{"byte_over", 8, 4, 4, {0, 0, 1, 1}, EncodeError::kBadFrame},
                      RefusedCase{"zero_width", 0, 4, 0, {0, 0, 1, 1}, EncodeError::kBadFrame},
                      RefusedCase{"negative_height", 8, -4, 0, {0, 0, 1, 1}, EncodeError::kBadFrame},
                      RefusedCase{"wider_than_a_message", 65536, 1, 0, {0, 0, 1, 1}, EncodeError::kBadFrame},
                      RefusedCase{"empty_region", 8, 4, 0, {0, 0, 0, 1}, EncodeError::kBadRegion},
                      RefusedCase{"negative_height_region", 8, 4, 0, {0, 2, 1, -1}, EncodeError::kBadRegion},
                      RefusedCase{"left_of_frame", 8, 4, 0, {-1, 0, 2, 1}, EncodeError::kBadRegion},
                      RefusedCase{"above_frame", 8, 4, 0, {0, -1, 1, 2}, EncodeError::kBadRegion},
                      RefusedCase{"past_right", 8, 4, 0, {7, 0, 2, 1}, EncodeError::kBadRegion},
                      RefusedCase{"past_bottom", 8, 4, 0, {0, 3, 1, 2}, EncodeError::kBadRegion},
                      RefusedCase{"overflowing_sum", 8, 4, 0, {kMax, 0, kMax, 1}, EncodeError::kBadRegion}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return info.param.name; });

// ---- The frame update message -------------------------------------------------------------

TEST(FrameUpdate, WritesTheHeaderLittleEndianAtItsOffsets) {
  // Each value has distinct bytes, so the order can be checked: 0x0300 = 768 and 0x0190 = 400 show
  // the low byte written first.
  const std::vector<std::uint8_t> image{0xAA, 0xBB, 0xCC};
  const FrameUpdateMessage message =
      make_frame_update(0x0300, 0x0190, {0x0102, 0x0034, 0x0056, 0x0078}, 0x1122334455667788ULL, image);
  ASSERT_EQ(message.error, MessageError::kNone) << describe(message.error);
  // The layout is a 4-byte magic, then 16-bit version, format, frame width and height, and region
  // x, y, width and height, then a 32-bit image size and a 64-bit frame counter: 32 bytes in all
  // before the image.
  const std::vector<std::uint8_t> expected{'H',  'R',  'W',  'F',                           // magic
                                           0x01, 0x00,                                      // version
                                           0x01, 0x00,                                      // format: PNG
                                           0x00, 0x03, 0x90, 0x01,                          // frame 768 x 400
                                           0x02, 0x01, 0x34, 0x00, 0x56, 0x00, 0x78, 0x00,  // region
                                           0x03, 0x00, 0x00, 0x00,                          // image size
                                           0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // frame counter
                                           0xAA, 0xBB, 0xCC};
  EXPECT_EQ(message.bytes, expected);
  // The constant must match the 32 header bytes laid out above.
  static_assert(kFrameUpdateHeaderSize == 32);
}

TEST(FrameUpdate, ParsesWhatItWrites) {
  TestFrame frame(40, 30);
  const Region region{3, 4, 20, 10};
  const EncodedRegion encoded = encode_region(frame.view(), region);
  ASSERT_EQ(encoded.error, EncodeError::kNone);
  const FrameUpdateMessage message = make_frame_update(40, 30, region, 77, encoded.bytes);
  ASSERT_EQ(message.error, MessageError::kNone);
  const ParsedFrameUpdate parsed = parse_frame_update(message.bytes);
  ASSERT_EQ(parsed.error, MessageError::kNone) << describe(parsed.error);
  EXPECT_EQ(parsed.header.version, kFrameUpdateVersion);
  EXPECT_EQ(parsed.header.format, ImageFormat::kPng);
  EXPECT_EQ(parsed.header.frame_width, 40);
  EXPECT_EQ(parsed.header.frame_height, 30);
  // The extra parentheses keep the commas inside the braces from splitting EXPECT_EQ's macro
  // arguments.
  EXPECT_EQ((Region{parsed.header.x, parsed.header.y, parsed.header.width, parsed.header.height}), region);
  EXPECT_EQ(parsed.header.frame_counter, 77U);
  // parsed.image is copied into a vector so it can be compared with the encoder's output.
  EXPECT_EQ(std::vector<std::uint8_t>(parsed.image.begin(), parsed.image.end()), encoded.bytes);
}

TEST(FrameUpdate, RefusesWhatTheHeaderCannotCarry) {
  const std::vector<std::uint8_t> image{1};
  struct Case {
    std::int32_t width;
    std::int32_t height;
    Region region;
    MessageError expected;
  };
  // Every field must fit its 16-bit slot and the region must lie inside the frame. Height 65536
  // does not fit, and x 700 + width 69 = 769 goes past the 768 width.
  const Case cases[] = {
      {0, 400, {0, 0, 1, 1}, MessageError::kBadFrame},
      {768, 65536, {0, 0, 1, 1}, MessageError::kBadFrame},
      {768, 400, {0, 0, 0, 0}, MessageError::kBadRegion},
      {768, 400, {700, 0, 69, 1}, MessageError::kBadRegion},
      {768, 400, {0, -1, 1, 1}, MessageError::kBadRegion},
  };
  for (const Case& c : cases) {
    const FrameUpdateMessage message = make_frame_update(c.width, c.height, c.region, 1, image);
    EXPECT_EQ(message.error, c.expected) << c.width << "x" << c.height << " region " << c.region.x << ","
                                         << c.region.y << " " << c.region.width << "x" << c.region.height;
    EXPECT_TRUE(message.bytes.empty());
  }
}

TEST(FrameUpdate, ParseRefusesDamagedMessages) {
  const std::vector<std::uint8_t> image{1, 2, 3, 4};
  // With a 4-byte image the good message is 36 bytes, so the kept lengths 31 and 35 fall one byte
  // short of the header and of the image.
  const std::vector<std::uint8_t> good = make_frame_update(768, 400, {0, 0, 768, 400}, 5, image).bytes;
  ASSERT_EQ(good.size(), kFrameUpdateHeaderSize + image.size());
  struct Case {
    std::string name;
    std::size_t offset;  // byte changed, or the length kept when value is negative
    int value;
    MessageError expected;
  };
  // Byte 16 is the low byte of the region width, turning 0x0300 into 0x0301 = 769. Byte 9 is the
  // high byte of the frame width, turning 0x0300 into 0x0200 = 512, narrower than the region. Byte
  // 20 is the low byte of the image size, which then claims 5 bytes where 4 follow.
  const Case cases[] = {
      {"header_cut", 31, -1, MessageError::kLength},
      {"image_cut", 35, -1, MessageError::kLength},
      {"magic", 0, 'h', MessageError::kBadMagic},
      {"version", 4, 2, MessageError::kBadVersion},
      {"image_size_beyond", 20, 5, MessageError::kLength},
      {"region_beyond_frame", 16, 0x01, MessageError::kBadRegion},  // region width 769
      {"frame_narrower", 9, 0x02, MessageError::kBadRegion},        // frame width 512
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> damaged = good;
    // A negative value cuts the message to offset bytes instead of changing a byte.
    if (c.value < 0) {
      damaged.resize(c.offset);
    } else {
      damaged[c.offset] = static_cast<std::uint8_t>(c.value);
    }
    EXPECT_EQ(parse_frame_update(damaged).error, c.expected) << c.name;
  }
  // The length must match exactly, so a single byte past the declared image is refused too.
  std::vector<std::uint8_t> longer = good;
  longer.push_back(0);
  EXPECT_EQ(parse_frame_update(longer).error, MessageError::kLength) << "a byte after the image";
  // The undamaged message still parses, so each refusal above comes from its own change.
  EXPECT_EQ(parse_frame_update(good).error, MessageError::kNone);
}

}  // namespace
}  // namespace harrow::serve
