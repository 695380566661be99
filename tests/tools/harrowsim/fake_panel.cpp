// A stand-in for the display plug-in with the same seven exports over a record shaped like
// control_panel, so that harrowSim's side of the co-simulation can be checked without a
// window. Its "frames" are drawn at once inside __draw; what it saw is written to a log
// when it is unloaded. Driven by the environment:
//   FAKE_PANEL_KNOB=v0,v1,...  knobValue after frame k is v[k] (the last one repeats)
//   FAKE_PANEL_TOGGLE=0|1      toggleState
//   FAKE_PANEL_CLOSE_AFTER=N   the "window" is closed after N frames
//   FAKE_PANEL_INIT=0          __init fails
//   FAKE_PANEL_NO_RECORD=1     no record exists (as when the application could not be made)
//   FAKE_PANEL_LOG=FILE        where the log goes
//   FAKE_PANEL_SNAPSHOT_PAD=N  N more bytes after the snapshot's line (a bigger picture)
// HARROW_SNAPSHOT, read when the library is loaded, receives a text "snapshot" at unload,
// written as the panel writes its pictures: under another name, renamed into place when whole.

#include <signal.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct ControlPanel {
  // NOLINTBEGIN(readability-identifier-naming): the panel's record, as the display plug-in exports it
  std::uint8_t rightWarning;
  std::uint8_t leftWarning;
  std::int32_t mode;
  float scaleAngle;
  float knobValue;
  std::uint8_t toggleState;
  // NOLINTEND(readability-identifier-naming)
  std::int32_t mask_id;
  unsigned char widgets[256];
};
static_assert(offsetof(ControlPanel, leftWarning) == 1 && offsetof(ControlPanel, mode) == 4 &&
              offsetof(ControlPanel, scaleAngle) == 8 && offsetof(ControlPanel, knobValue) == 12 &&
              offsetof(ControlPanel, toggleState) == 16);

struct State {
  ControlPanel* record = nullptr;
  std::string snapshot;  // HARROW_SNAPSHOT when the library was loaded
  std::vector<float> knob;
  std::uint8_t toggle = 0;
  long close_after = 0;
  long frames = 0;
  int violations = 0;  // releases without a lock held by the releasing thread
  bool cancelled = false;
  std::mutex io;
  bool locked = false;
  std::thread::id owner;
  void (*refresh)() = nullptr;
  std::ostringstream log;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

State* state = nullptr;

const char* env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

void set_outputs() {
  if (!state->knob.empty()) {
    const std::size_t k =
        std::min<std::size_t>(static_cast<std::size_t>(state->frames), state->knob.size() - 1);
    state->record->knobValue = state->knob[k];
  }
  state->record->toggleState = state->toggle;
}

bool release() {
  if (!state->locked || state->owner != std::this_thread::get_id()) {
    ++state->violations;
    return false;
  }
  state->locked = false;
  state->io.unlock();
  return true;
}

// A file-size limit makes the write fail rather than end the host (as the panel does).
void write_snapshot() {
  const std::string temporary = state->snapshot + ".fake-tmp";
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGXFSZ, &ignore, &saved);
  bool whole = false;
  {
    std::ofstream out(temporary, std::ios::trunc);
    out << "fake frame " << state->frames << " scaleAngle " << state->record->scaleAngle << '\n'
        << std::string(static_cast<std::size_t>(std::atol(env("FAKE_PANEL_SNAPSHOT_PAD"))), '.');
    out.close();
    whole = static_cast<bool>(out);
  }
  sigaction(SIGXFSZ, &saved, nullptr);
  if (!whole || std::rename(temporary.c_str(), state->snapshot.c_str()) != 0)
    std::remove(temporary.c_str());
}

__attribute__((constructor)) void attach() {
  state = new State;
  state->snapshot = env("HARROW_SNAPSHOT");
  if (std::string(env("FAKE_PANEL_NO_RECORD")) != "1")
    state->record = new ControlPanel{};
}

__attribute__((destructor)) void detach() {
  if (const std::string path = env("FAKE_PANEL_LOG"); !path.empty()) {
    std::ofstream out(path);
    out << "frames " << state->frames << "\nviolations " << state->violations << "\nlocked " << state->locked
        << "\nsnapshot " << state->snapshot << '\n'
        << state->log.str();
  }
  if (!state->snapshot.empty() && state->record != nullptr)
    write_snapshot();
  delete state->record;
  delete state;
}

}  // namespace

// NOLINTBEGIN(readability-identifier-naming): the display plug-in's exports
FAKE_EXPORT void* PNL1_harrowPanel_L_control_panel() { return state->record; }

FAKE_EXPORT int PNL1_harrowPanel__cancelled() { return state->cancelled ? 1 : 0; }

FAKE_EXPORT int PNL1_harrowPanel__init() {
  if (state->record == nullptr || std::string(env("FAKE_PANEL_INIT")) == "0")
    return 0;
  std::istringstream knob(env("FAKE_PANEL_KNOB"));
  for (std::string v; std::getline(knob, v, ',');)
    state->knob.push_back(std::stof(v));
  state->toggle = std::string(env("FAKE_PANEL_TOGGLE")) == "1" ? 1 : 0;
  state->close_after = std::atol(env("FAKE_PANEL_CLOSE_AFTER"));
  set_outputs();
  return 1;
}

FAKE_EXPORT int PNL1_harrowPanel__lockio() {
  state->io.lock();
  state->locked = true;
  state->owner = std::this_thread::get_id();
  return 0;
}

FAKE_EXPORT int PNL1_harrowPanel__unlockio() {
  release();
  return 0;
}

// Releases the lock and draws a frame at once: logs the inputs it shows, then sets the
// outputs that frame leaves for the next cycle.
FAKE_EXPORT int PNL1_harrowPanel__draw() {
  if (!release() || state->cancelled)
    return 0;
  const std::lock_guard<std::mutex> frame(state->io);
  const ControlPanel& r = *state->record;
  const auto us =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - state->start);
  ++state->frames;
  state->log << "frame " << state->frames << ' ' << int(r.rightWarning) << ' ' << int(r.leftWarning) << ' '
             << r.mode << ' ' << r.scaleAngle << ' ' << us.count() << '\n';
  set_outputs();
  if (state->close_after > 0 && state->frames >= state->close_after)
    state->cancelled = true;
  if (state->refresh != nullptr)
    state->refresh();
  return 0;
}

FAKE_EXPORT int PNL1_harrowPanel__refreshCallback(void (*callback)()) {
  if (state->record == nullptr)
    return 1;
  state->refresh = callback;
  return 0;
}
// NOLINTEND(readability-identifier-naming)
