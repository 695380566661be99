#include "plugin_model.h"

#include "state_file.h"
#include "value_text.h"

#include <dlfcn.h>

#include <cstring>

namespace harrow::sim {

namespace {

Role roleOf(std::int32_t ownerKind) {
  switch (ownerKind) {
    case PMI_INPUT:
      return Role::input;
    case PMI_OUTPUT:
      return Role::output;
    case PMI_LOCAL:
      return Role::local;
    default:
      return Role::other;
  }
}

}  // namespace

PluginModel::PluginModel(const std::string& path, long long periodMs) : periodMs_(periodMs) {
  std::string error;
  library_ = ModelLibrary::open(path, RTLD_NOW | RTLD_LOCAL, error);
  if (!library_)
    throw Failure{error};
  const PmiScope* top = pmi().getMapping();
  if (top == nullptr)
    throw Failure{"the model has no mapping tables"};
  auto memory = collectVariables(*top, error);
  if (!memory)
    throw Failure{error};
  memory_ = std::move(*memory);
  for (const Variable& v : memory_) {
    variables_.push_back(ModelVariable{v.path, kindName(v.kind), typeSignature(v), roleOf(v.ownerKind),
                                       v.kind == PMI_ARRAY_ELEMENT,
                                       v.kind == PMI_OUTPUT && v.path.find('/') == std::string::npos});
  }
}

std::string PluginModel::listLegend() const {
  return "# Every variable of the model, one a line: its path (as --set, --print and --inputs\n"
         "# take it), its kind and its type. Kinds: input (set by the simulator), output and\n"
         "# local (computed by every cycle), element (of the array named before the [index]).\n"
         "# Types: R real, I 32-bit integer, B boolean (true or false, 1 or 0), C character,\n"
         "# E|NAME|SHORT|... enumeration with each value's full and short name, (T,T,...) array\n"
         "# of the element types listed.\n";
}

std::string PluginModel::defaultRealFormat() const {
  // The model's own format; one that is not a plain real format is not used.
  const char* own = pmi().getDefaultRealFormat();
  std::string error;
  return own != nullptr && checkRealFormat(own, error) ? own : "";
}

bool PluginModel::parse(std::size_t index, std::string_view text, bool store, std::string& error) {
  const Variable& v = memory_[index];
  if (v.size <= 0 || v.address == nullptr) {
    error = v.path + " has no type to read a value with";
    return false;
  }
  std::vector<unsigned char> scratch(v.address, v.address + v.size);
  if (!parseValueInto(v, text, scratch.data(), error))
    return false;
  if (store)
    std::memcpy(v.address, scratch.data(), scratch.size());
  return true;
}

std::string PluginModel::format(std::size_t index, const std::string& realFormat) {
  return formatValue(memory_[index], realFormat).value_or("?");
}

Family PluginModel::family(std::size_t index) const {
  const Variable& v = memory_[index];
  const std::string signature = typeSignature(v);
  if (signature == "R" && (v.size == 8 || v.size == 4))
    return Family::real;
  if (signature == "B" && v.size == 1)
    return Family::boolean;
  if ((signature == "I" || signature.compare(0, 2, "E|") == 0) && v.size == 4)
    return Family::integer;
  return Family::none;
}

Transfer PluginModel::read(std::size_t index) {
  const Variable& v = memory_[index];
  Transfer t;
  switch (family(index)) {
    case Family::real:
      if (v.size == 8) {
        std::memcpy(&t.real, v.address, 8);
      } else {
        float f;
        std::memcpy(&f, v.address, 4);
        t.real = f;
      }
      break;
    case Family::boolean:
      t.boolean = *v.address != 0 ? 1 : 0;
      break;
    case Family::integer:
      std::memcpy(&t.integer, v.address, 4);
      break;
    case Family::none:
      break;
  }
  return t;
}

void PluginModel::write(std::size_t index, const Transfer& value) {
  const Variable& v = memory_[index];
  switch (family(index)) {
    case Family::real:
      if (v.size == 8) {
        std::memcpy(v.address, &value.real, 8);
      } else {
        const float f = static_cast<float>(value.real);
        std::memcpy(v.address, &f, 4);
      }
      break;
    case Family::boolean:
      *v.address = value.boolean;
      break;
    case Family::integer:
      std::memcpy(v.address, &value.integer, 4);
      break;
    case Family::none:
      break;
  }
}

void PluginModel::start() {
  pmi().initValues(&record_);
  pmi().init();
}

void PluginModel::step(long long k) {
  const std::int32_t result = pmi().step();
  if (result != 1) {
    throw Failure{"cycle " + std::to_string(k) + " abandoned by the model (code " +
                  std::to_string(-static_cast<std::int64_t>(result)) + ")"};
  }
}

double PluginModel::time(long long k) const {
  return static_cast<double>(k) * static_cast<double>(periodMs_) / 1000.0;
}

void PluginModel::stop() { pmi().stop(); }

std::string PluginModel::saveState() {
  std::vector<char> dump(static_cast<std::size_t>(pmi().getDumpSize()));
  pmi().gatherDumpData(dump.data());
  return encodeState(pmi().getCheckSum(), pmi().getTypesCheckSum(), dump);
}

void PluginModel::loadState(std::istream& in, const std::string& name) {
  const std::size_t size = static_cast<std::size_t>(pmi().getDumpSize());
  std::string error;
  const auto dump = decodeState(in, name, pmi().getCheckSum(), pmi().getTypesCheckSum(), size, error);
  if (!dump)
    throw Failure{error};
  std::vector<char> before(size);
  pmi().gatherDumpData(before.data());
  pmi().restoreDumpData(dump->data());
  checkRestoredValues(before, name);
}

// A boolean or an enumeration must read back as itself: a byte other than 0 or 1, or a number
// that names no value, would be taken for another value by the model.
void PluginModel::checkRestoredValues(const std::vector<char>& before, const std::string& name) {
  for (const Variable& v : memory_) {
    const std::string signature = typeSignature(v);
    const bool boolean = signature == "B";
    if (!boolean && signature.compare(0, 2, "E|") != 0)
      continue;
    bool valid = v.size > 0;
    if (boolean) {
      valid = v.size == 1 && *v.address <= 1;
    } else if (valid) {
      const auto text = formatValue(v, "");
      std::vector<unsigned char> scratch(static_cast<std::size_t>(v.size), 0);
      std::string ignored;
      valid = text && parseValueInto(v, *text, scratch.data(), ignored) &&
              std::memcmp(scratch.data(), v.address, scratch.size()) == 0;
    }
    if (!valid) {
      pmi().restoreDumpData(before.data());
      throw Failure{name + " holds no valid value for " + v.path + " (type " + shortened(signature) + ")"};
    }
  }
}

}  // namespace harrow::sim
