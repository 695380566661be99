#include "saved_state.h"

#include <harrow/fmi/state_format.h>

#include <cstring>

namespace harrow::fmi {

namespace format = state_format;

namespace {

std::uint64_t fnv1a64(const char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

template <class T>
void put(std::vector<char>& bytes, std::size_t at, T value) {
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <class T>
T get(const char* bytes, std::size_t at) {
  T value;
  std::memcpy(&value, bytes + at, sizeof value);
  return value;
}

std::string checksumField(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, format::kChecksumLength);
  field.resize(format::kChecksumLength, ' ');
  return field;
}

std::string trailingBlanksRemoved(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::vector<char> encodeState(const StateFields& fields, const char* modelChecksum) {
  std::vector<char> bytes(format::kHeaderSize + fields.dump.size(), 0);
  std::memcpy(bytes.data(), format::kMagic, sizeof format::kMagic);
  put(bytes, format::kVersionAt, format::kVersion);
  put(bytes, format::kDumpSizeAt, static_cast<std::uint32_t>(fields.dump.size()));
  const std::string checksum = checksumField(modelChecksum);
  std::memcpy(bytes.data() + format::kModelChecksumAt, checksum.data(), checksum.size());
  put(bytes, format::kLastCycleAt, fields.lastCycle);
  put(bytes, format::kTimeAt, fields.time);
  put(bytes, format::kStartTimeAt, fields.startTime);
  put(bytes, format::kPeriodAt, fields.period);
  put(bytes, format::kPhaseAt, fields.phase);
  std::memcpy(bytes.data() + format::kHeaderSize, fields.dump.data(), fields.dump.size());
  put(bytes, format::kHashAt,
      fnv1a64(bytes.data() + format::kHashedFrom, bytes.size() - format::kHashedFrom));
  return bytes;
}

std::optional<StateFields> decodeState(const char* bytes, std::size_t size, const char* modelChecksum,
                                       std::size_t dumpSize, std::string& error) {
  if (size >= sizeof format::kPluginStateMagic &&
      std::memcmp(bytes, format::kPluginStateMagic, sizeof format::kPluginStateMagic) == 0) {
    error =
        "these bytes are a harrowSim state file of a model plug-in (\"HRWSTATE\"), not a state of this FMU; "
        "save the state again from the FMU";
    return std::nullopt;
  }
  if (size < format::kHeaderSize || std::memcmp(bytes, format::kMagic, sizeof format::kMagic) != 0) {
    error = "these " + std::to_string(size) + " bytes are not a serialized state of a harrow FMU";
    return std::nullopt;
  }
  const auto version = get<std::uint32_t>(bytes, format::kVersionAt);
  if (version != format::kVersion) {
    error = "the state is of format " + std::to_string(version) + ", this FMU reads format " +
            std::to_string(format::kVersion);
    return std::nullopt;
  }
  const std::string saved(bytes + format::kModelChecksumAt, format::kChecksumLength);
  if (saved != checksumField(modelChecksum)) {
    error = "the state is of the model with checksum \"" + trailingBlanksRemoved(saved) +
            "\", this FMU is \"" + trailingBlanksRemoved(checksumField(modelChecksum)) + "\"";
    return std::nullopt;
  }
  const auto savedDumpSize = get<std::uint32_t>(bytes, format::kDumpSizeAt);
  if (savedDumpSize != dumpSize || size != format::kHeaderSize + dumpSize) {
    error = "the state holds " + std::to_string(size) + " bytes, a state of this model " +
            std::to_string(format::kHeaderSize + dumpSize);
    return std::nullopt;
  }
  if (get<std::uint64_t>(bytes, format::kHashAt) !=
      fnv1a64(bytes + format::kHashedFrom, size - format::kHashedFrom)) {
    error = "the state is damaged: its bytes do not match their hash";
    return std::nullopt;
  }
  StateFields fields;
  fields.lastCycle = get<std::uint64_t>(bytes, format::kLastCycleAt);
  fields.time = get<double>(bytes, format::kTimeAt);
  fields.startTime = get<double>(bytes, format::kStartTimeAt);
  fields.period = get<double>(bytes, format::kPeriodAt);
  fields.phase = get<std::uint32_t>(bytes, format::kPhaseAt);
  fields.dump.assign(bytes + format::kHeaderSize, bytes + size);
  return fields;
}

}  // namespace harrow::fmi
