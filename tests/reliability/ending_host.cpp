// A simulator that ends while the panel is in use, run by the tests as a child process under a
// watchdog: it loads the display plug-in or the panel FMU, drives it a little, and ends without
// unloading it, the way a script, a crashed-out simulator or an interpreter at its end does.
//
//   reliability_ending_host PANEL LIBRARY ENDING FRAMES SEED
//
// PANEL:
//   plugin         __init, then FRAMES __draw calls at random gaps of 0 to 20 ms
//   plugin-lockio  __lockio before __init (each __draw releases it), then as plugin
//   plugin-lockheld  as plugin-lockio, and __lockio again after the last __draw: ends holding it
//   plugin-unload  __init, FRAMES __draw calls, then dlclose just before ending
//   fmu            LIBRARY is the panel FMU's binary (its description two folders up): instantiated,
//                  set up, stepped FRAMES times at random gaps, never freed
// ENDING: return (from main), exit, _exit.
// FRAMES: a count, and the host ends right after the last request, while the drawing thread is
// likely to be in the GL driver (its first frames build the driver's shaders); or "random": 0 to
// 4 (1 to 4 for the FMU), and the host ends 0 to 50 ms later.
//
// Prints "ending" on its standard output as it ends, so the test times the ending from there,
// and ends with status 7 (a status of its own: any other means something else ended it).
//
// With ENDING_HOST_WAIT_FOR=FILE the host waits, once its panel is open, until FILE exists (the
// test has connected a viewer to the served panel by then). With ENDING_HOST_SERVE=ADDRESS the
// panel FMU is served there (its `serve` parameter); the display plug-in reads HARROW_SERVE.

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>

#include "harrow/fmi/fmi2.h"

namespace {

constexpr int kEndingStatus = 7;

using Export = int (*)();

struct Random {
  explicit Random(unsigned seed) : engine(seed) {}
  int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(engine); }
  void pause_up_to(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(between(0, ms))); }
  std::mt19937 engine;
};

template <class F>
F find(void* handle, const char* name) {
  auto f = reinterpret_cast<F>(dlsym(handle, name));
  if (f == nullptr) {
    std::fprintf(stderr, "missing %s\n", name);
    std::exit(3);
  }
  return f;
}

void* open_library(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    std::exit(3);
  }
  return handle;
}

