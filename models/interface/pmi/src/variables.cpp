/*
 * Walks a model's mapping tables depth-first from the top scope and builds the flat list of
 * variables, each with its path, absolute address and source row. A Walker holds the output
 * vector, the stack of scopes it is currently inside and a count of scope visits. Every descent
 * goes through an Enter guard, which throws Malformed on a cycle, excess depth, a scope without
 * entries or runaway fan-out. The first collect_variables overload turns that into an error
 * message; the second rethrows it as std::runtime_error.
 */
#include <harrow/pmi/variables.h>

#include "value_types.h"

#include <algorithm>
#include <stdexcept>

namespace harrow::pmi {

namespace {

// Far deeper than any generated model.
constexpr int kMaxDepth = 64;

// A missing iterator, or a count of zero or less, means the row is walked once.
std::int32_t repetitions(const PmiEntry& entry) {
  return entry.iterator != nullptr && entry.iterator->count > 0 ? entry.iterator->count : 1;
}

struct Malformed {
  std::string message;
};

std::string scope_name(const PmiScope& s) {
  return s.path != nullptr ? "scope \"" + std::string(s.path) + "\"" : "a scope without a path";
}

// Scopes may be shared (every instance of one operator points to the same scope), but a scope
// that appears inside itself would be walked without end: the walker keeps the scopes it is
// inside of and refuses to enter one of them again.
class Walker {
 public:
  explicit Walker(std::vector<Variable>& out) : out_(out) {}

  // The top scope is entered with base 0, so the root entry's absolute location becomes the base
  // that every offset below it is added to.
  void scope(const PmiScope& s, std::uintptr_t base, const std::string& prefix) {
    const Enter enter(*this, s);
    for (std::int32_t i = 0; i < s.count; ++i)
      entry(s, i, base, prefix);
  }

 private:
  class Enter {
   public:
    // All checks run before the push, so a rejected scope leaves open_ untouched; the destructor
    // pops only for guards that finished constructing.
    Enter(Walker& w, const PmiScope& s) : w_(w) {
      if (std::find(w.open_.begin(), w.open_.end(), &s) != w.open_.end())
        throw Malformed{"the mapping tables are malformed: " + scope_name(s) + " refers back to itself"};
      if (w.open_.size() >= kMaxDepth)
        throw Malformed{"the mapping tables are malformed: scopes nested deeper than " +
                        std::to_string(kMaxDepth)};
      if (s.count < 0 || (s.count > 0 && s.entries == nullptr))
        throw Malformed{"the mapping tables are malformed: " + scope_name(s) + " has no entries"};
      // This counts every entry into a scope, not distinct scopes. A shared scope entered many
      // times keeps adding to it, which bounds fan-out that stays within the depth limit but grows
      // exponentially.
      if (++w.visits_ > kMaxScopeVisits) {
        throw Malformed{"the mapping tables are malformed: more than " + std::to_string(kMaxScopeVisits) +
                        " scope visits (scopes that fan out to each other)"};
      }
      w.open_.push_back(&s);
    }
    ~Enter() { w_.open_.pop_back(); }
    Enter(const Enter&) = delete;
    Enter& operator=(const Enter&) = delete;

   private:
    Walker& w_;
  };

  const char* name(const PmiScope& s, std::int32_t i) const {
    const char* n = s.entries[i].name;
    if (n == nullptr) {
      throw Malformed{"the mapping tables are malformed: entry " + std::to_string(i) + " of " +
                      scope_name(s) + " has no name"};
    }
    return n;
  }

