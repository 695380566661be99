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
  const TypeUtils* utils;
};

void* offsetAddress(void* base, int64_t offset) { return base ? static_cast<char*>(base) + offset : nullptr; }
const void* offsetAddress(const void* base, int64_t offset) {
  return static_cast<const char*>(base) + offset;
}

bool isNotApplicable(const char* value, size_t length) {
  return length == 3 && std::memcmp(value, "n/a", 3) == 0;
}

// Decimal index of an indexed array; false unless it names one of the count elements.
bool readIndex(const char* p, int32_t count, int32_t* index, const char** after) {
  if (!isDecimalDigit(*p))
    return false;
  int64_t value = 0;
  for (; isDecimalDigit(*p); ++p) {
    if (value < count)
      value = value * 10 + (*p - '0');  // stops growing once too large
  }
  if (value >= count)
    return false;
  *index = static_cast<int32_t>(value);
  *after = p;
  return true;
}

// Member name of a named structure: up to ":", a blank or the end, matched exactly.
bool readMember(const char* p, const MemberDescription* members, int32_t count, int32_t* index,
                const char** after) {
  const char* stop = p;
  while (*stop != '\0' && *stop != ':' && !isBlank(*stop))
    ++stop;
  const size_t length = static_cast<size_t>(stop - p);
  for (int32_t i = 0; i < count; ++i) {
    const char* name = members[i].name;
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
int32_t parseComposite(const char* text, int32_t count, SlotAt slotAt, ReadKey readKey, const char** end) {
  const char* p = skipBlanks(text);
  const bool positional = *p == '(';
  if (!positional && *p != '{')
    return 0;
  ++p;
  auto parseValue = [&](int32_t i) {
    const Slot slot = slotAt(i);
    if (!StringToType(p, slot.address, slot.utils, &p))
      return false;
    p = skipBlanks(p);
    return true;
  };
  if (positional) {
    for (int32_t i = 0; i < count; ++i) {
      if (i > 0) {
        if (*p != ',')
          return 0;
        ++p;
      }
      if (!parseValue(i))
        return 0;
    }
  } else {
    for (;;) {
      p = skipBlanks(p);
      int32_t i = 0;
      if (!readKey(p, &i, &p) || *p != ':')
        return 0;
      ++p;
      if (!parseValue(i))
        return 0;
      if (*p != ',')
        break;
      ++p;
    }
  }
  p = skipBlanks(p);
  if (*p != (positional ? ')' : '}'))
    return 0;
  setEnd(end, p + 1);
  return 1;
}

int32_t collectName(const char* text, void* list) {
  return SimStringListAppend(text, static_cast<SimStringList*>(list));
}

// Builds element names and collects those of differing elements during one comparison of a
// composite value. Without an emit function nothing is built or collected.
class DifferenceNames {
 public:
  explicit DifferenceNames(bool wanted) {
    if (!wanted)
      return;
    SimStringAlloc(&name_);
    SimStringListAlloc(&names_);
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
  const char* elementName(const char* prefix, const char* separator, const char* suffix) {
    if (!active_)
      return nullptr;
    SimStringReset(&name_);
    SimStringAppend(prefix, &name_);
    SimStringAppend(separator, &name_);
    SimStringAppend(suffix, &name_);
    return SimStringGet(&name_);
  }
  EmitFunction emit() const { return active_ ? &collectName : nullptr; }
  void* user() { return active_ ? &names_ : nullptr; }

  // When some element was equal, name each differing one; when none was, name the whole.
  void report(int32_t local, const char* name, EmitFunction emit, void* user) {
    if (!emit)
      return;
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

const ConverterTable converter = {
    ArrayToString,     StringToArray,     ArrayComparison,   CharArrayToString,
    StringToCharArray, StructureToString, StringToStructure, StructureComparison,
    EnumToString,      StringToEnum,      "%.17g",
};

const char* NextToken(const char* text) {
  if (!text)
    return nullptr;
  enum class Mode { Normal, String, Character } mode = Mode::Normal;
  int64_t depth = 0;
  const char* p = text;
  for (; *p != '\0'; ++p) {
    const char c = *p;
    switch (mode) {
      case Mode::Normal:
        if (c == '"') {
          mode = Mode::String;
        } else if (c == '\'') {
          mode = Mode::Character;
          if (p[1] == '\0')
            return p + 1;  // the terminator is never taken literally
          ++p;
        } else if (c == '(' || c == '{') {
          ++depth;
        } else if (c == ')' || c == '}') {
          if (depth == 0)
            return p;
          --depth;
        } else if (c == ',' && depth == 0) {
          return p;
        }
        break;
      case Mode::String:
        if (c == '\\') {
          if (p[1] == '\0')
            return p + 1;
          ++p;
        } else if (c == '"') {
          mode = Mode::Normal;
        }
        break;
      case Mode::Character:
        if (c == '\'')
          mode = Mode::Normal;
        break;
    }
  }
  return p;
}

int32_t StringToType(const char* text, void* value, const TypeUtils* utils, const char** end) {
  if (!text || !utils || !utils->fromText)
    return 0;
  const char* start = skipBlanks(text);
  const char* stop = NextToken(start);
  if (!stop)
    return 0;
  // Blanks may follow a value as well as precede it; they are not part of it.
  while (stop > start && isBlank(stop[-1]))
    --stop;
  if (stop == start)
    return 0;
  const size_t length = static_cast<size_t>(stop - start);
  if (isNotApplicable(start, length)) {
    setEnd(end, stop);
    return 1;
  }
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
  const char* parsedEnd = nullptr;
  const int32_t ok = utils->fromText(copy, value ? value : scratch, &parsedEnd);
  if (ok) {
    const bool stoppedInside = parsedEnd && parsedEnd >= copy && parsedEnd < copy + length;
    setEnd(end, stoppedInside ? start + (parsedEnd - copy) : stop);
  }
  std::free(scratch);
  std::free(copy);
  return ok ? 1 : 0;
}

int32_t ArrayToString(const void* array, ToTextFunction elementToText, int32_t count, int32_t elementSize,
                      EmitFunction emit, void* user) {
  if (!array || !elementToText || !emit || count < 0 || elementSize < 0)
    return 0;
  emit("(", user);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0)
      emit(", ", user);
    elementToText(offsetAddress(array, int64_t{i} * elementSize), emit, user);
  }
  emit(")", user);
  return 1;
}

int32_t StringToArray(const char* text, void* array, const TypeUtils* elementUtils, int32_t count,
                      int32_t elementSize, const char** end) {
  if (!text || !elementUtils || count < 0 || elementSize < 0)
    return 0;
  auto slotAt = [&](int32_t i) { return Slot{offsetAddress(array, int64_t{i} * elementSize), elementUtils}; };
  auto readKey = [&](const char* p, int32_t* i, const char** after) { return readIndex(p, count, i, after); };
  return parseComposite(text, count, slotAt, readKey, end);
}

void ArrayComparison(int32_t* flags, const void* a, const void* b, CompareFunction elementCompare,
                     int32_t count, int32_t elementSize, const RealTolerance* tolerance, const char* name,
                     EmitFunction emit, void* user) {
  if (!a || !b || !elementCompare || count < 0 || elementSize < 0)
    return;
  DifferenceNames names(emit != nullptr);
  int32_t local = 0;
  for (int32_t i = 0; i < count; ++i) {
    char index[16];
    std::snprintf(index, sizeof index, "[%d]", i);
    const int64_t offset = int64_t{i} * elementSize;
    elementCompare(&local, offsetAddress(a, offset), offsetAddress(b, offset), tolerance,
                   names.elementName(name, "", index), names.emit(), names.user());
  }
  names.report(local, name, emit, user);
  if (flags)
    *flags |= local;
}

int32_t StructureToString(const void* structure, const MemberDescription* members, int32_t count,
                          EmitFunction emit, void* user) {
  if (!structure || !members || !emit || count < 0)
    return 0;
  for (int32_t i = 0; i < count; ++i) {
    if (!members[i].utils || !members[i].utils->toText)
      return 0;
  }
  emit("(", user);
  for (int32_t i = 0; i < count; ++i) {
    if (i > 0)
      emit(", ", user);
    members[i].utils->toText(offsetAddress(structure, members[i].offset), emit, user);
  }
  emit(")", user);
  return 1;
}

int32_t StringToStructure(const char* text, void* structure, const MemberDescription* members, int32_t count,
                          const char** end) {
  if (!text || count < 0 || (count > 0 && !members))
    return 0;
  auto slotAt = [&](int32_t i) {
    return Slot{offsetAddress(structure, members[i].offset), members[i].utils};
  };
  auto readKey = [&](const char* p, int32_t* i, const char** after) {
    return readMember(p, members, count, i, after);
  };
  return parseComposite(text, count, slotAt, readKey, end);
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
    if (!member.utils || !member.utils->compare)
      continue;
    member.utils->compare(&local, offsetAddress(a, member.offset), offsetAddress(b, member.offset), tolerance,
                          names.elementName(name, ".", member.name), names.emit(), names.user());
  }
  names.report(local, name, emit, user);
  if (flags)
    *flags |= local;
}

}  // extern "C"
