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
  std::uint64_t lastCycle = 0;
  double time = 0.0;
  double startTime = 0.0;
  double period = 0.0;
  std::uint32_t phase = 0;
  std::vector<char> dump;
};

std::vector<char> encodeState(const StateFields& fields, const char* modelChecksum);

// The fields of `bytes`, or nothing and the reason in `error` when they are not a state of this
// model (`modelChecksum`, `dumpSize`) in this format, or are damaged.
std::optional<StateFields> decodeState(const char* bytes, std::size_t size, const char* modelChecksum,
                                       std::size_t dumpSize, std::string& error);

}  // namespace harrow::fmi

#endif
