/*
 * Runs an FMI 2.0 co-simulation FMU as the simulator's model. The constructor unpacks the archive,
 * reads modelDescription.xml, loads the linux64 binary, lists the variables and instantiates, in
 * that order, because each step needs the one before. start, ready, step and stop then drive the
 * instance through setup, initialization, fmi2DoStep and fmi2Terminate. parse, format, read and
 * write reach single variables by their value reference. check turns any status but OK or Warning
 * into a Failure and records failed_ and fatal_, which stop and the destructor consult.
 */
#include "fmu_model.h"

#include "state_file.h"
#include "value_text.h"

#include <charconv>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace harrow::sim {

namespace fs = std::filesystem;

namespace {

// Far larger than any description.
constexpr std::uintmax_t kLargestDescription = 64u << 20;

extern "C" void log_from_fmu(fmi2ComponentEnvironment environment, fmi2String, fmi2Status status,
                             fmi2String category, fmi2String message, ...) {
  // environment is the this pointer passed in callbacks_; a message without it has nowhere to go.
  if (environment == nullptr || message == nullptr)
    return;
  char text[2048];
  va_list arguments;
  va_start(arguments, message);
  // Longer messages are cut at 2047 characters.
  std::vsnprintf(text, sizeof text, message, arguments);
  va_end(arguments);
  static_cast<FmuModel*>(environment)->log(status, category, text);
}

const char* status_name(fmi2Status status) {
  switch (status) {
    case fmi2OK:
      return "fmi2OK";
    case fmi2Warning:
      return "fmi2Warning";
    case fmi2Discard:
      return "fmi2Discard";
    case fmi2Error:
      return "fmi2Error";
    case fmi2Fatal:
      return "fmi2Fatal";
    case fmi2Pending:
      return "fmi2Pending";
  }
  // Reached only for a status value outside the enumeration.
  return "an unknown status";
}

// A file: URI of `path`, every byte but the unreserved ones and "/" percent-encoded.
std::string file_uri(const fs::path& path) {
  static const char* const hex = "0123456789ABCDEF";
  std::string uri = "file://";
  for (const unsigned char c : path.string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
    if (plain) {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += hex[c >> 4];
      uri += hex[c & 15];
    }
  }
  return uri;
}

std::string type_signature(const fmi::ScalarVariable& v) {
  switch (v.type) {
    case fmi::BaseType::kReal:
      return "R";
    case fmi::BaseType::kInteger:
      return "I";
    case fmi::BaseType::kBoolean:
      return "B";
    case fmi::BaseType::kString:
      return "S";
    case fmi::BaseType::kEnumeration:
      break;
  }
  // The signature carries the item names, for example E|Off|On, which type_name uses to tell an
  // enumeration from I.
  std::string signature = "E";
  for (const fmi::EnumerationItem& item : v.items)
    signature += "|" + item.name;
  return signature;
}

Role role_of(const fmi::ScalarVariable& v) {
  switch (v.causality) {
    case fmi::Causality::kInput:
      return Role::kInput;
    case fmi::Causality::kParameter:
      return Role::kParameter;
    case fmi::Causality::kOutput:
      return Role::kOutput;
    case fmi::Causality::kLocal:
      return Role::kLocal;
    default:
      return Role::kOther;
  }
}

}  // namespace

FmuModel::FmuModel(const std::string& path, std::optional<double> step, std::ostream& err, bool visible)
    : visible_(visible), err_(err) {
  unpack_archive(path, folder_.path());
  read_description(path);
  // --step overrides the description's step size. With neither, step_ stays empty and step()
  // refuses to run.
  step_ = step ? step : description_.step_size;
  start_time_ = description_.start_time;
  load_binary(path);
  // One ModelVariable per described variable, in description order; the last flag is true only for
  // outputs.
  for (const fmi::ScalarVariable& v : description_.variables) {
    variables_.push_back(ModelVariable{v.name, fmi::causality_name(v.causality), type_signature(v),
                                       role_of(v), false, v.causality == fmi::Causality::kOutput});
  }
  // Instantiation comes last because it needs the loaded library and the description's identifier
  // and guid.
  instantiate();
}

FmuModel::~FmuModel() {
  // After fmi2Fatal the instance is not freed, since FMI 2.0 allows no further calls on it.
  if (instance_ != nullptr && !fatal_)
    library_->api().fmi2FreeInstance(instance_);
}

void FmuModel::read_description(const std::string& path) {
  const fs::path file = folder_.path() / "modelDescription.xml";
  std::error_code ec;
  if (!fs::is_regular_file(file, ec))
    throw Failure{path + " has no modelDescription.xml at its root, which every FMU has"};
  // Checked before reading, so an oversized file is never loaded whole.
  if (fs::file_size(file, ec) > kLargestDescription)
    throw Failure{path + ": modelDescription.xml is larger than any description"};
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  std::string error;
  auto description = fmi::read_model_description(text.str(), error);
  if (!description)
    throw Failure{path + ": " + error};
  description_ = std::move(*description);
}

