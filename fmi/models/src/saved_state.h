#ifndef HARROW_FMI_SAVED_STATE_H
#define HARROW_FMI_SAVED_STATE_H

// An instance's state as bytes in the format of <harrow/fmi/state_format.h>: what
// fmi2GetFMUstate keeps and what fmi2SerializeFMUstate hands out are the same bytes.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace harrow::fmi {

struct StateFields {
  std::uint64_t last_cycle = 0;
  double time = 0.0;
  double start_time = 0.0;
  double period = 0.0;
  std::uint32_t phase = 0;
  std::vector<char> dump;
};

std::vector<char> encode_state(const StateFields& fields, const char* model_checksum);

// The fields of `bytes`, or nothing and the reason in `error` when they are not a state of this
// model (`model_checksum`, `dump_size`) in this format, or are damaged.
std::optional<StateFields> decode_state(const char* bytes, std::size_t size, const char* model_checksum,
                                        std::size_t dump_size, std::string& error);

}  // namespace harrow::fmi

#endif
