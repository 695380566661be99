// The rules of the FMI layer, each run against every FMU of the tree (the two models and the
// panel, headless), loaded as an outside importer loads it: the archive unpacked, the binary
// opened with dlopen, the variables taken from its description, every call through the exports.
//
// One row per rule: the phase the row brings a fresh instance to, the call, the status it must
// return, a piece of the one message logged when the status is worse than fmi2OK, and the phase
// the instance must be in afterwards, told from outside by calls that only that phase allows.

#include "fmu_files.h"

#include <harrow/fmi/state_format.h>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

// ---- Memory that runs out on demand -------------------------------------------------------------
//
// The importer's replacement of the global allocation functions, which the FMU binaries call as
// well: while a thread has armed it, every allocation in that thread fails, as when the
// process's memory is exhausted.

namespace {
thread_local bool t_allocations_fail = false;
}

// The replacements pair malloc with free, which the compiler cannot see through its own
// operator new and delete.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (t_allocations_fail) {
    throw std::bad_alloc();
  }
  if (void* p = std::malloc(size != 0 ? size : 1)) {
    return p;
  }
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
// The nothrow forms too, so that every plain allocation and its release meet in malloc and free.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return t_allocations_fail ? nullptr : std::malloc(size != 0 ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace harrow::test {
namespace {

constexpr double kStep = 0.033;

struct FmuUnderTest {
  const char* model_identifier;
  const char* archive;
};

const FmuUnderTest kFmus[] = {
    {"Gyrex__Gyrex", GYREX_FMU},
    {"FUSION__probe", FUSION_FMU},
    {"harrowPanel", PANEL_FMU},
};

void PrintTo(const FmuUnderTest& fmu, std::ostream* out) { *out << fmu.model_identifier; }

struct Variable {
  std::string type;  // Real, Integer, Boolean, String (an Enumeration is read as an Integer)
  fmi2ValueReference reference = 0;
};

// An FMU unpacked and loaded once per test program, as an importer keeps its unpacked folder.
struct LoadedFmu {
  std::unique_ptr<UnpackedFmu> unpacked;
  std::unique_ptr<FmuBinary> binary;
  std::string guid;
  Variable input;   // the first input of the description
  Variable output;  // the first output
  std::string problem;
};

const LoadedFmu& loaded(const FmuUnderTest& fmu) {
  static std::map<std::string, LoadedFmu> all;
  LoadedFmu& l = all[fmu.model_identifier];
  if (l.binary != nullptr || !l.problem.empty()) {
    return l;
  }
  l.unpacked = UnpackedFmu::unpack(fmu.archive, l.problem);
  if (l.unpacked == nullptr) {
    return l;
  }
  l.binary = FmuBinary::load(l.unpacked->binary(fmu.model_identifier), l.problem);
  pugi::xml_document document;
  document.load_string(l.unpacked->description().c_str());
  const pugi::xml_node root = document.child("fmiModelDescription");
  l.guid = root.attribute("guid").as_string();
  for (pugi::xml_node v : root.child("ModelVariables").children("ScalarVariable")) {
    const std::string causality = v.attribute("causality").as_string();
    std::string type = v.first_child().name();
    if (type == "Enumeration") {
      type = "Integer";
    }
    Variable& slot = causality == "input" ? l.input : l.output;
    if ((causality == "input" || causality == "output") && slot.type.empty()) {
      slot = {type, v.attribute("valueReference").as_uint()};
    }
  }
  if (l.input.type.empty() || l.output.type.empty()) {
    l.problem = "the description has no input or no output";
  }
  return l;
}

// The importer's logger: every message recorded as a printf-style logger formats it. It
// allocates, so the allocation failure is lifted while it runs.
struct Message {
  fmi2Status status;
  std::string format;
  std::string text;
};

void record(fmi2ComponentEnvironment environment, fmi2String, fmi2Status status, fmi2String,
            fmi2String format, ...) {
  const bool failing = t_allocations_fail;
  t_allocations_fail = false;
  char text[4096] = "";
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  static_cast<std::vector<Message>*>(environment)->push_back({status, format, text});
  t_allocations_fail = failing;
}

bool printable(const std::string& text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) {
      return false;
    }
  }
  return true;
}

