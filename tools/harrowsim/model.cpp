/*
 * Gives lowercase family names for messages, and finds a variable by exact path with a linear
 * search.
 */
#include "model.h"

namespace harrow::sim {

const char* family_name(Family family) {
  switch (family) {
    case Family::kReal:
      return "real";
    case Family::kBoolean:
      return "boolean";
    case Family::kInteger:
      return "integer";
    case Family::kNone:
      break;
  }
  return "no scalar";
}

// Returns a pointer into variables(), which index_of then relies on.
const ModelVariable* Model::find(std::string_view path) const {
  for (const ModelVariable& v : variables()) {
    if (v.path == path)
      return &v;
  }
  return nullptr;
}

}  // namespace harrow::sim
