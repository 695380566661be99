/*
 * Tests the page run-length coding. Bytes are copied as literals until two equal bytes appear;
 * these begin a run whose next two bytes, high byte first, count the further repeats, so {9, 9, 0,
 * 0} gives 2 nines and {9, 9, 0xFF, 0xFF} gives 65537. Decoding is checked case by case against a
 * bounded output followed by sentinel bytes. Encoding is checked by round trips through the
 * decoder and by its coded size.
 */
#include "harrow/fonts/page_rle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

using harrow::fonts::decode_page_rle;
using harrow::fonts::encode_page_rle;
using Bytes = std::vector<std::uint8_t>;

Bytes repeated(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts)
    all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Filler placed after the output capacity; any change to it means the decoder wrote past its
// limit.
constexpr std::uint8_t kGuard = 0xA5;
constexpr std::size_t kGuardBytes = 64;

struct Decoded {
  Bytes bytes;
  bool overflowed = false;
  bool guard_intact = true;
};

// Decodes from an input block of exactly the coded size (so the address sanitizer sees any
// read past it) into an output of `capacity` bytes followed by guard bytes.
Decoded decode(const Bytes& coded, std::size_t capacity) {
  auto input = std::make_unique<std::uint8_t[]>(coded.size());
  std::copy(coded.begin(), coded.end(), input.get());
  Bytes out(capacity + kGuardBytes, kGuard);
  const auto result = decode_page_rle({input.get(), coded.size()}, {out.data(), capacity});
  Decoded decoded;
  // Only the first result.written bytes count; the rest of out still holds filler.
  decoded.bytes.assign(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(result.written));
  decoded.overflowed = result.overflowed;
  decoded.guard_intact = std::all_of(out.begin() + static_cast<std::ptrdiff_t>(capacity), out.end(),
                                     [](std::uint8_t b) { return b == kGuard; });
  return decoded;
}

struct DecodeCase {
  std::string name;
  Bytes coded;
  std::size_t capacity;
  Bytes expected;
  bool overflowed;
};

// gtest prints a DecodeCase by its name in failure messages instead of dumping its bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class PageDecode : public testing::TestWithParam<DecodeCase> {};

TEST_P(PageDecode, GivesTheDescribedBytesAndStaysInsideTheOutput) {
  const DecodeCase& c = GetParam();
  const Decoded decoded = decode(c.coded, c.capacity);
  EXPECT_EQ(decoded.bytes, c.expected);
  EXPECT_EQ(decoded.overflowed, c.overflowed);
  EXPECT_TRUE(decoded.guard_intact) << "wrote past the output";
}

// Larger than the longest run of 65537 bytes, so only the cases given a small capacity overflow.
constexpr std::size_t kRoomy = 70000;

// {4, 4, 1, 2} counts 0x0102 = 258 extra bytes, 260 in all. {0, 0, 0, 0, 0, 0} is a run of 2 plus
// a final pair, 4 zeros. A pair followed by fewer than two count bytes is copied as literals. A
// run that exactly fills a 10-byte output still overflows when a literal follows it.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageDecode,
    testing::Values(
        DecodeCase{"Empty", {}, kRoomy, {}, false},
        DecodeCase{"Literals", {1, 2, 3, 2}, kRoomy, {1, 2, 3, 2}, false},
        DecodeCase{"ShortestRun", {9, 9, 0, 0}, kRoomy, {9, 9}, false},
        DecodeCase{"LongestRun", {9, 9, 0xFF, 0xFF}, kRoomy, repeated(9, 65537), false},
        DecodeCase{"CountBytesReadHighFirst", {4, 4, 0x01, 0x02}, kRoomy, repeated(4, 260), false},
        DecodeCase{"CountBytesEqualToTheValue", {0, 0, 0, 0, 0, 0}, kRoomy, repeated(0, 4), false},
        DecodeCase{"RunThenLiteralOfTheSameValue", {7, 7, 0, 1, 7}, kRoomy, repeated(7, 4), false},
        DecodeCase{"PairAtTheEnd", {5, 7, 7}, kRoomy, {5, 7, 7}, false},
        DecodeCase{"PairWithOneCountByteLeft", {7, 7, 3}, kRoomy, {7, 7, 3}, false},
        DecodeCase{"RunLongerThanTheOutput", {9, 9, 0xFF, 0xFF}, 10, repeated(9, 10), true},
        DecodeCase{"LiteralsLongerThanTheOutput", {1, 2, 3}, 2, {1, 2}, true},
        DecodeCase{"RunFillingTheOutputExactly", {9, 9, 0, 8, 1}, 10, repeated(9, 10), true},
        DecodeCase{"NoOutputAtAll", {1}, 0, {}, true}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(PageEncode, RoundTripsRunsAroundTheLongestCodableLength) {
  // 65537 is the most one run can code: 65538 leaves a single byte after it and 65539 a pair, and
  // the last input puts a literal between runs of the same value.
  const std::vector<Bytes> inputs = {
      {},
      {3},
      {3, 3},
      {1, 2, 2, 1, 1, 1, 2},
      repeated(0, 65537),
      repeated(0, 65538),
      repeated(0, 65539),
      repeated(0xF0, 2 * 65537 + 1),
      concat({repeated(6, 65538), {7}, repeated(6, 2)}),
  };
  for (const Bytes& input : inputs) {
    const Bytes coded = encode_page_rle(input);
    const Decoded decoded = decode(coded, input.size());
    EXPECT_EQ(decoded.bytes, input) << "input of " << input.size() << " bytes";
    EXPECT_FALSE(decoded.overflowed);
  }
}

TEST(PageEncode, CodesRunsCompactly) {
  // An empty page is 524288 zero bytes: seven runs of 65537 make 458759, leaving 65529 for an
  // eighth run, and each run codes in 4 bytes.
  EXPECT_EQ(encode_page_rle(repeated(0, 1024 * 1024 / 2)).size(), 8u * 4)
      << "an empty page is seven longest runs and one remainder run";
  // Input without repeated neighbours is copied unchanged.
  EXPECT_EQ(encode_page_rle(Bytes{1, 2, 3}), (Bytes{1, 2, 3}));
}

}  // namespace