// One instance as the rows drive it.
class Instance {
 public:
  explicit Instance(const LoadedFmu& fmu) : fmu_(fmu), fmi_(fmu.binary->api()) {
    callbacks_ = {record, std::calloc, std::free, nullptr, &messages_};
  }
  ~Instance() { free(); }
  Instance(const Instance&) = delete;
  Instance& operator=(const Instance&) = delete;

  const Fmi2Api& fmi() const { return fmi_; }
  fmi2Component c() const { return component_; }
  std::vector<Message>& messages() { return messages_; }
  const LoadedFmu& fmu() const { return fmu_; }
  double time = 0.0;  // the last communication point reached

  fmi2Component instantiate(const char* guid, fmi2Type type = fmi2CoSimulation, const char* name = "rules") {
    component_ = fmi_.fmi2Instantiate(name, type, guid, "", &callbacks_, fmi2False, fmi2False);
    return component_;
  }
  void free() {
    if (component_ != nullptr) {
      fmi_.fmi2FreeInstance(std::exchange(component_, nullptr));
    }
  }

  fmi2Status setup(double stop_time = -1.0) {
    time = 0.0;
    return fmi_.fmi2SetupExperiment(component_, fmi2False, 0.0, 0.0, stop_time >= 0.0 ? fmi2True : fmi2False,
                                    stop_time >= 0.0 ? stop_time : 0.0);
  }
  fmi2Status step(double from, double size) {
    const fmi2Status status = fmi_.fmi2DoStep(component_, from, size, fmi2True);
    if (status == fmi2OK) {
      time = from + size;
    }
    return status;
  }
  fmi2Status get(const Variable& v) {
    fmi2Real real;
    fmi2Integer integer;
    fmi2Boolean boolean;
    fmi2String string;
    if (v.type == "Real") {
      return fmi_.fmi2GetReal(component_, &v.reference, 1, &real);
    }
    if (v.type == "Integer") {
      return fmi_.fmi2GetInteger(component_, &v.reference, 1, &integer);
    }
    if (v.type == "Boolean") {
      return fmi_.fmi2GetBoolean(component_, &v.reference, 1, &boolean);
    }
    return fmi_.fmi2GetString(component_, &v.reference, 1, &string);
  }
  // A value any input of its type takes; `values` null: a null array for one value.
  fmi2Status set(const Variable& v, bool null_values = false) {
    const fmi2Real real = 1.0;
    const fmi2Integer integer = 1;
    const fmi2Boolean boolean = fmi2True;
    const fmi2String string = "";
    if (v.type == "Real") {
      return fmi_.fmi2SetReal(component_, &v.reference, 1, null_values ? nullptr : &real);
    }
    if (v.type == "Integer") {
      return fmi_.fmi2SetInteger(component_, &v.reference, 1, null_values ? nullptr : &integer);
    }
    if (v.type == "Boolean") {
      return fmi_.fmi2SetBoolean(component_, &v.reference, 1, null_values ? nullptr : &boolean);
    }
    return fmi_.fmi2SetString(component_, &v.reference, 1, null_values ? nullptr : &string);
  }

 private:
  const LoadedFmu& fmu_;
  const Fmi2Api& fmi_;
  std::vector<Message> messages_;
  fmi2CallbackFunctions callbacks_{};
  fmi2Component component_ = nullptr;
};

// ---- Phases ---------------------------------------------------------------------------------------

enum class Phase { kNone, kInstantiated, kInitialization, kStepComplete, kTerminated, kError, kFatal };

const char* phase_name(Phase phase) {
  switch (phase) {
    case Phase::kNone:
      return "no instance";
    case Phase::kInstantiated:
      return "instantiated";
    case Phase::kInitialization:
      return "initialization mode";
    case Phase::kStepComplete:
      return "step complete";
    case Phase::kTerminated:
      return "terminated";
    case Phase::kError:
      return "error";
    case Phase::kFatal:
      break;
  }
  return "fatal";
}

