// Arrays and structures: text in both directions and comparisons, plus the value scanner
// (NextToken, StringToType) they share with every composite parser.

#include "converters.h"

#include "sim_string.h"
#include "text_scan.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace harrow::models;

namespace {

// Where one element or member of a composite value lives.
struct Slot {
  void* address;  // null: check the text only
  // Type utilities of the element or member; StringToType rejects a record without fromText, so a
  // member with null utils makes any text that gives it a value fail.
  const TypeUtils* utils;
};

// Keeps a null base null instead of offsetting it, so a check-only parse hands StringToType a null
// address for every element, and StringToType then parses into a scratch value.
void* offset_address(void* base, int64_t offset) {
  return base ? static_cast<char*>(base) + offset : nullptr;
}
const void* offset_address(const void* base, int64_t offset) {
  return static_cast<const char*>(base) + offset;
}

// Compared against the trimmed token only, so " n/a " matches but "n/a1" does not.
bool is_not_applicable(const char* value, size_t length) {
  return length == 3 && std::memcmp(value, "n/a", 3) == 0;
}

// Decimal index of an indexed array; false unless it names one of the count elements.
bool read_index(const char* p, int32_t count, int32_t* index, const char** after) {
  if (!is_decimal_digit(*p))
    return false;
  int64_t value = 0;
  for (; is_decimal_digit(*p); ++p) {
    // Digits are still consumed once value reaches count, so p ends after the whole number while
    // value stays small: with count 5, "123" gives 1, then 12, and stops growing there.
    if (value < count)
      value = value * 10 + (*p - '0');  // stops growing once too large
  }
  // Only 0 to count-1 are valid, and with count 0 every index fails; leading zeros are allowed, so
  // "007" names element 7.
  if (value >= count)
    return false;
  *index = static_cast<int32_t>(value);
  *after = p;
  return true;
}

// Member name of a named structure: up to ":", a blank or the end, matched exactly.
bool read_member(const char* p, const MemberDescription* members, int32_t count, int32_t* index,
                 const char** after) {
  const char* stop = p;
  // The name ends before a colon or a blank, so a blank between a name and its colon leaves p on
  // that blank and the caller rejects the text.
  while (*stop != '\0' && *stop != ':' && !is_blank(*stop))
    ++stop;
  const size_t length = static_cast<size_t>(stop - p);
  for (int32_t i = 0; i < count; ++i) {
    const char* name = members[i].name;
    // Comparing lengths first keeps a prefix such as "spe" from matching "speed"; members with
    // null names never match, and the first exact match in table order wins.
    if (name && std::strlen(name) == length && std::memcmp(name, p, length) == 0) {
      *index = i;
      *after = stop;
      return true;
    }
  }
  return false;
}

// Shared walk of "(" positional ")" and "{" key ":" value "}" texts. slotAt(i) locates the
// i-th element; readKey reads an index or a member name into an element number.
template <typename SlotAt, typename ReadKey>
int32_t parse_composite(const char* text, int32_t count, SlotAt slot_at, ReadKey read_key, const char** end) {
  const char* p = skip_blanks(text);
  const bool positional = *p == '(';
  if (!positional && *p != '{')
    return 0;
  ++p;
  // StringToType skips the blanks before the value and writes its end back into p; the trailing
  // blanks are skipped here so p lands on the separator or the closing bracket.
  auto parse_value = [&](int32_t i) {
    const Slot slot = slot_at(i);
    if (!StringToType(p, slot.address, slot.utils, &p))
      return false;
    p = skip_blanks(p);
    return true;
  };
  // Exactly count values: with count 3, "(1, 2)" fails on finding ')' instead of ',', and "(1, 2,
  // 3, 4)" fails below on ',' instead of ')'; count 0 accepts only "()".
  if (positional) {
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (*p != ',')
          return 0;
        ++p;
      }
      if (!parse_value(i))
        return 0;
    }
  } else {
    // Keyed entries may come in any order and may repeat; a repeated key parses into the same slot
    // again, so the last one is kept, and slots never named keep their previous values.
    for (;;) {
      p = skip_blanks(p);
      int32_t i = 0;
      // A key is required before the first colon, so "{}" fails for arrays, and a trailing comma
      // as in "{0:1,}" fails on the missing key.
      if (!read_key(p, &i, &p) || *p != ':')
        return 0;
      ++p;
      if (!parse_value(i))
        return 0;
      if (*p != ',')
        break;
      ++p;
    }
  }
  p = skip_blanks(p);
  if (*p != (positional ? ')' : '}'))
    return 0;
  // end points just past the closing bracket, which must match the opener; whatever follows is
  // left to the caller.
  set_end(end, p + 1);
  return 1;
}

