#include "state_file.h"

#include <harrow/fmi/state_format.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace harrow::sim {

namespace {

namespace format = fmi::state_format;

constexpr char kFormat1Magic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', '1'};
constexpr std::size_t kChecksumLength = 32;

// Where the fields of harrowSim's FMU state files are (state_file.h).
constexpr std::size_t kFmuTimeAt = 12;
constexpr std::size_t kFmuSizeAt = 20;
constexpr std::size_t kFmuChecksumAt = 28;
constexpr std::size_t kFmuGuidLengthAt = 32;

// Far more than any FMU's state; a damaged size is refused before anything is allocated.
constexpr std::uint64_t kLargestFmuState = std::uint64_t{1} << 30;
constexpr std::uint32_t kLongestGuid = 4096;
constexpr std::size_t kLargestFmuStateFile = kFmuStateHeaderSize + kLongestGuid + kLargestFmuState;

// What a file handed to --load-state is, by its marker and, for the marker harrowSim's FMU state
// files shared with the FMU's own serialized state before they had one of their own, by which
// layout's sizes add up to the file's length.
enum class StateKind {
  kPlugin,               // "HRWSTATE": saved by harrowSim from a model plug-in
  kPluginFormat1,        // "HRWSTAT1": the same, of the format before the checksum of its body
  kSimulatorFmu,         // "HRWSIMFS": saved by harrowSim from an FMU
  kEarlierSimulatorFmu,  // "HRWFMUST" in harrowSim's layout: saved by an earlier harrowSim from an FMU
  kSerializedByFmu,      // "HRWFMUST" in the FMU's layout: the bytes of fmi2SerializeFMUstate
  kCutFmu,               // "HRWFMUST" in neither layout: one of the two, cut short or damaged
  kOther,
};

template <class T>
void put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

// The field at `at`; 0 past the end of `bytes`.
template <class T>
T get(const std::string& bytes, std::size_t at) {
  T value{};
  if (at + sizeof value <= bytes.size())
    std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

bool starts_with(const std::string& bytes, const char (&magic)[8]) {
  return bytes.size() >= sizeof magic && bytes.compare(0, sizeof magic, magic, sizeof magic) == 0;
}

// Whether the sizes harrowSim writes in an FMU state file add up to the file's length.
bool in_simulator_layout(const std::string& bytes) {
  if (bytes.size() < kFmuStateHeaderSize)
    return false;
  const std::uint64_t rest = bytes.size() - kFmuStateHeaderSize;
  const std::uint64_t guid_length = get<std::uint32_t>(bytes, kFmuGuidLengthAt);
  const std::uint64_t size = get<std::uint64_t>(bytes, kFmuSizeAt);
  return guid_length <= rest && size == rest - guid_length;
}

// Whether the sizes of an FMU's serialized state (state_format.h) add up to the file's length.
bool in_fmu_layout(const std::string& bytes) {
  return bytes.size() >= format::kHeaderSize &&
         get<std::uint32_t>(bytes, format::kDumpSizeAt) == bytes.size() - format::kHeaderSize;
}

StateKind kind_of(const std::string& bytes) {
  if (starts_with(bytes, format::kPluginStateMagic))
    return StateKind::kPlugin;
  if (starts_with(bytes, kFormat1Magic))
    return StateKind::kPluginFormat1;
  if (starts_with(bytes, format::kSimulatorFmuStateMagic))
    return StateKind::kSimulatorFmu;
  if (!starts_with(bytes, format::kMagic))
    return StateKind::kOther;
  if (in_simulator_layout(bytes))
    return StateKind::kEarlierSimulatorFmu;
  return in_fmu_layout(bytes) ? StateKind::kSerializedByFmu : StateKind::kCutFmu;
}

// The whole of `in`, or its first `limit` + 1 bytes when it is longer.
std::string read_all(std::istream& in, std::size_t limit) {
  std::string bytes;
  char buffer[1 << 16];
  while (bytes.size() <= limit && in.read(buffer, sizeof buffer).gcount() > 0)
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (bytes.size() > limit + 1)
    bytes.resize(limit + 1);
  return bytes;
}

std::string checksum_field(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, kChecksumLength);
  field.resize(kChecksumLength, ' ');
  return field;
}

}  // namespace

std::uint32_t state_checksum(const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), static_cast<const Bytef*>(data), size));
}

std::string encode_state(const char* model_checksum, const char* types_checksum,
                         const std::vector<char>& dump) {
  std::string out(format::kPluginStateMagic, sizeof format::kPluginStateMagic);
  put(out, kStateFormat);
  put(out, static_cast<std::uint32_t>(dump.size()));
  put(out, state_checksum(dump.data(), dump.size()));
  out += checksum_field(model_checksum);
  out += checksum_field(types_checksum);
  out.append(dump.data(), dump.size());
  return out;
}

