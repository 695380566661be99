#include "state_file.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace harrow::sim {

namespace {

constexpr char kMagic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', 'E'};
constexpr char kFormat1Magic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', '1'};
constexpr char kFmuMagic[8] = {'H', 'R', 'W', 'F', 'M', 'U', 'S', 'T'};
constexpr std::size_t kChecksumLength = 32;
// Far more than any FMU's state; a damaged size is refused before anything is allocated.
constexpr std::uint64_t kLargestFmuState = std::uint64_t{1} << 30;
constexpr std::uint32_t kLongestGuid = 4096;

std::string checksum_field(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, kChecksumLength);
  field.resize(kChecksumLength, ' ');
  return field;
}

void put_word(std::string& out, std::uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}

std::uint32_t word(const std::string& header, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, header.data() + at, 4);
  return value;
}

template <class T>
void put(std::string& out, T value) {
  char bytes[sizeof value];
  std::memcpy(bytes, &value, sizeof value);
  out.append(bytes, sizeof value);
}

template <class T>
T get(const std::string& header, std::size_t at) {
  T value;
  std::memcpy(&value, header.data() + at, sizeof value);
  return value;
}

bool starts_with(const std::string& header, std::size_t got, const char (&magic)[8]) {
  return got >= sizeof magic && header.compare(0, sizeof magic, magic, sizeof magic) == 0;
}

}  // namespace

std::uint32_t state_checksum(const void* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32_z(crc32_z(0, nullptr, 0), static_cast<const Bytef*>(data), size));
}

std::string encode_state(const char* model_checksum, const char* types_checksum,
                         const std::vector<char>& dump) {
  std::string out(kMagic, sizeof kMagic);
  put_word(out, kStateFormat);
  put_word(out, static_cast<std::uint32_t>(dump.size()));
  put_word(out, state_checksum(dump.data(), dump.size()));
  out += checksum_field(model_checksum);
  out += checksum_field(types_checksum);
  out.append(dump.data(), dump.size());
  return out;
}

std::optional<std::vector<char>> decode_state(std::istream& in, const std::string& name,
                                              const char* model_checksum, const char* types_checksum,
                                              std::size_t dump_size, std::string& error) {
  std::string header(kStateHeaderSize, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  if (starts_with(header, got, kFmuMagic)) {
    error = name + " is a state saved from an FMU; a model plug-in restores only states saved from a plug-in";
    return std::nullopt;
  }
  if (starts_with(header, got, kFormat1Magic)) {
    error = name + " is a state of the older format 1, which has no checksum of its body: save it again";
    return std::nullopt;
  }
  if (got < kStateHeaderSize || header.compare(0, 8, kMagic, 8) != 0) {
    error = name + " is not a saved harrowSim state";
    return std::nullopt;
  }
  if (word(header, 8) != kStateFormat) {
    error = name + " is a state of format " + std::to_string(word(header, 8)) +
            ", this harrowSim reads format " + std::to_string(kStateFormat);
    return std::nullopt;
  }
  if (header.compare(20, kChecksumLength, checksum_field(model_checksum)) != 0 ||
      header.compare(52, kChecksumLength, checksum_field(types_checksum)) != 0) {
    error = name + " was saved from another model";
    return std::nullopt;
  }
  std::vector<char> dump(dump_size);
  in.read(dump.data(), static_cast<std::streamsize>(dump.size()));
  if (word(header, 12) != dump_size || static_cast<std::size_t>(in.gcount()) != dump_size ||
      in.peek() != std::istream::traits_type::eof()) {
    error = name + " does not hold a whole state of this model";
    return std::nullopt;
  }
  if (state_checksum(dump.data(), dump.size()) != word(header, 16)) {
    error = name + " is damaged: the checksum of its body does not match";
    return std::nullopt;
  }
  return dump;
}

std::string encode_fmu_state(const std::string& guid, double time, const std::vector<char>& bytes) {
  std::string out(kFmuMagic, sizeof kFmuMagic);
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
  std::string header(kFmuStateHeaderSize, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  if (starts_with(header, got, kMagic) || starts_with(header, got, kFormat1Magic)) {
    error = name + " is a state saved from a model plug-in; an FMU restores only states saved from an FMU";
    return std::nullopt;
  }
  if (got < kFmuStateHeaderSize || !starts_with(header, got, kFmuMagic)) {
    error = name + " is not a saved harrowSim state";
    return std::nullopt;
  }
  if (get<std::uint32_t>(header, 8) != kFmuStateFormat) {
    error = name + " is an FMU state of format " + std::to_string(get<std::uint32_t>(header, 8)) +
            ", this harrowSim reads format " + std::to_string(kFmuStateFormat);
    return std::nullopt;
  }
  const std::uint32_t guidLength = get<std::uint32_t>(header, 32);
  std::string saved_guid(std::min(guidLength, kLongestGuid), '\0');
  in.read(saved_guid.data(), static_cast<std::streamsize>(saved_guid.size()));
  if (guidLength > kLongestGuid || static_cast<std::size_t>(in.gcount()) != guidLength ||
      saved_guid != guid) {
    error = name + " was saved from another FMU (its guid differs)";
    return std::nullopt;
  }
  const std::uint64_t size = get<std::uint64_t>(header, 20);
  FmuState state{get<double>(header, 12), {}};
  if (size > kLargestFmuState || !std::isfinite(state.time)) {
    error = name + " does not hold a whole FMU state";
    return std::nullopt;
  }
  state.bytes.resize(static_cast<std::size_t>(size));
  in.read(state.bytes.data(), static_cast<std::streamsize>(state.bytes.size()));
  if (static_cast<std::size_t>(in.gcount()) != size || in.peek() != std::istream::traits_type::eof()) {
    error = name + " does not hold a whole FMU state";
    return std::nullopt;
  }
  if (state_checksum(state.bytes.data(), state.bytes.size()) != get<std::uint32_t>(header, 28)) {
    error = name + " is damaged: the checksum of its body does not match";
    return std::nullopt;
  }
  return state;
}

}  // namespace harrow::sim