// Brings a fresh instance to `phase`: instantiated means the experiment is set up as well, so
// that every call allowed there can be made. kNone: not even instantiated.
bool bring_to(Instance& s, Phase phase) {
  if (phase == Phase::kNone) {
    return true;
  }
  if (s.instantiate(s.fmu().guid.c_str()) == nullptr || s.setup() != fmi2OK) {
    return false;
  }
  const Fmi2Api& f = s.fmi();
  if (phase == Phase::kInstantiated) {
    return true;
  }
  if (f.fmi2EnterInitializationMode(s.c()) != fmi2OK) {
    return false;
  }
  if (phase == Phase::kInitialization) {
    return true;
  }
  if (f.fmi2ExitInitializationMode(s.c()) != fmi2OK) {
    return false;
  }
  switch (phase) {
    case Phase::kTerminated:
      return f.fmi2Terminate(s.c()) == fmi2OK;
    case Phase::kError:
      return s.step(0.0, 0.0) == fmi2Error;  // a step of no time is refused
    default:
      return true;
  }
}

// Whether the instance is in `expected`, told apart by calls that only that phase allows (a
// refused probe moves the instance on to error, so the probes end the row).
std::string phase_check(Instance& s, Phase expected) {
  const Fmi2Api& f = s.fmi();
  fmi2Real reached = 0.0;
  bool right = false;
  switch (expected) {
    case Phase::kNone:
      right = s.c() == nullptr;
      break;
    case Phase::kInstantiated:  // fmi2SetupExperiment only there, then a whole run from the start
      right = s.setup() == fmi2OK && f.fmi2EnterInitializationMode(s.c()) == fmi2OK &&
              f.fmi2ExitInitializationMode(s.c()) == fmi2OK && s.step(0.0, kStep) == fmi2OK;
      break;
    case Phase::kInitialization:
      right = f.fmi2ExitInitializationMode(s.c()) == fmi2OK;
      break;
    case Phase::kStepComplete:
      right = s.step(s.time, kStep) == fmi2OK;
      break;
    case Phase::kTerminated:
      right = f.fmi2GetRealStatus(s.c(), fmi2LastSuccessfulTime, &reached) == fmi2OK &&
              s.step(s.time, kStep) == fmi2Error;
      break;
    case Phase::kError:
      right = s.get(s.fmu().output) == fmi2OK &&
              f.fmi2GetRealStatus(s.c(), fmi2LastSuccessfulTime, &reached) == fmi2Error;
      break;
    case Phase::kFatal:
      right = s.step(s.time, kStep) == fmi2Fatal && f.fmi2Reset(s.c()) == fmi2Fatal;
      break;
  }
  return right ? std::string() : std::string("not in the phase \"") + phase_name(expected) + "\"";
}

// ---- The rules ------------------------------------------------------------------------------------

using Call = std::function<fmi2Status(Instance&)>;

struct Rule {
  std::string name;
  Phase before;
  Call call;
  fmi2Status expected;
  const char* mentions;  // in the message of a status worse than fmi2OK; null: no text asked for
  Phase after;
};

void PrintTo(const Rule& rule, std::ostream* out) { *out << rule.name; }

// The calls of the allowed-calls table, each with the phases that allow it (I instantiated, M
// initialization mode, C step complete, T terminated, E error). Step failed, step in progress and
// step canceled are phases no FMU of the tree reaches: its steps never stop part-way nor run
// asynchronously.
struct TableCall {
  const char* name;
  const char* allowed_in;
  Call call;
};

const TableCall kTableCalls[] = {
    {"fmi2SetupExperiment", "I", [](Instance& s) { return s.setup(); }},
    {"fmi2EnterInitializationMode", "I",
     [](Instance& s) { return s.fmi().fmi2EnterInitializationMode(s.c()); }},
    {"fmi2ExitInitializationMode", "M",
     [](Instance& s) { return s.fmi().fmi2ExitInitializationMode(s.c()); }},
    {"fmi2DoStep", "C", [](Instance& s) { return s.step(s.time, kStep); }},
    {"fmi2Terminate", "C", [](Instance& s) { return s.fmi().fmi2Terminate(s.c()); }},
    {"fmi2Reset", "IMCTE", [](Instance& s) { return s.fmi().fmi2Reset(s.c()); }},
    {"fmi2SetDebugLogging", "IMCTE",
     [](Instance& s) { return s.fmi().fmi2SetDebugLogging(s.c(), fmi2True, 0, nullptr); }},
    {"fmi2Get", "MCTE", [](Instance& s) { return s.get(s.fmu().output); }},
    {"fmi2Set", "IMC", [](Instance& s) { return s.set(s.fmu().input); }},
    {"fmi2GetRealStatus", "CT",
     [](Instance& s) {
       fmi2Real t;
       return s.fmi().fmi2GetRealStatus(s.c(), fmi2LastSuccessfulTime, &t);
     }},
    {"fmi2GetBooleanStatus", "CT",
     [](Instance& s) {
       fmi2Boolean b;
       return s.fmi().fmi2GetBooleanStatus(s.c(), fmi2Terminated, &b);
     }},
};