std::optional<std::vector<char>> decode_state(std::istream& in, const std::string& name,
                                              const char* model_checksum, const char* types_checksum,
                                              std::size_t dump_size, std::string& error) {
  // Whole, so that an FMU's state is told by its layout too.
  const std::string bytes = read_all(in, std::max(kStateHeaderSize + dump_size, kLargestFmuStateFile));
  switch (kind_of(bytes)) {
    case StateKind::kPlugin:
      break;
    case StateKind::kPluginFormat1:
      error = name + " is a state of the older format 1, which has no checksum of its body: save it again";
      return std::nullopt;
    case StateKind::kSimulatorFmu:
    case StateKind::kEarlierSimulatorFmu:
    case StateKind::kCutFmu:
      error =
          name + " is a state saved from an FMU; a model plug-in restores only states saved from a plug-in";
      return std::nullopt;
    case StateKind::kSerializedByFmu:
      error =
          name +
          " is a state serialized by an FMU (fmi2SerializeFMUstate), not a state file saved by harrowSim; "
          "a model plug-in restores only states harrowSim saved from a plug-in";
      return std::nullopt;
    case StateKind::kOther:
      error = name + " is not a saved harrowSim state";
      return std::nullopt;
  }
  if (bytes.size() < kStateHeaderSize) {
    error = name + " is not a saved harrowSim state";
    return std::nullopt;
  }
  if (get<std::uint32_t>(bytes, 8) != kStateFormat) {
    error = name + " is a state of format " + std::to_string(get<std::uint32_t>(bytes, 8)) +
            ", this harrowSim reads format " + std::to_string(kStateFormat);
    return std::nullopt;
  }
  if (bytes.compare(20, kChecksumLength, checksum_field(model_checksum)) != 0 ||
      bytes.compare(52, kChecksumLength, checksum_field(types_checksum)) != 0) {
    error = name + " was saved from another model";
    return std::nullopt;
  }
  if (get<std::uint32_t>(bytes, 12) != dump_size || bytes.size() != kStateHeaderSize + dump_size) {
    error = name + " does not hold a whole state of this model";
    return std::nullopt;
  }
  std::vector<char> dump(bytes.begin() + kStateHeaderSize, bytes.end());
  if (state_checksum(dump.data(), dump.size()) != get<std::uint32_t>(bytes, 16)) {
    error = name + " is damaged: the checksum of its body does not match";
    return std::nullopt;
  }
  return dump;
}

std::string encode_fmu_state(const std::string& guid, double time, const std::vector<char>& bytes) {
  std::string out(format::kSimulatorFmuStateMagic, sizeof format::kSimulatorFmuStateMagic);
  put(out, kFmuStateFormat);
  put(out, time);
  put(out, static_cast<std::uint64_t>(bytes.size()));
  put(out, state_checksum(bytes.data(), bytes.size()));
  put(out, static_cast<std::uint32_t>(guid.size()));
  out += guid;
  out.append(bytes.data(), bytes.size());
  return out;
}

std::optional<FmuState> decode_fmu_state(std::istream& in, const std::string& name, const std::string& guid,
                                         std::string& error) {
  const std::string bytes = read_all(in, kLargestFmuStateFile);
  switch (kind_of(bytes)) {
    case StateKind::kSimulatorFmu:
    case StateKind::kEarlierSimulatorFmu:
      break;
    case StateKind::kPlugin:
    case StateKind::kPluginFormat1:
      error = name + " is a state saved from a model plug-in; an FMU restores only states saved from an FMU";
      return std::nullopt;
    case StateKind::kSerializedByFmu:
      error =
          name +
          " is a state serialized by an FMU (fmi2SerializeFMUstate), not a state file saved by harrowSim; "
          "save the state with harrowSim --save-state";
      return std::nullopt;
    case StateKind::kCutFmu:
      error = name + " does not hold a whole FMU state";
      return std::nullopt;
    case StateKind::kOther:
      error = name + " is not a saved harrowSim state";
      return std::nullopt;
  }
  if (bytes.size() < kFmuStateHeaderSize) {
    error = name + " does not hold a whole FMU state";
    return std::nullopt;
  }
  if (get<std::uint32_t>(bytes, 8) != kFmuStateFormat) {
    error = name + " is an FMU state of format " + std::to_string(get<std::uint32_t>(bytes, 8)) +
            ", this harrowSim reads format " + std::to_string(kFmuStateFormat);
    return std::nullopt;
  }
  if (!in_simulator_layout(bytes) || get<std::uint32_t>(bytes, kFmuGuidLengthAt) > kLongestGuid ||
      get<std::uint64_t>(bytes, kFmuSizeAt) > kLargestFmuState) {
    error = name + " does not hold a whole FMU state";
    return std::nullopt;
  }
  const std::size_t guid_length = get<std::uint32_t>(bytes, kFmuGuidLengthAt);
  if (bytes.compare(kFmuStateHeaderSize, guid_length, guid) != 0) {
    error = name + " was saved from another FMU (its guid differs)";
    return std::nullopt;
  }
  FmuState state{get<double>(bytes, kFmuTimeAt), {}};
  if (!std::isfinite(state.time)) {
    error = name + " does not hold a whole FMU state";
    return std::nullopt;
  }
  state.bytes.assign(bytes.begin() + static_cast<std::ptrdiff_t>(kFmuStateHeaderSize + guid_length),
                     bytes.end());
  if (state_checksum(state.bytes.data(), state.bytes.size()) != get<std::uint32_t>(bytes, kFmuChecksumAt)) {
    error = name + " is damaged: the checksum of its body does not match";
    return std::nullopt;
  }
  return state;
}

}  // namespace harrow::sim
