#include "value_text.h"

#include "value_types.h"

#include <cstring>
#include <vector>

namespace harrow::sim {

namespace {

std::int32_t appendPiece(const char* text, void* user) {
  if (text != nullptr)
    static_cast<std::string*>(user)->append(text);
  return 1;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<std::string> formatValue(const Variable& variable) {
  if (variable.type == nullptr || variable.type->toText == nullptr)
    return std::nullopt;
  std::string text;
  variable.type->toText(variable.address, appendPiece, &text);
  return text;
}

bool parseValue(const Variable& variable, std::string_view text, std::string& error) {
  const TypeUtils* const type = variable.type;
  if (type == nullptr || type->fromText == nullptr || variable.size <= 0) {
    error = variable.path + " has no type to read a value with";
    return false;
  }
  const std::string copy(text);
  // Parse into a scratch copy of the value: a text that fails half-way changes nothing.
  std::vector<unsigned char> scratch(variable.address, variable.address + variable.size);
  const char* end = nullptr;
  const bool parsed = type->fromText(copy.c_str(), scratch.data(), &end) != 0;
  const char* rest = end != nullptr ? end : copy.c_str();
  while (blank(*rest))
    ++rest;
  if (!parsed || end == nullptr || *rest != '\0') {
    error = "\"" + copy + "\" is not a value of " + variable.path + " (type " + typeSignature(variable) + ")";
    return false;
  }
  std::memcpy(variable.address, scratch.data(), scratch.size());
  return true;
}

std::string typeSignature(const Variable& variable) {
  std::string signature;
  if (variable.type != nullptr && variable.type->signature != nullptr) {
    variable.type->signature(appendPiece, &signature);
  }
  return signature;
}

}  // namespace harrow::sim