// Adapts SimStringListAppend to the emit signature so element comparisons can append names to the
// list passed as user.
int32_t collect_name(const char* text, void* list) {
  return SimStringListAppend(text, static_cast<SimStringList*>(list));
}

// Builds element names and collects those of differing elements during one comparison of a
// composite value. Without an emit function nothing is built or collected.
class DifferenceNames {
 public:
  explicit DifferenceNames(bool wanted) {
    // Without an emit function nothing is allocated and active_ stays false, so every accessor
    // returns null and the destructor frees nothing.
    if (!wanted)
      return;
    SimStringAlloc(&name_);
    SimStringListAlloc(&names_);
    // Active only if both allocations produced storage; otherwise the comparison still runs but
    // collects no names, and the destructor frees whichever part was allocated.
    active_ = name_.buffer && names_.items;
  }
  ~DifferenceNames() {
    if (name_.buffer)
      SimStringFree(&name_);
    if (names_.items)
      SimStringListFree(&names_);
  }
  DifferenceNames(const DifferenceNames&) = delete;
  DifferenceNames& operator=(const DifferenceNames&) = delete;

  // prefix (when given), separator, suffix: "v" "[2]", "s" "." "speed".
  const char* element_name(const char* prefix, const char* separator, const char* suffix) {
    if (!active_)
      return nullptr;
    // One buffer serves every element, so the returned name stays valid only until the next call;
    // each element comparison receives it for its own call.
    SimStringReset(&name_);
    SimStringAppend(prefix, &name_);
    SimStringAppend(separator, &name_);
    SimStringAppend(suffix, &name_);
    return SimStringGet(&name_);
  }
  // Element comparisons report into names_ through collect_name, never straight to the caller's
  // emit; nested composites compared this way add their own element names to the same list.
  EmitFunction emit() const { return active_ ? &collect_name : nullptr; }
  void* user() { return active_ ? &names_ : nullptr; }

  // When some element was equal, name each differing one; when none was, name the whole.
  void report(int32_t local, const char* name, EmitFunction emit, void* user) {
    if (!emit)
      return;
    // local holds the flags of all elements together. Example: for v with three elements where
    // v[1] is equal and v[0] and v[2] differ, EQUAL and DIFFERENT are both set, so "v[0]" and
    // "v[2]" are emitted; if all three differ, only "v" is.
    if (local & COMPARE_EQUAL) {
      for (int32_t i = 0; i < SimStringListGetCount(&names_); ++i) {
        emit(SimStringListGetData(&names_)[i], user);
      }
    } else if ((local & COMPARE_DIFFERENT) && name && *name) {
      emit(name, user);
    }
  }

 private:
  SimString name_{};
  SimStringList names_{};
  bool active_ = false;
};

}  // namespace

