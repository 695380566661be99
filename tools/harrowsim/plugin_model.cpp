/*
 * Wraps a model plug-in loaded through ModelLibrary. The constructor walks the plug-in's mapping
 * tables into memory_, where each Variable holds the address and size of a value in the plug-in's
 * memory. It mirrors these into variables_ at the same indexes, so every index taken by parse,
 * format, read and write refers to both. Values are read and written directly at those addresses.
 * State is saved as the plug-in's dump together with its two checksums, and a loaded dump is
 * rolled back when any boolean or enumeration in it holds no valid value.
 */
#include "plugin_model.h"

#include "state_file.h"
#include "value_text.h"

#include <dlfcn.h>

#include <cstring>

namespace harrow::sim {

namespace {

// Only the three known owner kinds get a role; any other kind becomes kOther.
Role role_of(std::int32_t owner_kind) {
  switch (owner_kind) {
    case PMI_INPUT:
      return Role::kInput;
    case PMI_OUTPUT:
      return Role::kOutput;
    case PMI_LOCAL:
      return Role::kLocal;
    default:
      return Role::kOther;
  }
}

}  // namespace

PluginModel::PluginModel(const std::string& path, long long period_ms) : period_ms_(period_ms) {
  std::string error;
  library_ = ModelLibrary::open(path, RTLD_NOW | RTLD_LOCAL, error);
  if (!library_)
    throw Failure{error};
  // The top scope of the mapping tables, from which collect_variables gathers every variable.
  const PmiScope* top = pmi().get_mapping();
  if (top == nullptr)
    throw Failure{"the model has no mapping tables"};
  auto memory = collect_variables(*top, error);
  if (!memory)
    throw Failure{error};
  memory_ = std::move(*memory);
  for (const Variable& v : memory_) {
    // An element is flagged by its own kind. A variable is printed by default when its kind is
    // output and it sits at the top level, meaning its path holds no slash.
    variables_.push_back(ModelVariable{v.path, kind_name(v.kind), type_signature(v), role_of(v.owner_kind),
                                       v.kind == PMI_ARRAY_ELEMENT,
                                       v.kind == PMI_OUTPUT && v.path.find('/') == std::string::npos});
  }
}

std::string PluginModel::list_legend() const {
  return "# Every variable of the model, one a line: its path (as --set, --print and --inputs\n"
         "# take it), its kind and its type. Kinds: input (set by the simulator), output and\n"
         "# local (computed by every cycle), element (of the array named before the [index]).\n"
         "# Types: R real, I 32-bit integer, B boolean (true or false, 1 or 0), C character,\n"
         "# E|NAME|SHORT|... enumeration with each value's full and short name, (T,T,...) array\n"
         "# of the element types listed.\n";
}

std::string PluginModel::default_real_format() const {
  // The model's own format; one that is not a plain real format is not used.
  const char* own = pmi().get_default_real_format();
  std::string error;
  // A null format, or one that check_real_format refuses, gives the empty string.
  return own != nullptr && check_real_format(own, error) ? own : "";
}

bool PluginModel::parse(std::size_t index, std::string_view text, bool store, std::string& error) {
  const Variable& v = memory_[index];
  // Checked before the copy below, which reads size bytes from address.
  if (v.size <= 0 || v.address == nullptr) {
    error = v.path + " has no type to read a value with";
    return false;
  }
  // The scratch buffer starts as the current bytes, so the parse works on a copy. With store
  // false, this only checks the text. Memory changes only after a full parse succeeds.
  std::vector<unsigned char> scratch(v.address, v.address + v.size);
  if (!parse_value_into(v, text, scratch.data(), error))
    return false;
  if (store)
    std::memcpy(v.address, scratch.data(), scratch.size());
  return true;
}

std::string PluginModel::format(std::size_t index, const std::string& real_format) {
  // A value that format_value cannot render prints as ?.
  return format_value(memory_[index], real_format).value_or("?");
}

Family PluginModel::family(std::size_t index) const {
  const Variable& v = memory_[index];
  const std::string signature = type_signature(v);
  // A real is a double when it has 8 bytes and a float when it has 4. An integer or enumeration
  // must be 4 bytes, and a boolean 1 byte. Any other signature or size gives kNone, which read
  // answers with a default Transfer and write ignores.
  if (signature == "R" && (v.size == 8 || v.size == 4))
    return Family::kReal;
  if (signature == "B" && v.size == 1)
    return Family::kBoolean;
  if ((signature == "I" || signature.compare(0, 2, "E|") == 0) && v.size == 4)
    return Family::kInteger;
  return Family::kNone;
}

Transfer PluginModel::read(std::size_t index) {
  const Variable& v = memory_[index];
  Transfer t;
  switch (family(index)) {
    case Family::kReal:
      if (v.size == 8) {
        std::memcpy(&t.real, v.address, 8);
      } else {
        float f;
        std::memcpy(&f, v.address, 4);
        t.real = f;
      }
      break;
    case Family::kBoolean:
      // Any non-zero byte reads as 1.
      t.boolean = *v.address != 0 ? 1 : 0;
      break;
    case Family::kInteger:
      std::memcpy(&t.integer, v.address, 4);
      break;
    case Family::kNone:
      break;
  }
  return t;
}

void PluginModel::write(std::size_t index, const Transfer& value) {
  const Variable& v = memory_[index];
  switch (family(index)) {
    case Family::kReal:
      if (v.size == 8) {
        std::memcpy(v.address, &value.real, 8);
      } else {
        // A float variable takes the double narrowed to four bytes.
        const float f = static_cast<float>(value.real);
        std::memcpy(v.address, &f, 4);
      }
      break;
    case Family::kBoolean:
      *v.address = value.boolean;
      break;
    case Family::kInteger:
      std::memcpy(v.address, &value.integer, 4);
      break;
    case Family::kNone:
      break;
  }
}

void PluginModel::start() {
  // init_values receives record_ before init runs.
  pmi().init_values(&record_);
  pmi().init();
}

void PluginModel::step(long long k) {
  const std::int32_t result = pmi().step();
  // Only 1 means a completed cycle. Any other code is reported negated, so a result of -3 reads as
  // code 3.
  if (result != 1) {
    throw Failure{"cycle " + std::to_string(k) + " abandoned by the model (code " +
                  std::to_string(-static_cast<std::int64_t>(result)) + ")"};
  }
}

double PluginModel::time(long long k) const {
  // Cycle k's time is k periods: with a period of 20 ms, cycle 5 is at 0.1 s.
  return static_cast<double>(k) * static_cast<double>(period_ms_) / 1000.0;
}

void PluginModel::stop() { pmi().stop(); }

std::string PluginModel::save_state() {
  // The plug-in sizes and fills the dump, and both checksums go into the encoded state.
  std::vector<char> dump(static_cast<std::size_t>(pmi().get_dump_size()));
  pmi().gather_dump_data(dump.data());
  return encode_state(pmi().get_check_sum(), pmi().get_types_check_sum(), dump);
}

void PluginModel::load_state(std::istream& in, const std::string& name) {
  const std::size_t size = static_cast<std::size_t>(pmi().get_dump_size());
  std::string error;
  // decode_state receives the current checksums and dump size to check the file against. When it
  // refuses the file, it returns nothing and leaves a reason in error.
  const auto dump = decode_state(in, name, pmi().get_check_sum(), pmi().get_types_check_sum(), size, error);
  if (!dump)
    throw Failure{error};
  std::vector<char> before(size);
  // The current state is kept so that check_restored_values can put it back.
  pmi().gather_dump_data(before.data());
  pmi().restore_dump_data(dump->data());
  check_restored_values(before, name);
}

// A boolean or an enumeration must read back as itself: a byte other than 0 or 1, or a number
// that names no value, would be taken for another value by the model.
void PluginModel::check_restored_values(const std::vector<char>& before, const std::string& name) {
  // Only booleans and enumerations are checked; other types accept any bytes.
  for (const Variable& v : memory_) {
    const std::string signature = type_signature(v);
    const bool boolean = signature == "B";
    if (!boolean && signature.compare(0, 2, "E|") != 0)
      continue;
    bool valid = v.size > 0;
    if (boolean) {
      // A boolean must be one byte holding 0 or 1.
      valid = v.size == 1 && *v.address <= 1;
    } else if (valid) {
      // An enumeration must survive formatting and parsing unchanged. A stored number that names
      // no value either fails to format or parses back to different bytes.
      const auto text = format_value(v, "");
      std::vector<unsigned char> scratch(static_cast<std::size_t>(v.size), 0);
      std::string ignored;
      valid = text && parse_value_into(v, *text, scratch.data(), ignored) &&
              std::memcmp(scratch.data(), v.address, scratch.size()) == 0;
    }
    if (!valid) {
      // The earlier state is restored before throwing, so a refused file leaves the model as it
      // was.
      pmi().restore_dump_data(before.data());
      throw Failure{name + " holds no valid value for " + v.path + " (type " + shortened(signature) + ")"};
    }
  }
}

}  // namespace harrow::sim
