// harrowSim's state files on arbitrary bytes, through both readers (a model plug-in's and an
// FMU's): reading one never faults and accepts only a whole state of the expected model (or FMU)
// and size, and the body of any state harrowSim writes is read back unchanged. Half of the inputs
// get a valid header of either kind around fuzzed bytes, so that the checks behind the header are
// reached too.

#include <cmath>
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
constexpr const char* kGuid = "{guid-of-the-fuzzer}";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace harrow::sim;
  if (size == 0) {
    return 0;
  }
  const std::size_t dump_size = data[0] % 64;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t header_size = 0;
  if ((data[0] & 0x80) != 0) {
    // A header as harrowSim writes it, then fuzzed bytes: the checksum must still catch them.
    const std::vector<char> body(bytes.begin(), bytes.end());
    std::string error;
    if ((data[0] & 0x40) != 0) {
      bytes = encode_fmu_state(kGuid, 1.5, body);
      header_size = kFmuStateHeaderSize + std::string(kGuid).size();
      std::istringstream whole(bytes);
      const auto back = decode_fmu_state(whole, "state", kGuid, error);
      require(back.has_value() && back->bytes == body && back->time == 1.5);
    } else {
      bytes = encode_state(kModel, kTypes, body);
      header_size = kStateHeaderSize;
      std::istringstream whole(bytes);
      const auto back = decode_state(whole, "state", kModel, kTypes, body.size(), error);
      require(back.has_value() && *back == body);
    }
    if (bytes.size() > header_size) {
      bytes[header_size + data[0] % (bytes.size() - header_size)] ^= 0x5a;  // one damaged byte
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
  std::istringstream fmu_in(bytes);
  std::string fmu_error;
  const auto fmu = decode_fmu_state(fmu_in, "state", kGuid, fmu_error);
  require(fmu.has_value() == fmu_error.empty());
  if (fmu) {
    require(std::isfinite(fmu->time));
    require(bytes.size() == kFmuStateHeaderSize + std::string(kGuid).size() + fmu->bytes.size());
  }
  return 0;
}