std::vector<Rule> table_rules() {
  const std::pair<char, Phase> phases[] = {{'I', Phase::kInstantiated},
                                           {'M', Phase::kInitialization},
                                           {'C', Phase::kStepComplete},
                                           {'T', Phase::kTerminated},
                                           {'E', Phase::kError}};
  std::vector<Rule> rules;
  for (const TableCall& t : kTableCalls) {
    for (const auto& [letter, phase] : phases) {
      const bool allowed = std::strchr(t.allowed_in, letter) != nullptr;
      std::string name =
          std::string(t.name) + (allowed ? "_allowed_in_" : "_refused_in_") + phase_name(phase);
      for (char& c : name) {
        c = c == ' ' ? '_' : c;
      }
      // An allowed call is checked by its status only: where it leads is a row of its own.
      rules.push_back({name, phase, t.call, allowed ? fmi2OK : fmi2Error, allowed ? nullptr : t.name,
                       allowed ? Phase::kNone : Phase::kError});
    }
  }
  return rules;
}

// Steps with currentCommunicationPoint computed as start + n * h, as an importer that
// multiplies does, never exactly where the FMU added the steps up.
fmi2Status ten_steps_by_multiplication(Instance& s) {
  for (int n = 0; n < 10; ++n) {
    if (const fmi2Status status = s.step(n * kStep, kStep); status != fmi2OK) {
      return status;
    }
  }
  return fmi2OK;
}

fmi2Status in_memory_exhaustion(Instance& s, const Call& call) {
  t_allocations_fail = true;
  const fmi2Status status = call(s);
  t_allocations_fail = false;
  return status;
}

fmi2Status saved_state(Instance& s) {
  fmi2FMUstate state = nullptr;
  return s.fmi().fmi2GetFMUstate(s.c(), &state);
}

constexpr const char* kOtherGuid = "{00000000-0000-0000-0000-000000000000}";
// A guid and a log category with bytes no message may show as they are.
constexpr const char* kRawBytes = "{\x01\xff\x1b[31m}";

