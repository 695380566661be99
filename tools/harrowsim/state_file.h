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
//
// A saved FMU state: the FMU's own serialised state (fmi2SerializeFMUstate), whose bytes only
// the FMU reads, behind a header of harrowSim's:
//
//   offset  size  content
//   0       8     "HRWSIMFS"
//   8       4     format version (1), native byte order
//   12      8     the communication point it was saved at (a double)
//   20      8     size of the serialised state in bytes
//   28      4     CRC-32 of the serialised state
//   32      4     length of the FMU's guid
//   36      ...   the guid, then the serialised state
//
// Files written before they had a marker of their own start with "HRWFMUST", the marker of
// harrow's FMUs' own serialised state (<harrow/fmi/state_format.h>); they are read too, told
// apart from such a serialised state by their layout: harrowSim's sizes add up to the file's
// length.
//
// The kinds are not interchangeable: a plug-in's dump is its memory, an FMU's state is opaque
// to its importer (even for the FMU of the same model), and an FMU's serialised state alone
// lacks the time it was saved at. Each reader names the kind of file it was given when it is
// not its own.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace harrow::sim {

constexpr std::uint32_t kStateFormat = 2;
constexpr std::size_t kStateHeaderSize = 84;

// CRC-32 (zlib's, the polynomial of zip and PNG).
std::uint32_t state_checksum(const void* data, std::size_t size);

std::string encode_state(const char* model_checksum, const char* types_checksum,
                         const std::vector<char>& dump);

// The dump of a state file read from `in` (named `name` in messages); nothing and the reason
// in `error` when it is not a state of this model in this format or its body is damaged.
std::optional<std::vector<char>> decode_state(std::istream& in, const std::string& name,
                                              const char* model_checksum, const char* types_checksum,
                                              std::size_t dump_size, std::string& error);

constexpr std::uint32_t kFmuStateFormat = 1;
constexpr std::size_t kFmuStateHeaderSize = 36;

struct FmuState {
  double time;  // the communication point it was saved at
  std::vector<char> bytes;
};

std::string encode_fmu_state(const std::string& guid, double time, const std::vector<char>& bytes);

// The state in `in` (named `name` in messages); nothing and the reason in `error` when it is
// no whole FMU state of the FMU with `guid` in this format.
std::optional<FmuState> decode_fmu_state(std::istream& in, const std::string& name, const std::string& guid,
                                         std::string& error);

}  // namespace harrow::sim

#endif
