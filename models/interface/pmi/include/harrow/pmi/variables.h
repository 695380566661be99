#ifndef HARROW_PMI_VARIABLES_H
#define HARROW_PMI_VARIABLES_H

// Every variable a model's mapping tables describe, with the address computed the way the
// tables define it: the root entry's absolute location plus the offsets along the path, plus
// i x size for the i-th iteration of an iterated instance or the i-th element of an array.
// The paths are the names every tool shows a model's variables by (a simulator host's lists
// and columns, the variables of an FMU), so they are made here, once, for all of them.

#include <harrow/pmi/abi.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace harrow::pmi {

struct Variable {
  // Relative to the root operator, instances and elements separated as in
  // "Gyrex::GyrexMode 1/math::Abs 1/_L5", "FUSION::median 5/FUSION::min 1/FUSION::min_2 1[3]/_L4",
  // "input1[2]".
  std::string path;
  std::int32_t kind;  // PMI_INPUT, PMI_OUTPUT, PMI_LOCAL or PMI_ARRAY_ELEMENT
  const TypeUtils* type;
  unsigned char* address;
  std::int32_t size;
  const PmiEntry* entry;  // the table row this variable comes from
  // The kind of the input, output or local an element belongs to; `kind` for the others.
  std::int32_t owner_kind;
};

// Far more variables and scope visits than any generated model has; tables that fan out to
// more (two instances of a scope that holds two instances of the next, forty deep) are
// malformed.
constexpr std::size_t kMaxVariables = 200'000;
constexpr std::size_t kMaxScopeVisits = 200'000;

// Walks the tables from the top scope, in table order. Array variables are followed by
// their elements. Malformed tables (a scope that contains itself, an entry without a name,
// a scope without entries, too many variables or scope visits) give nothing and an explanation in `error`.
std::optional<std::vector<Variable>> collect_variables(const PmiScope& top, std::string& error);

// The same walk for callers that trust the tables: malformed ones throw std::runtime_error.
std::vector<Variable> collect_variables(const PmiScope& top);

const Variable* find_variable(const std::vector<Variable>& variables, std::string_view path);

// "input", "output", "local" or "element".
const char* kind_name(std::int32_t kind);

// A text callback of the type utilities that appends each piece to the std::string at `user`.
std::int32_t append_text(const char* text, void* user);

// The type's signature ("R", "I", "B", "E|NAME|SHORT|...", ...): empty without one.
std::string type_signature(const TypeUtils* type);

}  // namespace harrow::pmi

#endif
