/*
 * Encodes an instance's run fields and the model's dump block into the byte layout of
 * state_format, and decodes such bytes after checking them. The header holds the magic, the
 * version, the dump size, the model's checksum padded to a fixed length, and the fields. The dump
 * follows the header, and a hash of everything from kHashedFrom on is written last. decode_state
 * tests magic and size, version, checksum, dump size and hash in that order, and reads the fields
 * only when all of them pass.
 */
#include "saved_state.h"

#include <harrow/fmi/fmu_instance.h>
#include <harrow/fmi/state_format.h>

#include <cstring>

namespace harrow::fmi {

namespace format = state_format;

namespace {

// FNV-1a 64-bit, with the standard offset basis and prime; each byte is xored in before the
// multiply.
std::uint64_t fnv1a64(const char* data, std::size_t size) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= static_cast<unsigned char>(data[i]);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// Values are copied with memcpy, so offsets need no alignment and the bytes are in host byte
// order.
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

// Cuts or pads the checksum with blanks to exactly kChecksumLength bytes; a null checksum becomes
// all blanks.
std::string checksum_field(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, format::kChecksumLength);
  field.resize(format::kChecksumLength, ' ');
  return field;
}

// find_last_not_of returns npos for an all-blank text, and npos + 1 wraps to 0, so such a text
// becomes empty.
std::string trailing_blanks_removed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

std::vector<char> encode_state(const StateFields& fields, const char* model_checksum) {
  // The vector starts zeroed, so header bytes that no field writes stay 0 and are hashed as 0.
  std::vector<char> bytes(format::kHeaderSize + fields.dump.size(), 0);
  std::memcpy(bytes.data(), format::kMagic, sizeof format::kMagic);
  put(bytes, format::kVersionAt, format::kVersion);
  put(bytes, format::kDumpSizeAt, static_cast<std::uint32_t>(fields.dump.size()));
  const std::string checksum = checksum_field(model_checksum);
  std::memcpy(bytes.data() + format::kModelChecksumAt, checksum.data(), checksum.size());
  put(bytes, format::kLastCycleAt, fields.last_cycle);
  put(bytes, format::kTimeAt, fields.time);
  put(bytes, format::kStartTimeAt, fields.start_time);
  put(bytes, format::kPeriodAt, fields.period);
  put(bytes, format::kPhaseAt, fields.phase);
  std::memcpy(bytes.data() + format::kHeaderSize, fields.dump.data(), fields.dump.size());
  // The hash is computed after every other byte is in place, so the hashed range holds its final
  // values.
  put(bytes, format::kHashAt,
      fnv1a64(bytes.data() + format::kHashedFrom, bytes.size() - format::kHashedFrom));
  return bytes;
}

std::optional<StateFields> decode_state(const char* bytes, std::size_t size, const char* model_checksum,
                                        std::size_t dump_size, std::string& error) {
  // The size test comes first, so the magic compare and every header read stay within `bytes`.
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
  // The comparison uses the padded form, so a model checksum longer than the field is compared on
  // its first kChecksumLength bytes only.
  const std::string saved(bytes + format::kModelChecksumAt, format::kChecksumLength);
  if (saved != checksum_field(model_checksum)) {
    error = "the state is of the model with checksum \"" + printable(trailing_blanks_removed(saved)) +
            "\", this FMU is \"" + trailing_blanks_removed(checksum_field(model_checksum)) + "\"";
    return std::nullopt;
  }
  const auto saved_dump_size = get<std::uint32_t>(bytes, format::kDumpSizeAt);
  // Both the recorded dump size and the actual byte count must match this model's, so a truncated
  // or padded buffer is refused.
  if (saved_dump_size != dump_size || size != format::kHeaderSize + dump_size) {
    error = "the state holds " + std::to_string(size) + " bytes, a state of this model " +
            std::to_string(format::kHeaderSize + dump_size);
    return std::nullopt;
  }
  // The hash is tested last, once the size is known to match what the hashed range assumes.
  if (get<std::uint64_t>(bytes, format::kHashAt) !=
      fnv1a64(bytes + format::kHashedFrom, size - format::kHashedFrom)) {
    error = "the state is damaged: its bytes do not match their hash";
    return std::nullopt;
  }
  StateFields fields;
  fields.last_cycle = get<std::uint64_t>(bytes, format::kLastCycleAt);
  fields.time = get<double>(bytes, format::kTimeAt);
  fields.start_time = get<double>(bytes, format::kStartTimeAt);
  fields.period = get<double>(bytes, format::kPeriodAt);
  fields.phase = get<std::uint32_t>(bytes, format::kPhaseAt);
  fields.dump.assign(bytes + format::kHeaderSize, bytes + size);
  return fields;
}

}  // namespace harrow::fmi