std::vector<Rule> other_rules() {
  return {
      // Order of the calls.
      {"enter_initialization_without_setup_experiment", Phase::kNone,
       [](Instance& s) {
         s.instantiate(s.fmu().guid.c_str());
         return s.fmi().fmi2EnterInitializationMode(s.c());
       },
       fmi2Error, "fmi2SetupExperiment", Phase::kError},
      {"get_string_while_instantiated", Phase::kInstantiated,
       [](Instance& s) {
         const fmi2ValueReference vr = 0;
         fmi2String value = nullptr;
         return s.fmi().fmi2GetString(s.c(), &vr, 1, &value);
       },
       fmi2Error, "fmi2GetString", Phase::kError},
      {"reset_goes_back_to_instantiated", Phase::kStepComplete,
       [](Instance& s) { return s.fmi().fmi2Reset(s.c()); }, fmi2OK, nullptr, Phase::kInstantiated},
      {"reset_from_error_goes_back_to_instantiated", Phase::kError,
       [](Instance& s) { return s.fmi().fmi2Reset(s.c()); }, fmi2OK, nullptr, Phase::kInstantiated},
      {"exit_initialization_goes_to_step_complete", Phase::kInitialization,
       [](Instance& s) { return s.fmi().fmi2ExitInitializationMode(s.c()); }, fmi2OK, nullptr,
       Phase::kStepComplete},
      {"terminate_goes_to_terminated", Phase::kStepComplete,
       [](Instance& s) { return s.fmi().fmi2Terminate(s.c()); }, fmi2OK, nullptr, Phase::kTerminated},
      // Arguments.
      {"null_value_references_for_one_value", Phase::kStepComplete,
       [](Instance& s) {
         fmi2Real x[1];
         return s.fmi().fmi2GetReal(s.c(), nullptr, 1, x);
       },
       fmi2Error, "null", Phase::kError},
      {"null_values_for_one_value", Phase::kStepComplete,
       [](Instance& s) { return s.set(s.fmu().input, true); }, fmi2Error, "null", Phase::kError},
      {"no_arrays_for_no_values", Phase::kStepComplete,
       [](Instance& s) { return s.fmi().fmi2GetReal(s.c(), nullptr, 0, nullptr); }, fmi2OK, nullptr,
       Phase::kStepComplete},
      {"unknown_value_reference", Phase::kStepComplete,
       [](Instance& s) {
         const fmi2ValueReference vr = 123456;
         fmi2Real x;
         return s.fmi().fmi2GetReal(s.c(), &vr, 1, &x);
       },
       fmi2Error, "123456", Phase::kError},
      {"an_output_set", Phase::kStepComplete, [](Instance& s) { return s.set(s.fmu().output); }, fmi2Error,
       "output", Phase::kError},
      {"unknown_log_category_shown_printable", Phase::kStepComplete,
       [](Instance& s) {
         const fmi2String categories[] = {kRawBytes};
         return s.fmi().fmi2SetDebugLogging(s.c(), fmi2True, 1, categories);
       },
       fmi2Error, "\\x01\\xff\\x1b", Phase::kError},
      // fmi2Instantiate.
      {"wrong_guid", Phase::kNone, [](Instance& s) { return s.instantiate(kOtherGuid) ? fmi2OK : fmi2Error; },
       fmi2Error, kOtherGuid, Phase::kNone},
      {"wrong_guid_shown_printable", Phase::kNone,
       [](Instance& s) { return s.instantiate(kRawBytes) ? fmi2OK : fmi2Error; }, fmi2Error,
       "\\x01\\xff\\x1b", Phase::kNone},
      {"wrong_fmu_type", Phase::kNone,
       [](Instance& s) {
         return s.instantiate(s.fmu().guid.c_str(), fmi2ModelExchange) ? fmi2OK : fmi2Error;
       },
       fmi2Error, "Co-Simulation", Phase::kNone},
      {"blank_instance_name", Phase::kNone,
       [](Instance& s) {
         return s.instantiate(s.fmu().guid.c_str(), fmi2CoSimulation, " ") ? fmi2OK : fmi2Error;
       },
       fmi2Error, "name", Phase::kNone},
      // Steps. The stop time's tolerance is 1e-9 of the larger of the time and 1 s.
      {"step_past_the_stop_time_beyond_the_tolerance", Phase::kNone,
       [](Instance& s) {
         s.instantiate(s.fmu().guid.c_str());
         s.setup(0.05);
         s.fmi().fmi2EnterInitializationMode(s.c());
         s.fmi().fmi2ExitInitializationMode(s.c());
         return s.step(0.0, 0.05 + 3e-9);
       },
       fmi2Error, "stopTime", Phase::kError},
      {"step_to_the_stop_time_within_the_tolerance", Phase::kNone,
       [](Instance& s) {
         s.instantiate(s.fmu().guid.c_str());
         s.setup(0.05);
         s.fmi().fmi2EnterInitializationMode(s.c());
         s.fmi().fmi2ExitInitializationMode(s.c());
         return s.step(0.0, 0.05 + 5e-10);
       },
       fmi2OK, nullptr, Phase::kNone},
      {"step_of_no_time", Phase::kStepComplete, [](Instance& s) { return s.step(0.0, 0.0); }, fmi2Error,
       "above 0", Phase::kError},
      {"step_back_in_time", Phase::kStepComplete, [](Instance& s) { return s.step(0.0, -kStep); }, fmi2Error,
       "above 0", Phase::kError},
      {"step_not_from_the_last_point_leaving_a_gap", Phase::kStepComplete,
       [](Instance& s) {
         s.step(0.0, kStep);
         return s.step(2 * kStep, kStep);
       },
       fmi2Error, "last communication point", Phase::kError},
      {"step_not_from_the_last_point_repeating_one", Phase::kStepComplete,
       [](Instance& s) {
         s.step(0.0, kStep);
         return s.step(0.0, kStep);
       },
       fmi2Error, "last communication point", Phase::kError},
      {"steps_from_points_that_differ_by_rounding", Phase::kStepComplete, ten_steps_by_multiplication, fmi2OK,
       nullptr, Phase::kStepComplete},
      // Fatal: memory runs out inside a call.
      {"memory_exhausted_in_a_call_is_fatal", Phase::kStepComplete,
       [](Instance& s) { return in_memory_exhaustion(s, saved_state); }, fmi2Fatal, "out of memory",
       Phase::kFatal},
      {"a_fatal_instance_refuses_every_call", Phase::kStepComplete,
       [](Instance& s) {
         in_memory_exhaustion(s, saved_state);
         s.messages().clear();
         fmi2Real x;
         const fmi2Status worst = s.fmi().fmi2GetReal(s.c(), &s.fmu().output.reference, 0, &x);
         return s.fmi().fmi2SetDebugLogging(s.c(), fmi2True, 0, nullptr) == fmi2Fatal ? worst : fmi2OK;
       },
       fmi2Fatal, "fmi2Fatal", Phase::kFatal},
      {"a_fatal_instance_is_freed_and_a_new_one_runs", Phase::kStepComplete,
       [](Instance& s) {
         in_memory_exhaustion(s, saved_state);
         s.free();
         s.messages().clear();
         return bring_to(s, Phase::kStepComplete) ? fmi2OK : fmi2Error;
       },
       fmi2OK, nullptr, Phase::kStepComplete},
  };
}

