// Type utilities of rtk_bool, rtk_char, rtk_int and rtk_real: one family template over small
// traits, exported under the documented names.

#include "converters.h"
#include "type_family.h"

using namespace harrow::models;

extern "C" {
// Custom-conversion tables of the four predefined types. They start as null, which sends every
// function to the predefined routines. Each family function reads its pointer through the traits'
// table() on every call, so a table set between calls takes effect on the next one. rtk_int reads
// pSimLongVTable and rtk_real reads pSimDoubleVTable.
HARROW_API TypeConversionTable* pSimBoolVTable = nullptr;
HARROW_API TypeConversionTable* pSimCharVTable = nullptr;
HARROW_API TypeConversionTable* pSimLongVTable = nullptr;
HARROW_API TypeConversionTable* pSimDoubleVTable = nullptr;
}

namespace {

// Traits of a predefined type: Value as stored, Standard as handed to a custom table below
// version 2, the predefined routines, and whether its comparison takes a tolerance.
// Every type but rtk_bool hands a table its value unchanged and converts it to a number as is.
template <typename V>
struct PlainValue {
  using Value = V;
  using Standard = V;
  // RealTraits hides this with true. Every other traits type keeps false, which compiles the
  // table's tolerance comparison out of compare_with_table.
  static constexpr bool kComparesWithTolerance = false;
  static Standard to_standard(Value v) { return v; }
  static Value from_standard(Standard s) { return s; }
  static double to_double(Value v) { return v; }
  // Used by rtk_char and rtk_int; it reports success for every value.
  static bool to_long(Value v, int32_t* out) {
    *out = v;
    return true;
  }
};

// rtk_bool is one byte in which only the value 1 counts as true. Any other byte, such as 2 or 255,
// reads as false in the standard copy, in to_double and in to_long. A table below version 2
// therefore sees 0 or 1 as an int32_t, never the raw byte.
struct BoolTraits {
  using Value = rtk_bool;
  using Standard = int32_t;  // 1 when the byte is 1, else 0
  static constexpr const char* kSignature = "B";
  static constexpr bool kComparesWithTolerance = false;
  static TypeConversionTable* table() { return pSimBoolVTable; }
  static Standard to_standard(Value v) { return v == 1 ? 1 : 0; }
  // Only a standard 1 comes back as the byte 1; a table that writes 5 into the copy leaves 0
  // stored.
  static Value from_standard(Standard s) { return s == 1 ? 1 : 0; }
  static void print(Value v, EmitFunction emit, void* user) { predef_rtk_bool_to_string(v, emit, user); }
  static int32_t parse(const char* text, Value* out, const char** end) {
    return predef_string_to_rtk_bool(text, out, end);
  }
  static double to_double(Value v) { return v == 1 ? 1.0 : 0.0; }
  static bool to_long(Value v, int32_t* out) {
    *out = v == 1 ? 1 : 0;
    return true;
  }
  static int32_t compare(int32_t* flags, Value a, Value b, const RealTolerance*) {
    return predef_compare_rtk_bool(flags, a, b);
  }
};

struct CharTraits : PlainValue<rtk_char> {
  static constexpr const char* kSignature = "C";
  static TypeConversionTable* table() { return pSimCharVTable; }
  static void print(Value v, EmitFunction emit, void* user) { predef_rtk_char_to_string(v, emit, user); }
  static int32_t parse(const char* text, Value* out, const char** end) {
    return predef_string_to_rtk_char(text, out, end);
  }
  static int32_t compare(int32_t* flags, Value a, Value b, const RealTolerance*) {
    return predef_compare_rtk_char(flags, a, b);
  }
};

struct IntTraits : PlainValue<rtk_int> {
  static constexpr const char* kSignature = "I";
  static TypeConversionTable* table() { return pSimLongVTable; }
  static void print(Value v, EmitFunction emit, void* user) { predef_rtk_int_to_string(v, emit, user); }
  static int32_t parse(const char* text, Value* out, const char** end) {
    return predef_string_to_rtk_int(text, out, end);
  }
  static int32_t compare(int32_t* flags, Value a, Value b, const RealTolerance*) {
    return predef_compare_rtk_int(flags, a, b);
  }
};

struct RealTraits : PlainValue<rtk_real> {
  static constexpr const char* kSignature = "R";
  static constexpr bool kComparesWithTolerance = true;
  static TypeConversionTable* table() { return pSimDoubleVTable; }
  static void print(Value v, EmitFunction emit, void* user) {
    // Reads converter.realFormat as it stands at the call, so a change to that setting affects the
    // next text produced.
    predef_rtk_real_to_string(v, converter.realFormat, emit, user);
  }
  static int32_t parse(const char* text, Value* out, const char** end) {
    return predef_string_to_rtk_real(text, out, end);
  }
  // Truncates toward zero; NaN and values outside the 32-bit range have no integer.
  static bool to_long(Value v, int32_t* out) {
    // The negated form also rejects NaN, for which both comparisons are false. Each bound lies one
    // unit beyond the int32_t range: -2147483648.7 passes and truncates to -2147483648, and
    // 2147483647.9 gives 2147483647, while 2147483648.0 fails.
    if (!(v > -2147483649.0 && v < 2147483648.0))
      return false;
    *out = static_cast<int32_t>(v);
    return true;
  }
  static int32_t compare(int32_t* flags, Value a, Value b, const RealTolerance* tolerance) {
    return predef_compare_rtk_real(flags, a, b, tolerance);
  }
};

// Joins one traits type to the ten utilities. Each public function tries the type's custom table
// first and falls back to the traits' predefined routine; null pointers are answered with 0 or by
// doing nothing.
template <typename Traits>
struct ScalarFamily {
  using Value = typename Traits::Value;
  using Standard = typename Traits::Standard;
  // Stored size placed in the type's utilities record; the end of the file checks it against 1, 4
  // and 8 bytes.
  static constexpr int32_t kSize = sizeof(Value);

