#ifndef HARROW_TOOLS_HARROWSIM_STATE_FILE_H
#define HARROW_TOOLS_HARROWSIM_STATE_FILE_H

// A saved model state: a header, then the model's dump.
//
//   offset  size  content
//   0       8     "HRWSTATE"
//   8       4     format version (2), native byte order
//   12      4     dump size in bytes
//   16      4     CRC-32 of the dump
//   20      32    model checksum, blank-padded
//   52      32    types checksum, blank-padded
//   84      ...   the dump
//
// Format 1 ("HRWSTAT1", the two checksums, the dump) carried no version and no check of its
// body; it is recognised and refused.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace harrow::sim {

constexpr std::uint32_t kStateFormat = 2;
constexpr std::size_t kStateHeaderSize = 84;

// CRC-32 (the polynomial of zlib and PNG).
std::uint32_t stateChecksum(const void* data, std::size_t size);

std::string encodeState(const char* modelChecksum, const char* typesChecksum, const std::vector<char>& dump);

// The dump of a state file read from `in` (named `name` in messages); nothing and the reason
// in `error` when it is not a state of this model in this format or its body is damaged.
std::optional<std::vector<char>> decodeState(std::istream& in, const std::string& name,
                                             const char* modelChecksum, const char* typesChecksum,
                                             std::size_t dumpSize, std::string& error);

}  // namespace harrow::sim

#endif