  void entry(const PmiScope& s, std::int32_t i, std::uintptr_t base, const std::string& prefix) {
    const PmiEntry& e = s.entries[i];
    // For root-scope rows pmiLocationValue yields an address, elsewhere an offset; either way it
    // is simply added to base.
    const std::uintptr_t at = base + pmiLocationValue(e);
    switch (e.kind) {
      case PMI_ROOT_OPERATOR:
        if (e.subScope != nullptr)
          scope(*e.subScope, at, prefix);
        break;
      case PMI_EXPANDED_INSTANCE:
        if (e.subScope != nullptr)
          scope(*e.subScope, at, prefix + name(s, i) + "/");
        break;
      case PMI_INSTANCE:
        if (e.subScope == nullptr)
          break;
        // Example: a row named x with an iterator count of 3, size 40, at 1000 gives paths
        // "x[0]/", "x[1]/" and "x[2]/" with bases 1000, 1040 and 1080. Without an iterator there
        // is one visit and no brackets.
        for (std::int32_t k = 0; k < repetitions(e); ++k) {
          std::string path = prefix + name(s, i);
          if (e.iterator != nullptr)
            path += "[" + std::to_string(k) + "]";
          scope(*e.subScope, at + static_cast<std::uintptr_t>(k) * e.size, path + "/");
        }
        break;
      case PMI_INPUT:
      case PMI_OUTPUT:
      case PMI_LOCAL:
        // name() has already rejected a null name here, so the e.name used for the element paths
        // below is non-null.
        add(prefix + name(s, i), e, at, e.kind);
        if (e.subScope != nullptr)
          elements(*e.subScope, at, prefix + e.name, e.kind);
        break;
      default:
        break;
    }
  }

  // Only PMI_ARRAY_ELEMENT rows produce elements. A nested element scope adds another index, as in
  // "a[1][2]". Every element keeps the owner kind of the input, output or local it belongs to.
  void elements(const PmiScope& s, std::uintptr_t base, const std::string& path, std::int32_t owner) {
    const Enter enter(*this, s);
    for (std::int32_t k = 0; k < s.count; ++k) {
      const PmiEntry& e = s.entries[k];
      if (e.kind != PMI_ARRAY_ELEMENT)
        continue;
      for (std::int32_t i = 0; i < repetitions(e); ++i) {
        // Element i of a row lies at base + location + i × size; for example, base 200, offset 0
        // and size 8 put element 2 at 216.
        const std::uintptr_t at = base + pmiLocationValue(e) + static_cast<std::uintptr_t>(i) * e.size;
        const std::string name = path + "[" + std::to_string(i) + "]";
        add(name, e, at, owner);
        if (e.subScope != nullptr)
          elements(*e.subScope, at, name, owner);
      }
    }
  }

  void add(std::string path, const PmiEntry& e, std::uintptr_t at, std::int32_t owner) {
    // The check comes before the push, so the list never holds more than kMaxVariables entries.
    if (out_.size() >= kMaxVariables) {
      throw Malformed{"the mapping tables are malformed: more than " + std::to_string(kMaxVariables) +
                      " variables"};
    }
    out_.push_back(
        Variable{std::move(path), e.kind, e.type, reinterpret_cast<unsigned char*>(at), e.size, &e, owner});
  }

  std::vector<Variable>& out_;
  std::vector<const PmiScope*> open_;
  std::size_t visits_ = 0;
};

}  // namespace

std::optional<std::vector<Variable>> collect_variables(const PmiScope& top, std::string& error) {
  std::vector<Variable> variables;
  try {
    Walker(variables).scope(top, 0, "");
  } catch (const Malformed& m) {
    error = m.message;
    return std::nullopt;
  }
  return variables;
}

std::vector<Variable> collect_variables(const PmiScope& top) {
  std::string error;
  auto variables = collect_variables(top, error);
  if (!variables)
    throw std::runtime_error(error);
  return std::move(*variables);
}

const Variable* find_variable(const std::vector<Variable>& variables, std::string_view path) {
  const auto it =
      std::find_if(variables.begin(), variables.end(), [path](const Variable& v) { return v.path == path; });
  return it != variables.end() ? &*it : nullptr;
}

const char* kind_name(std::int32_t kind) {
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
      return "?";
  }
}

// The function always returns 1; a null piece appends nothing.
std::int32_t append_text(const char* text, void* user) {
  if (text != nullptr)
    static_cast<std::string*>(user)->append(text);
  return 1;
}

std::string type_signature(const TypeUtils* type) {
  std::string signature;
  if (type != nullptr && type->signature != nullptr)
    type->signature(append_text, &signature);
  return signature;
}

}  // namespace harrow::pmi