  // What a custom table is handed: the stored value from version 2 on, else a standard copy.
  class TableArgument {
   public:
    // From version 2 on, the table sees the caller's own storage. Below it, the table sees a
    // standard copy made here, so a rtk_bool byte 2 reaches the table as 0.
    TableArgument(const TypeConversionTable& table, const void* stored) {
      if (custom::sees_stored_values(table)) {
        pointer_ = stored;
      } else {
        copy_ = Traits::to_standard(load_value<Value>(stored));
        pointer_ = &copy_;
      }
    }
    // Copying is removed because pointer_ may point at this object's own copy_, and a copy would
    // keep pointing into the original.
    TableArgument(const TableArgument&) = delete;
    TableArgument& operator=(const TableArgument&) = delete;
    const void* get() const { return pointer_; }

   private:
    Standard copy_{};
    const void* pointer_ = nullptr;
  };

  static void to_text(const void* value, EmitFunction emit, void* user) {
    if (!value || !emit)
      return;
    if (const TypeConversionTable* table = Traits::table()) {
      const TableArgument argument(*table, value);
      if (custom::emit_text_of(table, argument.get(), emit, user))
        return;
    }
    Traits::print(load_value<Value>(value), emit, user);
  }

  static int32_t from_text(const char* text, void* value, const char** end) {
    if (!text || !value)
      return 0;
    // Leading spaces and tabs are dropped before either the table or the predefined parser sees
    // the text.
    text = skip_blanks(text);
    if (from_text_with_table(text, value, end))
      return 1;
    // Parsing into a local and storing only on success leaves the caller's value untouched when
    // the text is rejected.
    Value parsed{};
    if (!Traits::parse(text, &parsed, end))
      return 0;
    store_value(value, parsed);
    return 1;
  }

  static int32_t check(const char* text, const char** end) {
    // The scratch value keeps a check from writing caller memory, while end is passed on as in a
    // real parse.
    Value scratch{};
    return from_text(text, &scratch, end);
  }

  // The 1 goes to custom::double_allowed together with the table; the array family passes 0 there.
  static int32_t double_allowed() { return custom::double_allowed(Traits::table(), 1); }

  static int32_t long_allowed() { return custom::long_allowed(Traits::table(), 1); }

