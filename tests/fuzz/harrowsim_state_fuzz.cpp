// harrowSim's state files on arbitrary bytes: reading one never faults and accepts only a whole
// state of the expected model and size, and the body of any state harrowSim writes is read back
// unchanged. Half of the inputs get a valid header around fuzzed bytes, so that the checks behind
// the header are reached too.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "fuzz_require.h"
#include "state_file.h"

namespace {

using harrow::fuzzing::require;

constexpr const char* kModel = "model-checksum-of-the-fuzzer";
constexpr const char* kTypes = "types-checksum";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::sim;
  if (size == 0) {
    return 0;
  }
  const std::size_t dump_size = data[0] % 64;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 0x80) != 0) {
    // A header as harrowSim writes it, then fuzzed bytes: the checksum must still catch them.
    const std::vector<char> body(bytes.begin(), bytes.end());
    bytes = encode_state(kModel, kTypes, body);
    std::istringstream whole(bytes);
    std::string error;
    const auto back = decode_state(whole, "state", kModel, kTypes, body.size(), error);
    require(back.has_value() && *back == body);
    if (bytes.size() > kStateHeaderSize) {
      bytes[kStateHeaderSize + data[0] % (bytes.size() - kStateHeaderSize)] ^= 0x5a;  // one damaged byte
    }
  }
  std::istringstream in(bytes);
  std::string error;
  const auto dump = decode_state(in, "state", kModel, kTypes, dump_size, error);
  require(dump.has_value() == error.empty());
  if (dump) {
    require(dump->size() == dump_size);
    require(bytes.size() == kStateHeaderSize + dump_size);
  }
  return 0;
}
