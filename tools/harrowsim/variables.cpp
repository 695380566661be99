/*
 * Flattens the model's scope table into a list of named variables with their memory addresses.
 * collectVariables starts a Walker at the top scope with base 0 and an empty prefix. The walker
 * adds each entry's location to its parent's address and extends the path with instance names and
 * indices. It records inputs, outputs, locals and their array elements in the order they appear,
 * and findVariable and kindName then look up and label entries of that list.
 */
#include "variables.h"

#include <algorithm>

namespace harrow::sim {

namespace {

// Far deeper than any generated model; stops a malformed table that refers back to itself.
constexpr int kMaxDepth = 64;

// An iterator with a positive count repeats the entry that many times; no iterator, or a count of
// zero or less, gives one copy.
std::int32_t repetitions(const PmiEntry& entry) {
  return entry.iterator != nullptr && entry.iterator->count > 0 ? entry.iterator->count : 1;
}

class Walker {
 public:
  explicit Walker(std::vector<Variable>& out) : out_(out) {}

  void scope(const PmiScope& s, std::uintptr_t base, const std::string& prefix, int depth) {
    if (depth > kMaxDepth || s.entries == nullptr)
      return;
    for (std::int32_t i = 0; i < s.count; ++i)
      entry(s.entries[i], base, prefix, depth);
  }

 private:
  void entry(const PmiEntry& e, std::uintptr_t base, const std::string& prefix, int depth) {
    const std::uintptr_t at = base + pmiLocationValue(e);
    switch (e.kind) {
      case PMI_ROOT_OPERATOR:
        if (e.subScope != nullptr)
          scope(*e.subScope, at, prefix, depth + 1);
        break;
      case PMI_EXPANDED_INSTANCE:
        if (e.subScope != nullptr)
          scope(*e.subScope, at, prefix + e.name + "/", depth + 1);
        break;
      case PMI_INSTANCE:
        if (e.subScope == nullptr)
          break;
        // With an iterator of count 2 and size 40, instance pump gives scopes pump[0]/ at at and
        // pump[1]/ at at + 40.
        for (std::int32_t i = 0; i < repetitions(e); ++i) {
          std::string name = prefix + e.name;
          if (e.iterator != nullptr)
            name += "[" + std::to_string(i) + "]";
          scope(*e.subScope, at + static_cast<std::uintptr_t>(i) * e.size, name + "/", depth + 1);
        }
        break;
      case PMI_INPUT:
      case PMI_OUTPUT:
      case PMI_LOCAL:
        // The variable is added before its elements, so an array a comes before a[0], a[1] in the
        // list.
        add(prefix + e.name, e, at);
        if (e.subScope != nullptr)
          elements(*e.subScope, at, prefix + e.name, depth + 1);
        break;
      default:
        break;
    }
  }

  void elements(const PmiScope& s, std::uintptr_t base, const std::string& path, int depth) {
    if (depth > kMaxDepth || s.entries == nullptr)
      return;
    for (std::int32_t k = 0; k < s.count; ++k) {
      const PmiEntry& e = s.entries[k];
      // Only array elements are listed; entries of other kinds under a variable are skipped.
      if (e.kind != PMI_ARRAY_ELEMENT)
        continue;
      for (std::int32_t i = 0; i < repetitions(e); ++i) {
        const std::uintptr_t at = base + pmiLocationValue(e) + static_cast<std::uintptr_t>(i) * e.size;
        // Nested arrays nest their indices, as in a[1][2].
        const std::string name = path + "[" + std::to_string(i) + "]";
        add(name, e, at);
        if (e.subScope != nullptr)
          elements(*e.subScope, at, name, depth + 1);
      }
    }
  }

  void add(std::string path, const PmiEntry& e, std::uintptr_t at) {
    out_.push_back(
        Variable{std::move(path), e.kind, e.type, reinterpret_cast<unsigned char*>(at), e.size, &e});
  }

  std::vector<Variable>& out_;
};

}  // namespace

std::vector<Variable> collectVariables(const PmiScope& top) {
  std::vector<Variable> variables;
  Walker(variables).scope(top, 0, "", 0);
  return variables;
}

const Variable* findVariable(const std::vector<Variable>& variables, std::string_view path) {
  const auto it =
      std::find_if(variables.begin(), variables.end(), [path](const Variable& v) { return v.path == path; });
  // The first match wins, and the pointer refers into the vector, so it holds only while that
  // vector is not changed.
  return it != variables.end() ? &*it : nullptr;
}

const char* kindName(std::int32_t kind) {
  switch (kind) {
    case PMI_INPUT:
      return "input";
    case PMI_OUTPUT:
      return "output";
    case PMI_LOCAL:
      return "local";
    case PMI_ARRAY_ELEMENT:
      return "element";
    default:
      // Any other kind, such as an instance or root operator, gets ?.
      return "?";
  }
}

}  // namespace harrow::sim
