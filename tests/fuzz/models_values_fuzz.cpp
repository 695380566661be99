// Arbitrary text into every parser of the model value layer: the parsers must not crash, read
// past the terminator or write past the value; a successful parse ends inside the text, and
// what is printed of the parsed value reads back and prints the same.

#include "converters.h"
#include "sample_types.h"
#include "type_utils.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_require.h"

namespace {

using harrow::fuzzing::require;

int32_t append_piece(const char* text, void* user) {
  static_cast<std::string*>(user)->append(text);
  return 1;
}

// A value of exactly `size` bytes on the heap, so that a write past it is caught.
std::unique_ptr<unsigned char[]> value_of(size_t size) {
  auto value = std::make_unique<unsigned char[]>(size);
  std::memset(value.get(), 0xA5, size);
  return value;
}

// The same, holding the type's default (an enumeration must hold a named value to print
// text that reads back).
std::unique_ptr<unsigned char[]> default_value_of(const TypeUtils& utils) {
  auto value = value_of(static_cast<size_t>(utils.size));
  utils.setDefault(value.get());
  return value;
}

std::unique_ptr<unsigned char[]> default_record() {
  auto value = value_of(sizeof(SampleRecord));
  for (const MemberDescription& member : kSampleRecordMembers) {
    member.utils->setDefault(value.get() + member.offset);
  }
  return value;
}

void require_end_inside(const char* end, const char* text, size_t length) {
  require(end >= text && end <= text + length);
}

std::string printed(const TypeUtils& utils, const void* value) {
  std::string text;
  utils.toText(value, append_piece, &text);
  return text;
}

void fuzz_type(const TypeUtils& utils, const char* text, size_t length) {
  auto value = default_value_of(utils);
  const char* end = nullptr;
  const int32_t ok = utils.fromText(text, value.get(), &end);
  require(utils.checkText(text, nullptr) == ok);
  if (!ok)
    return;
  require_end_inside(end, text, length);

  const std::string first = printed(utils, value.get());
  auto again = default_value_of(utils);
  require(utils.fromText(first.c_str(), again.get(), nullptr) == 1);
  require(printed(utils, again.get()) == first);
}

void fuzz_structure(const char* text, size_t length) {
  auto value = default_record();
  const char* end = nullptr;
  const int32_t ok = StringToStructure(text, value.get(), kSampleRecordMembers, 4, &end);
  require(StringToStructure(text, nullptr, kSampleRecordMembers, 4, nullptr) == ok);
  if (!ok)
    return;
  require_end_inside(end, text, length);
  std::string first;
  StructureToString(value.get(), kSampleRecordMembers, 4, append_piece, &first);
  auto again = default_record();
  require(StringToStructure(first.c_str(), again.get(), kSampleRecordMembers, 4, nullptr) == 1);
  std::string second;
  StructureToString(again.get(), kSampleRecordMembers, 4, append_piece, &second);
  require(first == second);
}

void fuzz_char_array(const char* text, size_t length, int32_t count, int32_t pad) {
  auto value = value_of(static_cast<size_t>(count));
  const char* end = nullptr;
  const int32_t ok = StringToCharArray(text, value.get(), nullptr, count, 1, &end, pad, ' ');
  if (!ok)
    return;
  require_end_inside(end, text, length);
  std::string first;
  CharArrayToString(value.get(), nullptr, count, 1, append_piece, &first, 0, 0);
  auto again = value_of(static_cast<size_t>(count));
  require(StringToCharArray(first.c_str(), again.get(), nullptr, count, 1, nullptr, 0, 0) == 1);
  require(std::memcmp(value.get(), again.get(), static_cast<size_t>(count)) == 0);
}

void fuzz_scanners(const char* text, size_t length) {
  const char* token = NextToken(text);
  require_end_inside(token, text, length);
  int32_t value = 0;
  const char* end = nullptr;
  if (StringToType(text, &value, &_Type_rtk_int_Utils, &end))
    require_end_inside(end, text, length);
  const int32_t hex = HexaToChar(text);
  require(hex >= -1 && hex <= 255);

  constexpr NameValuePair pairs[] = {{"a", 1}, {"ab", 2}, {"abc", 3}, {"b", 4}};
  end = nullptr;
  if (StringToEnum(text, nullptr, pairs, 4, &end))
    require_end_inside(end, text, length);
  StringToArray(text, nullptr, &_Type_rtk_real_Utils, 2, 8, nullptr);

  auto predef = value_of(8);
  end = nullptr;
  if (predef_string_to_rtk_char_helper(text, reinterpret_cast<rtk_char*>(predef.get()), &end)) {
    require_end_inside(end, text, length);
  }
}

}  // namespace

// Adds the dictionary of the value syntax unless the command line names one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  for (int i = 1; i < *argc; ++i) {
    if (std::strncmp((*argv)[i], "-dict=", 6) == 0)
      return 0;
  }
  static std::vector<char*> arguments((*argv), (*argv) + *argc);
  static std::string dictionary = "-dict=" MODELS_VALUES_DICTIONARY;
  arguments.push_back(dictionary.data());
  arguments.push_back(nullptr);
  *argc += 1;
  *argv = arguments.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size terminated copy: a read past the terminator is caught.
  auto text = std::make_unique<char[]>(size + 1);
  std::memcpy(text.get(), data, size);
  text[size] = '\0';
  const char* t = text.get();
  const size_t length = std::strlen(t);

  for (const TypeUtils* utils :
       {&_Type_rtk_bool_Utils, &_Type_rtk_char_Utils, &_Type_rtk_int_Utils, &_Type_rtk_real_Utils,
        &_Type_sample_mode_Utils, &_Type_array_int_3_Utils, &_Type_array_real_2_Utils,
        &_Type_array_array_int_3_2_Utils, &_Type_array_sample_mode_2_Utils}) {
    fuzz_type(*utils, t, length);
  }
  fuzz_structure(t, length);
  for (int32_t count : {0, 3, 8}) {
    fuzz_char_array(t, length, count, 0);
    fuzz_char_array(t, length, count, 1);
  }
  fuzz_scanners(t, length);
  return 0;
}