std::vector<Rule> all_rules() {
  std::vector<Rule> rules = table_rules();
  const std::vector<Rule> others = other_rules();
  rules.insert(rules.end(), others.begin(), others.end());
  return rules;
}

class FmiRules : public ::testing::TestWithParam<std::tuple<FmuUnderTest, Rule>> {};

// The call's status; for anything worse than fmi2OK, one message of that status logged first,
// its text passed as the argument of "%s", printable, naming what the row names; then the phase.
TEST_P(FmiRules, HoldForEveryFmu) {
  const auto& [fmu, rule] = GetParam();
  const LoadedFmu& loaded_fmu = loaded(fmu);
  ASSERT_NE(loaded_fmu.binary, nullptr) << loaded_fmu.problem;
  Instance s(loaded_fmu);
  ASSERT_TRUE(bring_to(s, rule.before)) << "cannot reach the phase \"" << phase_name(rule.before) << "\"";
  s.messages().clear();
  const fmi2Status status = rule.call(s);
  std::string log;
  for (const Message& m : s.messages()) {
    log += "[" + std::to_string(m.status) + "] " + m.text + "\n";
  }
  EXPECT_EQ(status, rule.expected) << log;
  if (rule.expected != fmi2OK) {
    ASSERT_FALSE(s.messages().empty()) << "no message before returning " << status;
    const Message& m = s.messages().back();
    EXPECT_EQ(m.status, rule.expected) << log;
    EXPECT_EQ(m.format, "%s");
    EXPECT_TRUE(printable(m.text)) << m.text;
    if (rule.mentions != nullptr) {
      EXPECT_NE(m.text.find(rule.mentions), std::string::npos) << m.text;
    }
  } else {
    EXPECT_TRUE(s.messages().empty()) << log;
  }
  if (rule.after != Phase::kNone || s.c() == nullptr) {
    EXPECT_EQ(phase_check(s, rule.after), "") << log;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFmu, FmiRules,
                         ::testing::Combine(::testing::ValuesIn(kFmus), ::testing::ValuesIn(all_rules())),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).model_identifier) + "_" +
                                  std::get<1>(info.param).name;
                         });

// ---- Saved states of other kinds ---------------------------------------------------------------

