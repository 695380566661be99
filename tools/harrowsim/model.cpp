#include "model.h"

namespace harrow::sim {

const char* familyName(Family family) {
  switch (family) {
    case Family::real:
      return "real";
    case Family::boolean:
      return "boolean";
    case Family::integer:
      return "integer";
    case Family::none:
      break;
  }
  return "no scalar";
}

const ModelVariable* Model::find(std::string_view path) const {
  for (const ModelVariable& v : variables()) {
    if (v.path == path)
      return &v;
  }
  return nullptr;
}

}  // namespace harrow::sim
