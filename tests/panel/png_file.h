/*
 * Writes an RGBA frame as a PNG file, with the whole file built in memory before it is saved.
 * write_png turns the rows top-down and gives each one a filter byte. It makes every pixel opaque,
 * then wraps the bytes in a zlib stream of uncompressed stored blocks that ends with an Adler-32
 * checksum. The PNG signature comes next, then the IHDR, IDAT and IEND chunks, each sealed with a
 * CRC from png_crc.
 */
#ifndef HARROW_TESTS_PANEL_PNG_FILE_H
#define HARROW_TESTS_PANEL_PNG_FILE_H

// Writes an RGBA image as a PNG file (stored deflate blocks, no compression library needed), so
// that whoever reads a failing pixel test can look at the frame.

#include <array>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace harrow::testing {

// Keeps the CRC register running without the final inversion, so the caller XORs the result with
// 0xFFFFFFFF itself; the table is built once, on the first call.
inline std::uint32_t png_crc(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0xFFFFFFFFu) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  for (std::size_t i = 0; i < size; ++i)
    crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// `rgba` holds rows bottom-up, as GL reads them back.
inline bool write_png(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgba) {
  std::vector<std::uint8_t> raw;
  raw.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 4 + 1));
  // PNG stores rows top-down, so the last row of rgba goes first; each row starts with filter type
  // 0 (none).
  for (int row = height - 1; row >= 0; --row) {
    raw.push_back(0);
    const std::uint8_t* line = rgba.data() + static_cast<std::size_t>(row) * width * 4;
    for (int x = 0; x < width; ++x) {
      raw.insert(raw.end(), line + x * 4, line + x * 4 + 3);
      raw.push_back(255);  // opaque, as the window shows the frame
    }
  }
  // zlib header for deflate with a 32K window; 0x7801 is divisible by 31, as the header check
  // requires.
  std::vector<std::uint8_t> z = {0x78, 0x01};
  // Adler-32 of the uncompressed bytes.
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : raw) {
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  // A stored block holds at most 65535 bytes: a 768 x 400 frame gives 400 * 3073 = 1,229,200
  // bytes, which makes 19 blocks. An empty image still emits one final block of length 0.
  for (std::size_t pos = 0; pos < raw.size() || raw.empty();) {
    const std::size_t n = std::min<std::size_t>(65535, raw.size() - pos);
    const bool last = pos + n == raw.size();
    z.push_back(last ? 1 : 0);
    z.push_back(n & 0xFF);
    z.push_back(n >> 8);
    z.push_back(~n & 0xFF);
    z.push_back((~n >> 8) & 0xFF);
    z.insert(z.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos),
             raw.begin() + static_cast<std::ptrdiff_t>(pos + n));
    pos += n;
    if (last)
      break;
  }
  const std::uint32_t adler = b << 16 | a;
  for (int s = 24; s >= 0; s -= 8)
    z.push_back((adler >> s) & 0xFF);

  std::ofstream out(path, std::ios::binary);
  if (!out)
    return false;
  auto u32 = [](std::vector<std::uint8_t>& v, std::uint32_t x) {
    for (int s = 24; s >= 0; s -= 8)
      v.push_back((x >> s) & 0xFF);
  };
  auto chunk = [&](const char* type, const std::vector<std::uint8_t>& data) {
    std::vector<std::uint8_t> c;
    u32(c, static_cast<std::uint32_t>(data.size()));
    c.insert(c.end(), type, type + 4);
    c.insert(c.end(), data.begin(), data.end());
    // The CRC covers the chunk type and data but not the length.
    u32(c, png_crc(c.data() + 4, c.size() - 4) ^ 0xFFFFFFFFu);
    out.write(reinterpret_cast<const char*>(c.data()), static_cast<std::streamsize>(c.size()));
  };
  static const std::uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  out.write(reinterpret_cast<const char*>(signature), sizeof(signature));
  std::vector<std::uint8_t> header;
  u32(header, static_cast<std::uint32_t>(width));
  u32(header, static_cast<std::uint32_t>(height));
  // Bit depth 8, colour type 6 (RGBA), then default compression, filter and no interlace.
  header.insert(header.end(), {8, 6, 0, 0, 0});
  chunk("IHDR", header);
  chunk("IDAT", z);
  chunk("IEND", {});
  return static_cast<bool>(out);
}

}  // namespace harrow::testing

#endif