void FmuModel::load_binary(const std::string& path) {
  const std::string relative = "binaries/linux64/" + description_.model_identifier + ".so";
  const fs::path binary = folder_.path() / relative;
  std::error_code ec;
  if (!fs::is_regular_file(binary, ec)) {
    std::string present;
    // Lists what is there to explain the mismatch. If the folder cannot be listed, the list stays
    // empty.
    for (const auto& entry : fs::directory_iterator(folder_.path() / "binaries/linux64", ec))
      present += (present.empty() ? "" : ", ") + entry.path().filename().string();
    throw Failure{path + " has no " + relative + " (the binary its modelIdentifier \"" +
                  description_.model_identifier + "\" names; binaries/linux64 holds " +
                  (present.empty() ? "nothing" : present) + ")"};
  }
  std::string error;
  library_ = FmuLibrary::open(binary.string(), error);
  if (!library_)
    throw Failure{path + ": " + error};
}

void FmuModel::instantiate() {
  // The fields in order are logger, allocate, free, stepFinished (none) and the environment, which
  // is this so that log_from_fmu finds the object.
  callbacks_ = fmi2CallbackFunctions{log_from_fmu, std::calloc, std::free, nullptr, this};
  const std::string resources = file_uri(folder_.path() / "resources");
  instance_ = library_->api().fmi2Instantiate(description_.model_identifier.c_str(), fmi2CoSimulation,
                                              description_.guid.c_str(), resources.c_str(), &callbacks_,
                                              visible_ ? fmi2True : fmi2False, fmi2False);
  if (instance_ == nullptr) {
    // Any message the FMU logged while refusing is added to the error.
    throw Failure{"the FMU refused to make an instance (fmi2Instantiate returned none)" +
                  (last_message_.empty() ? "" : ": " + last_message_)};
  }
}

void FmuModel::log(fmi2Status status, const char* category, const std::string& message) {
  // OK and Pending messages are dropped; only warnings and errors are shown and kept for check to
  // quote.
  if (status == fmi2OK || status == fmi2Pending)
    return;
  last_message_ = message;
  err_ << "harrowSim: the FMU says (" << status_name(status);
  if (category != nullptr && *category != '\0')
    err_ << ", " << category;
  err_ << "): " << message << '\n';
}

void FmuModel::check(fmi2Status status, const std::string& call) {
  if (status == fmi2OK || status == fmi2Warning)
    return;
  // fatal_ stays set once set, so a later ordinary error cannot clear it.
  fatal_ = fatal_ || status == fmi2Fatal;
  failed_ = true;
  throw Failure{call + " returned " + status_name(status) +
                (last_message_.empty() ? "" : ": " + last_message_)};
}

std::string FmuModel::list_legend() const {
  return "# Every variable of the FMU " + description_.model_name +
         ", one a line: its name (as --set, --print and\n"
         "# --inputs take it), its causality and its type. Inputs are set before and between\n"
         "# steps, parameters only with --set; outputs and locals are computed by every step.\n"
         "# Types: R real, I 32-bit integer, B boolean (true or false, 1 or 0), S string,\n"
         "# E|NAME|... enumeration with the name of each of its values.\n";
}

// Returns false, with the reason in error, for text that is not of the variable's type. A failing
// FMU call throws through check instead.
bool FmuModel::parse(std::size_t index, std::string_view text, bool store, std::string& error) {
  const fmi::ScalarVariable& v = described(index);
  const fmi2ValueReference vr = v.value_reference;
  const fmi2Component c = instance_;
  const Fmi2Api& fmi = library_->api();
  const std::string call = "setting " + v.name;
  switch (v.type) {
    case fmi::BaseType::kReal:
      if (const auto value = parse_real(text)) {
        if (store)
          check(fmi.fmi2SetReal(c, &vr, 1, &*value), call);
        return true;
      }
      break;
    case fmi::BaseType::kInteger:
      if (const auto value = parse_integer(text)) {
        if (store)
          check(fmi.fmi2SetInteger(c, &vr, 1, &*value), call);
        return true;
      }
      break;
    case fmi::BaseType::kBoolean:
      if (const auto value = parse_boolean(text)) {
        const fmi2Boolean b = *value ? fmi2True : fmi2False;
        if (store)
          check(fmi.fmi2SetBoolean(c, &vr, 1, &b), call);
        return true;
      }
      break;
    case fmi::BaseType::kString: {
      if (store) {
        // fmi2String needs a NUL-terminated string, which a string_view does not guarantee.
        const std::string copy(text);
        const fmi2String value = copy.c_str();
        check(fmi.fmi2SetString(c, &vr, 1, &value), call);
      }
      return true;
    }
    case fmi::BaseType::kEnumeration:
      for (const fmi::EnumerationItem& item : v.items) {
        // An enumeration takes only an item name, compared after trimming. For example, " On "
        // matches On, but the item's number does not.
        if (trimmed(text) == item.name) {
          if (store)
            check(fmi.fmi2SetInteger(c, &vr, 1, &item.value), call);
          return true;
        }
      }
      break;
  }
  error = "\"" + shortened(trimmed(text)) + "\" is not a value of " + v.name + " (type " +
          shortened(type_signature(v)) + (v.type == fmi::BaseType::kBoolean ? ": true, false, 1 or 0" : "") +
          ")";
  return false;
}