// The test's signal that it is ready (a viewer connected), if it asked for one.
void wait_for_the_test() {
  const char* file = std::getenv("ENDING_HOST_WAIT_FOR");
  if (file == nullptr) {
    return;
  }
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (access(file, F_OK) != 0) {
    if (std::chrono::steady_clock::now() > limit) {
      std::fprintf(stderr, "%s never came\n", file);
      std::exit(3);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void drive_plugin(const std::string& panel, const std::string& library, int frames, Random& random) {
  void* handle = open_library(library);
  const auto init = find<Export>(handle, "PNL1_harrowPanel__init");
  const auto draw = find<Export>(handle, "PNL1_harrowPanel__draw");
  const auto lockio = find<Export>(handle, "PNL1_harrowPanel__lockio");
  if (panel == "plugin-lockio" || panel == "plugin-lockheld") {
    lockio();
  }
  if (init() != 1) {
    std::fprintf(stderr, "the panel did not open\n");
    std::exit(3);
  }
  wait_for_the_test();
  for (int i = 0; i < frames; ++i) {
    random.pause_up_to(20);
    draw();
  }
  if (panel == "plugin-unload") {
    dlclose(handle);
  } else if (panel == "plugin-lockheld") {
    lockio();  // each __draw released it: taken again, the drawing thread meets it at its next frame
  }
}

std::string description_beside(const std::string& binary) {
  const std::string folder = binary.substr(0, binary.rfind('/'));
  std::ifstream in(folder + "/../../modelDescription.xml");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string guid_beside(const std::string& binary) {
  const std::string xml = description_beside(binary);
  const std::size_t at = xml.find("guid=\"");
  if (at == std::string::npos) {
    std::fprintf(stderr, "no guid in the description beside %s\n", binary.c_str());
    std::exit(3);
  }
  const std::size_t start = at + 6;
  return xml.substr(start, xml.find('"', start) - start);
}

// The value reference of the String variable `name` in the description.
fmi2ValueReference string_reference(const std::string& xml, const std::string& name) {
  const std::size_t at = xml.find("name=\"" + name + "\"");
  const std::size_t reference = xml.find("valueReference=\"", at);
  if (at == std::string::npos || reference == std::string::npos) {
    std::fprintf(stderr, "no variable %s in the description\n", name.c_str());
    std::exit(3);
  }
  return static_cast<fmi2ValueReference>(std::strtoul(xml.c_str() + reference + 16, nullptr, 10));
}

void ignore_log(fmi2ComponentEnvironment, fmi2String, fmi2Status, fmi2String, fmi2String, ...) {}

void drive_fmu(const std::string& binary, int steps, Random& random) {
  void* handle = open_library(binary);
  const std::string guid = guid_beside(binary);
  static const fmi2CallbackFunctions callbacks{ignore_log, std::calloc, std::free, nullptr, nullptr};
  const auto instantiate = find<fmi2InstantiateTYPE>(handle, "fmi2Instantiate");
  const auto setup = find<fmi2SetupExperimentTYPE>(handle, "fmi2SetupExperiment");
  const auto enter = find<fmi2EnterInitializationModeTYPE>(handle, "fmi2EnterInitializationMode");
  const auto exit_init = find<fmi2ExitInitializationModeTYPE>(handle, "fmi2ExitInitializationMode");
  const auto step = find<fmi2DoStepTYPE>(handle, "fmi2DoStep");
  fmi2Component c =
      instantiate("ending", fmi2CoSimulation, guid.c_str(), "", &callbacks, fmi2False, fmi2False);
  if (c == nullptr) {
    std::fprintf(stderr, "fmi2Instantiate refused\n");
    std::exit(3);
  }
  if (const char* address = std::getenv("ENDING_HOST_SERVE"); address != nullptr) {
    const fmi2ValueReference serve = string_reference(description_beside(binary), "serve");
    const auto set_string = find<fmi2SetStringTYPE>(handle, "fmi2SetString");
    if (set_string(c, &serve, 1, &address) != fmi2OK) {
      std::fprintf(stderr, "the FMU refused its serve parameter\n");
      std::exit(3);
    }
  }
  if (setup(c, fmi2False, 0.0, 0.0, fmi2False, 0.0) != fmi2OK || enter(c) != fmi2OK ||
      exit_init(c) != fmi2OK) {
    std::fprintf(stderr, "the FMU did not initialise\n");
    std::exit(3);
  }
  wait_for_the_test();
  double time = 0.0;
  for (int i = 0; i < steps; ++i) {
    random.pause_up_to(20);
    step(c, time, 0.033, fmi2True);
    time += 0.033;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: %s plugin|plugin-lockio|plugin-lockheld|plugin-unload|fmu LIBRARY return|exit|_exit "
                 "FRAMES|random SEED\n",
                 argv[0]);
    return 2;
  }
  const std::string panel = argv[1];
  const std::string library = argv[2];
  const std::string ending = argv[3];
  const std::string frames_text = argv[4];
  Random random(static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)));
  const int frames = frames_text != "random" ? std::atoi(frames_text.c_str())
                     : panel == "fmu"        ? random.between(1, 4)
                                             : random.between(0, 4);
  if (panel == "fmu") {
    drive_fmu(library, frames, random);
  } else {
    drive_plugin(panel, library, frames, random);
  }
  if (frames_text == "random") {
    random.pause_up_to(50);
  }
  std::puts("ending");
  std::fflush(stdout);
  if (ending == "exit") {
    std::exit(kEndingStatus);
  }
  if (ending == "_exit") {
    _exit(kEndingStatus);
  }
  return kEndingStatus;
}
