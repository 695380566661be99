#ifndef HARROW_PMI_MAPPING_BUILDER_H
#define HARROW_PMI_MAPPING_BUILDER_H

// Compile-time construction of a model's mapping tables: rows are written in the model's
// declaration terms and sorted by name while compiling, so the tables are constant data.

#include <harrow/pmi/abi.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

namespace harrow::pmi::mapping {

constexpr PmiEntry make_entry(PmiEntryKind kind, const char* name, std::int32_t index, PmiLocation location,
                              std::int32_t size, const TypeUtils* type, const PmiScope* sub_scope,
                              const PmiIterator* iterator) {
  return PmiEntry{kind, name, iterator, size, location, type, 0, 0, sub_scope, 1, index};
}

constexpr PmiLocation offset(std::size_t bytes) { return PmiLocation{.offset = bytes}; }
constexpr PmiLocation address(const void* where) { return PmiLocation{.address = where}; }

// An input, output or local: `location` is an address in the root scope, an offset elsewhere.
// A variable of array type names the array type's scope.
constexpr PmiEntry variable(PmiEntryKind kind, const char* name, std::int32_t index, PmiLocation location,
                            std::size_t size, const TypeUtils* type, const PmiScope* array_scope = nullptr) {
  return make_entry(kind, name, index, location, static_cast<std::int32_t>(size), type, array_scope, nullptr);
}

// An operator instance; `fold` is set for an instance iterated N times in a row.
constexpr PmiEntry instance(const char* name, std::int32_t index, PmiLocation location,
                            std::size_t context_size, const PmiScope* scope,
                            const PmiIterator* fold = nullptr) {
  return make_entry(PMI_INSTANCE, name, index, location, static_cast<std::int32_t>(context_size), nullptr,
                    scope, fold);
}

// An expanded library operator: its variables live in the enclosing context, so it adds 0.
constexpr PmiEntry expanded_instance(const char* name, std::int32_t index, const PmiScope* scope) {
  return make_entry(PMI_EXPANDED_INSTANCE, name, index, offset(0), 0, nullptr, scope, nullptr);
}

constexpr PmiEntry root_operator(const char* name, const PmiScope* scope) {
  return make_entry(PMI_ROOT_OPERATOR, name, 0, offset(0), 0, nullptr, scope, nullptr);
}

constexpr PmiEntry array_element(const PmiIterator* array, std::size_t element_size,
                                 const TypeUtils* element_type) {
  return make_entry(PMI_ARRAY_ELEMENT, "", 0, offset(0), static_cast<std::int32_t>(element_size),
                    element_type, nullptr, array);
}

constexpr PmiIterator iterator(const char* kind, std::int32_t count) {
  return PmiIterator{kind, count, count, 0};
}

constexpr bool name_before(const PmiEntry& a, const PmiEntry& b) {
  // char_traits<char> compares as unsigned char: plain byte order.
  return std::string_view(a.name) < std::string_view(b.name);
}

// The rows of one scope, sorted by name in byte order; the index fields must be exactly the
// declaration indices 0 .. N-1 (checked while compiling).
template <std::size_t N>
consteval std::array<PmiEntry, N> scope_entries(std::array<PmiEntry, N> rows) {
  std::array<bool, N> seen{};
  for (const PmiEntry& row : rows) {
    if (row.index < 0 || static_cast<std::size_t>(row.index) >= N || seen[row.index]) {
      throw "declaration indices of a scope must be 0 .. N-1, each once";
    }
    seen[row.index] = true;
  }
  std::sort(rows.begin(), rows.end(), name_before);
  for (std::size_t i = 1; i < N; ++i) {
    if (!name_before(rows[i - 1], rows[i]))
      throw "names of a scope must be distinct";
  }
  return rows;
}

template <std::size_t N>
constexpr PmiScope scope(const char* path, const std::array<PmiEntry, N>& entries) {
  return PmiScope{path, entries.data(), static_cast<std::int32_t>(N)};
}

}  // namespace harrow::pmi::mapping

#endif
