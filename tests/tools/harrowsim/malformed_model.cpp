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
PmiScope cycleA;
PmiScope cycleB;
PmiEntry cycleAEntries[2];
PmiEntry cycleBEntries[1];

// fanout: level i has two instances of level i + 1; the last level holds one input.
PmiScope fanout[kFanoutDepth + 1];
PmiEntry fanoutEntries[kFanoutDepth][2];
PmiEntry fanoutLeaf[1];

PmiEntry nonameEntries[2];
PmiScope noname;
PmiScope nullEntries;

PmiEntry rootEntry;
PmiScope top;

const PmiScope* build() {
  const char* which = std::getenv("MALFORMED_TABLES");
  const PmiScope* root = &noname;
  if (which != nullptr && std::strcmp(which, "cycle") == 0) {
    cycleAEntries[0] = input("a");
    cycleAEntries[1] = instance("Pkg::B 1", &cycleB);
    cycleA = PmiScope{"Pkg::A/ A", cycleAEntries, 2};
    cycleBEntries[0] = instance("Pkg::A 1", &cycleA);
    cycleB = PmiScope{"Pkg::B/ B", cycleBEntries, 1};
    root = &cycleA;
  } else if (which != nullptr && std::strcmp(which, "fanout") == 0) {
    for (int i = 0; i < kFanoutDepth; ++i) {
      fanoutEntries[i][0] = instance("Pkg::L 1", &fanout[i + 1]);
      fanoutEntries[i][1] = instance("Pkg::L 2", &fanout[i + 1]);
      fanout[i] = PmiScope{"Pkg::L/ L", fanoutEntries[i], 2};
    }
    fanoutLeaf[0] = input("x");
    fanout[kFanoutDepth] = PmiScope{"Pkg::L/ L", fanoutLeaf, 1};
    root = &fanout[0];
  } else if (which != nullptr && std::strcmp(which, "nullentries") == 0) {
    nullEntries = PmiScope{"Pkg::N/ N", nullptr, 3};
    root = &nullEntries;
  } else {
    nonameEntries[0] = input("a");
    nonameEntries[1] = input(nullptr);
    noname = PmiScope{"Pkg::Root/ Root", nonameEntries, 2};
  }
  rootEntry = PmiEntry{};
  rootEntry.kind = PMI_ROOT_OPERATOR;
  rootEntry.name = "Pkg::Root";
  rootEntry.subScope = root;
  rootEntry.flag = 1;
  top = PmiScope{"", &rootEntry, 1};
  return &top;
}

std::int32_t one() { return 1; }

}  // namespace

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