extern "C" {

// Initialised by position: the entries must stay in the field order of ConverterTable, whose
// layout the header pins with static_asserts.
const ConverterTable converter = {
    ArrayToString,     StringToArray,     ArrayComparison,   CharArrayToString,
    StringToCharArray, StructureToString, StringToStructure, StructureComparison,
    EnumToString,      StringToEnum,      "%.17g",
};

const char* NextToken(const char* text) {
  if (!text)
    return nullptr;
  enum class Mode { kNormal, kString, kCharacter } mode = Mode::kNormal;
  // Counts brackets opened inside the value; a closing bracket at depth 0 belongs to the enclosing
  // composite and ends the value there.
  int64_t depth = 0;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    const char c = *p;
    switch (mode) {
      case Mode::kNormal:
        if (c == '"') {
          mode = Mode::kString;
        } else if (c == '\'') {
          mode = Mode::kCharacter;
          if (p[1] == '\0')
            return p + 1;  // the terminator is never taken literally
          ++p;
        } else if (c == '(' || c == '{') {
          ++depth;
        } else if (c == ')' || c == '}') {
          // An unmatched closer ends the value; the returned pointer points at it, not past it.
          if (depth == 0)
            return p;
          --depth;
        } else if (c == ',' && depth == 0) {
          return p;
        }
        break;
      case Mode::kString:
        // A backslash hides the next character so an escaped double quote does not close the
        // string; a backslash just before the terminator returns the terminator's position.
        if (c == '\\') {
          if (p[1] == '\0')
            return p + 1;
          ++p;
        } else if (c == '"') {
          mode = Mode::kNormal;
        }
        break;
      case Mode::kCharacter:
        if (c == '\'')
          mode = Mode::kNormal;
        break;
    }
  }
  // Running off the end returns the terminator's position, also for an unclosed string or bracket.
  return p;
}

int32_t StringToType(const char* text, void* value, const TypeUtils* utils, const char** end) {
  if (!text || !utils || !utils->fromText)
    return 0;
  const char* start = skip_blanks(text);
  // NextToken bounds the value inside the surrounding composite, e.g. for "3, 4)" it stops at the
  // comma.
  const char* stop = NextToken(start);
  if (!stop)
    return 0;
  // Blanks may follow a value as well as precede it; they are not part of it.
  while (stop > start && is_blank(stop[-1]))
    --stop;
  // An empty value, as between the commas of "(1,,2)", is an error.
  if (stop == start)
    return 0;
  const size_t length = static_cast<size_t>(stop - start);
  // Succeeds without calling fromText, leaving the destination untouched.
  if (is_not_applicable(start, length)) {
    set_end(end, stop);
    return 1;
  }
  // fromText reads a terminated string, so it gets a copy cut at the token end rather than the
  // rest of the composite text.
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy)
    return 0;
  std::memcpy(copy, start, length);
  copy[length] = '\0';

  // Without a destination the text is still checked, into a scratch value.
  void* scratch = nullptr;
  if (!value) {
    scratch = std::calloc(utils->size > 0 ? static_cast<size_t>(utils->size) : 1, 1);
    if (!scratch) {
      std::free(copy);
      return 0;
    }
  }
  const char* parsed_end = nullptr;
  const int32_t ok = utils->fromText(copy, value ? value : scratch, &parsed_end);
  if (ok) {
    // If fromText stopped inside the copy, that offset is mapped back into the original text: for
    // the token "12abc" stopping after "12", end becomes start + 2 and parse_composite then
    // rejects the 'a'. Otherwise end is the token end, before any trailing blanks.
    const bool stoppedInside = parsed_end && parsed_end >= copy && parsed_end < copy + length;
    set_end(end, stoppedInside ? start + (parsed_end - copy) : stop);
  }
  // Freeing a null pointer does nothing, so scratch needs no test; end stays unset when fromText
  // fails.
  std::free(scratch);
  std::free(copy);
  return ok ? 1 : 0;
}

int32_t ArrayToString(const void* array, ToTextFunction element_to_text, int32_t count, int32_t element_size,
                      EmitFunction emit, void* user) {
  if (!array || !element_to_text || !emit || count < 0 || element_size < 0)
    return 0;
  // Elements are joined by ", " inside parentheses, the positional form StringToArray reads back;
  // count 0 gives "()".
  emit("(", user);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0)
      emit(", ", user);
    element_to_text(offset_address(array, int64_t{i} * element_size), emit, user);
  }
  emit(")", user);
  return 1;
}

