/*
 * Derives a guid-shaped text from any string: a 128-bit hash of its bytes, printed as 32 lowercase
 * hex digits in braced groups of 8, 4, 4, 4 and 12.
 */
#include <harrow/fmi/guid.h>

namespace harrow::fmi {

std::string guid_of(const std::string& text) {
  using U128 = unsigned __int128;
  const U128 prime = (U128{1} << 88) + 0x13B;
  U128 hash = (U128{0x6c62272e07bb0142ULL} << 64) | 0x62b821756295c58dULL;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    // Each byte is xored in, then the hash is multiplied by the prime modulo 2^128.
    hash *= prime;
  }
  char digits[33];
  for (int i = 31; i >= 0; --i) {
    digits[i] = "0123456789abcdef"[static_cast<unsigned>(hash & 0xF)];
    hash >>= 4;
  }
  const std::string hex(digits, 32);
  return "{" + hex.substr(0, 8) + "-" + hex.substr(8, 4) + "-" + hex.substr(12, 4) + "-" + hex.substr(16, 4) +
         "-" + hex.substr(20) + "}";
}

}  // namespace harrow::fmi
