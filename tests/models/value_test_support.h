#ifndef HARROW_TESTS_MODELS_VALUE_TEST_SUPPORT_H
#define HARROW_TESTS_MODELS_VALUE_TEST_SUPPORT_H

#include "value_types.h"

#include <string>
#include <vector>

// Collects the pieces an emit function receives.
struct Pieces {
  std::vector<std::string> list;
  std::string joined() const {
    std::string text;
    for (const std::string& piece : list)
      text += piece;
    return text;
  }
};

inline int32_t collect_piece(const char* text, void* user) {
  static_cast<Pieces*>(user)->list.emplace_back(text);
  return 1;
}

// Text of a value printed through a to-text function.
inline std::string text_of(ToTextFunction to_text, const void* value) {
  Pieces pieces;
  to_text(value, collect_piece, &pieces);
  return pieces.joined();
}

#endif