template <class T>
void append(std::vector<char>& bytes, T value) {
  const char* p = reinterpret_cast<const char*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

// Bytes no message may show as they are.
const std::vector<char> kRawTail = {'\0', '\x01', '\xff', '\x1b', '[', '3', '1', 'm', '\n', '%', 'n'};

std::vector<char> marked(const char (&magic)[8]) {
  std::vector<char> bytes(magic, magic + 8);
  append<std::uint32_t>(bytes, 1);
  bytes.insert(bytes.end(), kRawTail.begin(), kRawTail.end());
  return bytes;
}

// harrowSim's earlier layout: the FMU's own marker, version 1, the time, the state's size, its
// CRC-32, the guid's length, the guid and the state, the sizes adding up to the file's.
std::vector<char> earlier_simulator_file(std::size_t state_size_shift) {
  const std::string guid = "{5f0c2a6e-9b1d-4c3e-8a7f-2d4b6c8e0a13}";
  std::vector<char> bytes(fmi::state_format::kMagic, fmi::state_format::kMagic + 8);
  append<std::uint32_t>(bytes, 1);
  append<double>(bytes, 1.5);
  append<std::uint64_t>(bytes, kRawTail.size() + state_size_shift);
  append<std::uint32_t>(bytes, 0x12345678);
  append<std::uint32_t>(bytes, static_cast<std::uint32_t>(guid.size()));
  bytes.insert(bytes.end(), guid.begin(), guid.end());
  bytes.insert(bytes.end(), kRawTail.begin(), kRawTail.end());
  return bytes;
}

struct OtherKind {
  const char* name;
  std::vector<char> bytes;
  const char* names;  // the kind as the message must name it; null: not a kind of harrowSim's
};

void PrintTo(const OtherKind& kind, std::ostream* out) { *out << kind.name; }

const OtherKind kOtherKinds[] = {
    {"harrowsim_fmu_state", marked(fmi::state_format::kSimulatorFmuStateMagic),
     "a state file saved by harrowSim (--save-state) from an FMU (\"HRWSIMFS\")"},
    {"earlier_harrowsim_fmu_state", earlier_simulator_file(0),
     "a state file saved by an earlier harrowSim (--save-state) from an FMU"},
    {"harrowsim_plugin_state", marked(fmi::state_format::kPluginStateMagic),
     "a harrowSim state file of a model plug-in (\"HRWSTATE\""},
    // The FMU's own marker whose sizes do not add up as harrowSim's do: read as the FMU's own.
    {"own_marker_not_in_harrowsim_layout", earlier_simulator_file(1), nullptr},
};

class FmiStateKinds : public ::testing::TestWithParam<std::tuple<FmuUnderTest, OtherKind>> {};

TEST_P(FmiStateKinds, AreRefusedByTheirKindInPrintableText) {
  const auto& [fmu, kind] = GetParam();
  const LoadedFmu& loaded_fmu = loaded(fmu);
  ASSERT_NE(loaded_fmu.binary, nullptr) << loaded_fmu.problem;
  Instance s(loaded_fmu);
  ASSERT_TRUE(bring_to(s, Phase::kStepComplete));
  s.messages().clear();
  fmi2FMUstate state = nullptr;
  EXPECT_EQ(s.fmi().fmi2DeSerializeFMUstate(s.c(), kind.bytes.data(), kind.bytes.size(), &state), fmi2Error);
  EXPECT_EQ(state, nullptr);
  ASSERT_EQ(s.messages().size(), 1u);
  const Message& m = s.messages()[0];
  EXPECT_EQ(m.status, fmi2Error);
  EXPECT_TRUE(printable(m.text)) << m.text;
  if (kind.names != nullptr) {
    EXPECT_NE(m.text.find(kind.names), std::string::npos) << m.text;
    EXPECT_NE(m.text.find("not a state serialized by this FMU"), std::string::npos) << m.text;
  } else {
    EXPECT_EQ(m.text.find("harrowSim"), std::string::npos) << m.text;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryFmu, FmiStateKinds,
                         ::testing::Combine(::testing::ValuesIn(kFmus), ::testing::ValuesIn(kOtherKinds)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).model_identifier) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace harrow::test