std::string FmuModel::format(std::size_t index, const std::string& real_format) {
  const fmi::ScalarVariable& v = described(index);
  const fmi2ValueReference vr = v.value_reference;
  const fmi2Component c = instance_;
  const Fmi2Api& fmi = library_->api();
  const std::string call = "reading " + v.name;
  switch (v.type) {
    case fmi::BaseType::kReal: {
      fmi2Real value = 0.0;
      check(fmi.fmi2GetReal(c, &vr, 1, &value), call);
      char buffer[512];
      // An empty format gives the shortest text that reads back to the same double.
      if (real_format.empty()) {
        const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, r.ptr);
      }
      // snprintf cuts the result at 511 characters.
      std::snprintf(buffer, sizeof buffer, real_format.c_str(), value);
      return buffer;
    }
    case fmi::BaseType::kInteger: {
      fmi2Integer value = 0;
      check(fmi.fmi2GetInteger(c, &vr, 1, &value), call);
      return std::to_string(value);
    }
    case fmi::BaseType::kBoolean: {
      fmi2Boolean value = 0;
      check(fmi.fmi2GetBoolean(c, &vr, 1, &value), call);
      return value != 0 ? "true" : "false";
    }
    case fmi::BaseType::kString: {
      fmi2String value = nullptr;
      check(fmi.fmi2GetString(c, &vr, 1, &value), call);
      return value != nullptr ? value : "";
    }
    case fmi::BaseType::kEnumeration: {
      fmi2Integer value = 0;
      check(fmi.fmi2GetInteger(c, &vr, 1, &value), call);
      for (const fmi::EnumerationItem& item : v.items) {
        if (item.value == value)
          return item.name;
      }
      return std::to_string(value);  // no item of that value: the number, so that it shows
    }
  }
  return "?";
}

// Strings have no family, so they can be neither connected nor transferred.
Family FmuModel::family(std::size_t index) const {
  switch (described(index).type) {
    case fmi::BaseType::kReal:
      return Family::kReal;
    case fmi::BaseType::kBoolean:
      return Family::kBoolean;
    case fmi::BaseType::kInteger:
    case fmi::BaseType::kEnumeration:
      return Family::kInteger;
    case fmi::BaseType::kString:
      break;
  }
  return Family::kNone;
}

Transfer FmuModel::read(std::size_t index) {
  const fmi::ScalarVariable& v = described(index);
  const fmi2ValueReference vr = v.value_reference;
  const Fmi2Api& fmi = library_->api();
  Transfer t;
  // The Transfer member is chosen by family, so an enumeration travels as its integer value.
  switch (family(index)) {
    case Family::kReal:
      check(fmi.fmi2GetReal(instance_, &vr, 1, &t.real), "reading " + v.name);
      break;
    case Family::kBoolean: {
      fmi2Boolean value = 0;
      check(fmi.fmi2GetBoolean(instance_, &vr, 1, &value), "reading " + v.name);
      // Normalized to 0 or 1, whatever nonzero value the FMU returns.
      t.boolean = value != 0 ? 1 : 0;
      break;
    }
    case Family::kInteger:
      check(fmi.fmi2GetInteger(instance_, &vr, 1, &t.integer), "reading " + v.name);
      break;
    case Family::kNone:
      break;
  }
  return t;
}

void FmuModel::write(std::size_t index, const Transfer& value) {
  const fmi::ScalarVariable& v = described(index);
  const fmi2ValueReference vr = v.value_reference;
  const Fmi2Api& fmi = library_->api();
  // A kNone variable leaves the FMU untouched.
  switch (family(index)) {
    case Family::kReal:
      check(fmi.fmi2SetReal(instance_, &vr, 1, &value.real), "setting " + v.name);
      break;
    case Family::kBoolean: {
      const fmi2Boolean b = value.boolean != 0 ? fmi2True : fmi2False;
      check(fmi.fmi2SetBoolean(instance_, &vr, 1, &b), "setting " + v.name);
      break;
    }
    case Family::kInteger:
      check(fmi.fmi2SetInteger(instance_, &vr, 1, &value.integer), "setting " + v.name);
      break;
    case Family::kNone:
      break;
  }
}