int32_t StringToArray(const char* text, void* array, const TypeUtils* element_utils, int32_t count,
                      int32_t element_size, const char** end) {
  if (!text || !element_utils || count < 0 || element_size < 0)
    return 0;
  auto slot_at = [&](int32_t i) {
    return Slot{offset_address(array, int64_t{i} * element_size), element_utils};
  };
  auto read_key = [&](const char* p, int32_t* i, const char** after) {
    return read_index(p, count, i, after);
  };
  return parse_composite(text, count, slot_at, read_key, end);
}

void ArrayComparison(int32_t* flags, const void* a, const void* b, CompareFunction element_compare,
                     int32_t count, int32_t element_size, const RealTolerance* tolerance, const char* name,
                     EmitFunction emit, void* user) {
  if (!a || !b || !element_compare || count < 0 || element_size < 0)
    return;
  DifferenceNames names(emit != nullptr);
  int32_t local = 0;
  for (int32_t i = 0; i < count; ++i) {
    // Enough for "[", any int32 in decimal, "]" and the terminator: at most 14 bytes.
    char index[16];
    std::snprintf(index, sizeof index, "[%d]", i);
    const int64_t offset = int64_t{i} * element_size;
    // Each element is compared under its own name, e.g. "v[2]" for name "v", with the collecting
    // emit instead of the caller's.
    element_compare(&local, offset_address(a, offset), offset_address(b, offset), tolerance,
                    names.element_name(name, "", index), names.emit(), names.user());
  }
  names.report(local, name, emit, user);
  // OR-ed in after all elements, so bits the caller already had are kept.
  if (flags)
    *flags |= local;
}

int32_t StructureToString(const void* structure, const MemberDescription* members, int32_t count,
                          EmitFunction emit, void* user) {
  if (!structure || !members || !emit || count < 0)
    return 0;
  // Every member is checked before anything is emitted, so a member without a printer yields no
  // partial text.
  for (int32_t i = 0; i < count; ++i) {
    if (!members[i].utils || !members[i].utils->toText)
      return 0;
  }
  emit("(", user);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0)
      emit(", ", user);
    members[i].utils->toText(offset_address(structure, members[i].offset), emit, user);
  }
  emit(")", user);
  return 1;
}

int32_t StringToStructure(const char* text, void* structure, const MemberDescription* members, int32_t count,
                          const char** end) {
  // count 0 may come with no member table; then only "()" is accepted, because the keyed form
  // finds no member to match.
  if (!text || count < 0 || (count > 0 && !members))
    return 0;
  auto slot_at = [&](int32_t i) {
    return Slot{offset_address(structure, members[i].offset), members[i].utils};
  };
  auto read_key = [&](const char* p, int32_t* i, const char** after) {
    return read_member(p, members, count, i, after);
  };
  return parse_composite(text, count, slot_at, read_key, end);
}

void StructureComparison(int32_t* flags, const void* a, const void* b, const MemberDescription* members,
                         int32_t count, const RealTolerance* tolerance, const char* name, EmitFunction emit,
                         void* user) {
  if (!a || !b || !members || count < 0)
    return;
  DifferenceNames names(emit != nullptr);
  int32_t local = 0;
  for (int32_t i = 0; i < count; ++i) {
    const MemberDescription& member = members[i];
    // Members without a comparison are skipped and add no flags; if every member is skipped, local
    // stays 0 and report emits nothing.
    if (!member.utils || !member.utils->compare)
      continue;
    member.utils->compare(&local, offset_address(a, member.offset), offset_address(b, member.offset),
                          tolerance, names.element_name(name, ".", member.name), names.emit(), names.user());
  }
  names.report(local, name, emit, user);
  if (flags)
    *flags |= local;
}

}  // extern "C"
