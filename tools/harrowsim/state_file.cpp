#include "state_file.h"

#include <array>
#include <cstring>
#include <iterator>

namespace harrow::sim {

namespace {

constexpr char kMagic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', 'E'};
constexpr char kFormat1Magic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', '1'};
constexpr std::size_t kChecksumLength = 32;

std::string checksumField(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, kChecksumLength);
  field.resize(kChecksumLength, ' ');
  return field;
}

void putWord(std::string& out, std::uint32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out.append(bytes, 4);
}

std::uint32_t word(const std::string& header, std::size_t at) {
  std::uint32_t value;
  std::memcpy(&value, header.data() + at, 4);
  return value;
}

}  // namespace

std::uint32_t stateChecksum(const void* data, std::size_t size) {
  static const std::array<std::uint32_t, 256> table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k)
        c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  std::uint32_t crc = 0xFFFFFFFFu;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i)
    crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc ^ 0xFFFFFFFFu;
}

std::string encodeState(const char* modelChecksum, const char* typesChecksum, const std::vector<char>& dump) {
  std::string out(kMagic, sizeof kMagic);
  putWord(out, kStateFormat);
  putWord(out, static_cast<std::uint32_t>(dump.size()));
  putWord(out, stateChecksum(dump.data(), dump.size()));
  out += checksumField(modelChecksum);
  out += checksumField(typesChecksum);
  out.append(dump.data(), dump.size());
  return out;
}

std::optional<std::vector<char>> decodeState(std::istream& in, const std::string& name,
                                             const char* modelChecksum, const char* typesChecksum,
                                             std::size_t dumpSize, std::string& error) {
  std::string header(kStateHeaderSize, '\0');
  in.read(header.data(), static_cast<std::streamsize>(header.size()));
  const std::size_t got = static_cast<std::size_t>(in.gcount());
  if (got >= sizeof kFormat1Magic && header.compare(0, 8, kFormat1Magic, 8) == 0) {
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
  if (header.compare(20, kChecksumLength, checksumField(modelChecksum)) != 0 ||
      header.compare(52, kChecksumLength, checksumField(typesChecksum)) != 0) {
    error = name + " was saved from another model";
    return std::nullopt;
  }
  std::vector<char> dump(dumpSize);
  in.read(dump.data(), static_cast<std::streamsize>(dump.size()));
  if (word(header, 12) != dumpSize || static_cast<std::size_t>(in.gcount()) != dumpSize ||
      in.peek() != std::istream::traits_type::eof()) {
    error = name + " does not hold a whole state of this model";
    return std::nullopt;
  }
  if (stateChecksum(dump.data(), dump.size()) != word(header, 16)) {
    error = name + " is damaged: the checksum of its body does not match";
    return std::nullopt;
  }
  return dump;
}

}  // namespace harrow::sim