void FmuModel::start() {
  const Fmi2Api& fmi = library_->api();
  // No tolerance and no stop time are given, only start_time_, which load_state may have moved.
  check(fmi.fmi2SetupExperiment(instance_, fmi2False, 0.0, start_time_, fmi2False, 0.0),
        "fmi2SetupExperiment");
  check(fmi.fmi2EnterInitializationMode(instance_), "fmi2EnterInitializationMode");
}

void FmuModel::ready() {
  check(library_->api().fmi2ExitInitializationMode(instance_), "fmi2ExitInitializationMode");
}

void FmuModel::step(long long k) {
  // Step k runs from time(k-1) to time(k). With start 0 and step 0.01, step 1 covers 0 to 0.01.
  const double from = time(k - 1);
  std::ostringstream call;
  if (!step_)
    throw Failure{"the FMU has no communication step: give --step SECONDS"};
  call << "step " << k << " (fmi2DoStep from time " << from << " by " << *step_ << " s)";
  const fmi2Status status = library_->api().fmi2DoStep(instance_, from, *step_, fmi2True);
  // An FMU that asks to stop (as an importer learns after a discarded step) ends the run cleanly.
  fmi2Boolean terminated = fmi2False;
  // The terminated flag is asked for only after fmi2Discard; any other outcome goes to check.
  if (status == fmi2Discard &&
      library_->api().fmi2GetBooleanStatus(instance_, fmi2Terminated, &terminated) == fmi2OK &&
      terminated != fmi2False) {
    finished_ = true;
    return;
  }
  check(status, call.str());
  // save_state stamps the saved state with the time of steps_done_.
  steps_done_ = k;
}

double FmuModel::time(long long k) const {
  return start_time_ + static_cast<double>(k) * step_.value_or(0.0);
}

void FmuModel::stop() {
  // After a failed call fmi2Terminate is skipped.
  if (!failed_)
    check(library_->api().fmi2Terminate(instance_), "fmi2Terminate");
}

// An empty string means the state can be saved.
std::string FmuModel::why_state_cannot_be_saved() const {
  if (description_.can_get_and_set_fmu_state && description_.can_serialize_fmu_state)
    return {};
  return "the FMU cannot save its state (its description does not give canGetAndSetFMUstate and "
         "canSerializeFMUstate as true)";
}

std::string FmuModel::save_state() {
  const Fmi2Api& fmi = library_->api();
  fmi2FMUstate state = nullptr;
  check(fmi.fmi2GetFMUstate(instance_, &state), "fmi2GetFMUstate");
  std::size_t size = 0;
  std::vector<char> bytes;
  // The FMU state is freed both on success and on any failure after it was taken.
  const auto release = [&] { fmi.fmi2FreeFMUstate(instance_, &state); };
  try {
    check(fmi.fmi2SerializedFMUstateSize(instance_, state, &size), "fmi2SerializedFMUstateSize");
    bytes.resize(size);
    check(fmi.fmi2SerializeFMUstate(instance_, state, bytes.data(), size), "fmi2SerializeFMUstate");
  } catch (...) {
    release();
    throw;
  }
  release();
  return encode_fmu_state(description_.guid, time(steps_done_), bytes);
}

void FmuModel::load_state(std::istream& in, const std::string& name) {
  // Loading needs the same two capabilities as saving.
  if (const std::string why = why_state_cannot_be_saved(); !why.empty())
    throw Failure{"--load-state: " + why};
  std::string error;
  // decode_fmu_state compares the saved guid with this FMU's guid.
  const auto saved = decode_fmu_state(in, name, description_.guid, error);
  if (!saved)
    throw Failure{error};
  const Fmi2Api& fmi = library_->api();
  fmi2FMUstate state = nullptr;
  check(fmi.fmi2DeSerializeFMUstate(instance_, saved->bytes.data(), saved->bytes.size(), &state),
        "fmi2DeSerializeFMUstate of " + name);
  const fmi2Status restored = fmi.fmi2SetFMUstate(instance_, state);
  // Freed before the restore status is checked, so it is freed either way.
  fmi.fmi2FreeFMUstate(instance_, &state);
  check(restored, "fmi2SetFMUstate of " + name);
  // Moving start_time_ makes time(k) continue from the saved time. Saved at 5 s with a step of
  // 0.1, time(1) is 5.1.
  start_time_ = saved->time;
}

}  // namespace harrow::sim