  static int32_t to_double(const void* value, double* out) {
    if (!value || !out)
      return 0;
    // With a table set, its answer is final: there is no fallback to the predefined conversion
    // when it returns 0.
    if (const TypeConversionTable* table = Traits::table()) {
      const TableArgument argument(*table, value);
      return VTable_to_double(argument.get(), table, out);
    }
    *out = Traits::to_double(load_value<Value>(value));
    return 1;
  }

  static int32_t to_long(const void* value, int32_t* out) {
    if (!value || !out)
      return 0;
    if (const TypeConversionTable* table = Traits::table()) {
      const TableArgument argument(*table, value);
      return VTable_to_long(argument.get(), table, out);
    }
    // For reals this can return 0, for example for 3e9 or NaN; for the other three types it always
    // returns 1.
    return Traits::to_long(load_value<Value>(value), out) ? 1 : 0;
  }

  static void compare(int32_t* flags, const void* a, const void* b, const RealTolerance* tolerance,
                      const char* name, EmitFunction emit, void* user) {
    if (!a || !b)
      return;
    custom::Comparison c = compare_with_table(flags, a, b, tolerance);
    // The predefined comparison runs only when no table comparison applied. The same tolerance is
    // passed, and only RealTraits uses it.
    if (!c.applied) {
      c.result = Traits::compare(flags, load_value<Value>(a), load_value<Value>(b), tolerance);
    }
    custom::report_difference(c.result, name, emit, user);
  }

  static void signature(EmitFunction emit, void* user) { emit_text(emit, Traits::kSignature, user); }

  static int32_t set_default(void* value) {
    if (!value)
      return 0;
    store_value(value, Value{});
    return 1;
  }

 private:
  // Below version 2 the table parses into a standard copy, which is then stored.
  static bool from_text_with_table(const char* text, void* value, const char** end) {
    // Returns false without a table, or when the table rejects the text, so the caller then tries
    // the predefined parser.
    const TypeConversionTable* table = Traits::table();
    if (!table)
      return false;
    if (custom::sees_stored_values(*table))
      return string_to_VTable(text, table, value, end);
    // The copy starts from the value currently stored, converted to standard form. It is written
    // back through from_standard only when the table accepts the text.
    Standard copy = Traits::to_standard(load_value<Value>(value));
    if (!string_to_VTable(text, table, &copy, end))
      return false;
    store_value(value, Traits::from_standard(copy));
    return true;
  }

  // A table's comparison with tolerance (reals, version 2 on, tolerance given) comes first;
  // otherwise its plain comparison, which for reals only applies without a tolerance.
  static custom::Comparison compare_with_table(int32_t* flags, const void* a, const void* b,
                                               const RealTolerance* tolerance) {
    const TypeConversionTable* table = Traits::table();
    if (!table)
      return {false, 0};
    if constexpr (Traits::kComparesWithTolerance) {
      const custom::Comparison c = custom::compare_with_tolerance(table, flags, a, b, tolerance);
      // A tolerance may be given while the table's tolerance comparison did not apply. In that
      // case the unapplied result is still returned, so the real is compared by the predefined
      // routine with that tolerance instead of by the table's plain comparison.
      if (c.applied || tolerance)
        return c;
    }
    // Both operands go through TableArgument, so a table below version 2 compares standard copies.
    const TableArgument first(*table, a);
    const TableArgument second(*table, b);
    return custom::compare_with(table, flags, first.get(), second.get());
  }
};

}  // namespace

// Each line exports the ten functions and the _Type_<Name>_Utils record of one predefined type.
// This macro, unlike the enumeration and array ones, defines no pSim<Name>VTable, so the four
// pointers are defined at the top of the file.
HARROW_DEFINE_TYPE_FUNCTIONS(rtk_bool, ScalarFamily<BoolTraits>)
HARROW_DEFINE_TYPE_FUNCTIONS(rtk_char, ScalarFamily<CharTraits>)
HARROW_DEFINE_TYPE_FUNCTIONS(rtk_int, ScalarFamily<IntTraits>)
HARROW_DEFINE_TYPE_FUNCTIONS(rtk_real, ScalarFamily<RealTraits>)

static_assert(ScalarFamily<BoolTraits>::kSize == 1 && ScalarFamily<CharTraits>::kSize == 1);
static_assert(ScalarFamily<IntTraits>::kSize == 4 && ScalarFamily<RealTraits>::kSize == 8);
