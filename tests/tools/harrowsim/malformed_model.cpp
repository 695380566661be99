// A third-party model plug-in with malformed mapping tables, to check that harrowSim refuses
// them instead of hanging or crashing. MALFORMED_TABLES chooses the fault:
//   cycle    a scope whose instance entry leads back to an enclosing scope
//   fanout   forty scopes, each with two instances of the next: 2^40 paths
//   noname   an input entry with a null name
//   nullentries  a scope with entries counted but no entry array

#include <harrow/pmi/abi.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int kFanoutDepth = 40;

unsigned char storage[64];

PmiEntry input(const char* name) {
  PmiEntry e{};
  e.kind = PMI_INPUT;
  e.name = name;
  e.size = 8;
  e.location.address = storage;
  e.flag = 1;
  return e;
}

PmiEntry instance(const char* name, const PmiScope* scope) {
  PmiEntry e{};
  e.kind = PMI_INSTANCE;
  e.name = name;
  e.size = 8;
  e.subScope = scope;
  e.flag = 1;
  return e;
}

// cycle: root -> A -> B -> A ...
PmiScope cycle_a;
PmiScope cycle_b;
PmiEntry cycle_a_entries[2];
PmiEntry cycle_b_entries[1];

// fanout: level i has two instances of level i + 1; the last level holds one input.
PmiScope fanout[kFanoutDepth + 1];
PmiEntry fanout_entries[kFanoutDepth][2];
PmiEntry fanout_leaf[1];

PmiEntry noname_entries[2];
PmiScope noname;
PmiScope null_entries;

PmiEntry root_entry;
PmiScope top;

const PmiScope* build() {
  const char* which = std::getenv("MALFORMED_TABLES");
  const PmiScope* root = &noname;
  if (which != nullptr && std::strcmp(which, "cycle") == 0) {
    cycle_a_entries[0] = input("a");
    cycle_a_entries[1] = instance("Pkg::B 1", &cycle_b);
    cycle_a = PmiScope{"Pkg::A/ A", cycle_a_entries, 2};
    cycle_b_entries[0] = instance("Pkg::A 1", &cycle_a);
    cycle_b = PmiScope{"Pkg::B/ B", cycle_b_entries, 1};
    root = &cycle_a;
  } else if (which != nullptr && std::strcmp(which, "fanout") == 0) {
    for (int i = 0; i < kFanoutDepth; ++i) {
      fanout_entries[i][0] = instance("Pkg::L 1", &fanout[i + 1]);
      fanout_entries[i][1] = instance("Pkg::L 2", &fanout[i + 1]);
      fanout[i] = PmiScope{"Pkg::L/ L", fanout_entries[i], 2};
    }
    fanout_leaf[0] = input("x");
    fanout[kFanoutDepth] = PmiScope{"Pkg::L/ L", fanout_leaf, 1};
    root = &fanout[0];
  } else if (which != nullptr && std::strcmp(which, "nullentries") == 0) {
    null_entries = PmiScope{"Pkg::N/ N", nullptr, 3};
    root = &null_entries;
  } else {
    noname_entries[0] = input("a");
    noname_entries[1] = input(nullptr);
    noname = PmiScope{"Pkg::Root/ Root", noname_entries, 2};
  }
  root_entry = PmiEntry{};
  root_entry.kind = PMI_ROOT_OPERATOR;
  root_entry.name = "Pkg::Root";
  root_entry.subScope = root;
  root_entry.flag = 1;
  top = PmiScope{"", &root_entry, 1};
  return &top;
}

std::int32_t one() { return 1; }

}  // namespace

// NOLINTBEGIN(readability-identifier-naming): the simulator interface's exports
FAKE_EXPORT void PmiInitValues(PmiSimulator*) {}
FAKE_EXPORT void PmiSetUpdateCallback(PmiUpdateCallback) {}
FAKE_EXPORT void PmiSetOutputMessageCallback(PmiOutputMessageCallback) {}
FAKE_EXPORT const char* PmiGetCheckSum() { return "00000000000000000000000000000000"; }
FAKE_EXPORT const char* PmiGetTvuTypesCheckSum() { return "00000000000000000000000000000000"; }
FAKE_EXPORT const PmiScope* PmiGetMapping() { return build(); }
FAKE_EXPORT const void* PmiGetConverter() { return nullptr; }
FAKE_EXPORT std::int32_t PmiGetSizeofReal() { return 8; }
FAKE_EXPORT const char* PmiGetDefaultRealFormat() { return "%.5g"; }
FAKE_EXPORT std::int32_t PmiGetDumpSize() { return sizeof storage; }
FAKE_EXPORT std::int32_t PmiInit() { return one(); }
FAKE_EXPORT std::int32_t PmiStep() { return one(); }
FAKE_EXPORT std::int32_t PmiReset() { return one(); }
FAKE_EXPORT std::int32_t PmiStop() { return one(); }
FAKE_EXPORT void PmiGatherDumpData(void* block) { std::memcpy(block, storage, sizeof storage); }
FAKE_EXPORT void PmiRestoreDumpData(const void* block) { std::memcpy(storage, block, sizeof storage); }
FAKE_EXPORT void PmiUpdateValues() {}
FAKE_EXPORT void PmiConnectExternalInputs() {}
FAKE_EXPORT void UpdateSimulatorValues() {}
FAKE_EXPORT void PmiOutputMessage(std::int32_t, std::int32_t) {}
FAKE_EXPORT std::int32_t valid() { return 1; }
FAKE_EXPORT std::int32_t notvalid() { return 0; }
// NOLINTEND(readability-identifier-naming)
