#include "options.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace harrow::sim {

const char* const kUsage =
    "Usage: harrowSim MODEL [options]\n"
    "Loads the model plug-in MODEL (a path to a shared library, or a model name such as\n"
    "Gyrex__Gyrex, looked up as NAME.so in the models folder of the build) and drives it\n"
    "through its exports only. Values are read and written as the model's type utilities\n"
    "print and parse them.\n"
    "\n"
    "  -l, --list             list every variable (path, kind, type signature) and exit\n"
    "  -s, --set PATH=VALUE   set a variable before the first cycle (repeatable)\n"
    "  -i, --inputs FILE      CSV of inputs per cycle: a header row of variable paths, then\n"
    "                         one row per cycle; an empty cell keeps the value (\"-\": stdin)\n"
    "  -n, --cycles N         cycles to run (default: one per input row, else 1)\n"
    "  -p, --print PATHS      comma-separated variables printed after each cycle as CSV\n"
    "                         (default: the root operator's outputs)\n"
    "      --load-state FILE  restore a state saved by --save-state before the first cycle\n"
    "      --save-state FILE  save the state after the last cycle\n"
    "  -h, --help             show this text\n";

namespace {

std::vector<std::string> splitList(std::string_view text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t comma = std::min(text.find(',', start), text.size());
    if (comma > start)
      items.emplace_back(text.substr(start, comma - start));
    start = comma + 1;
  }
  return items;
}

bool parseCycles(std::string_view text, long long& cycles) {
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, cycles);
  return result.ec == std::errc() && result.ptr == end && cycles >= 0;
}

}  // namespace

std::optional<Options> parseOptions(int argc, const char* const* argv, std::string& error) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const auto value = [&](const char* name) -> const char* {
      if (i + 1 < argc)
        return argv[++i];
      error = std::string(name) + " needs a value";
      return nullptr;
    };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "-l" || arg == "--list") {
      options.list = true;
    } else if (arg == "-s" || arg == "--set") {
      const char* v = value("--set");
      if (v == nullptr)
        return std::nullopt;
      const char* eq = std::strchr(v, '=');
      if (eq == nullptr || eq == v) {
        error = std::string("--set expects PATH=VALUE, not \"") + v + "\"";
        return std::nullopt;
      }
      options.sets.push_back({std::string(v, eq), std::string(eq + 1)});
    } else if (arg == "-i" || arg == "--inputs") {
      const char* v = value("--inputs");
      if (v == nullptr)
        return std::nullopt;
      options.inputsFile = v;
    } else if (arg == "-n" || arg == "--cycles") {
      const char* v = value("--cycles");
      if (v == nullptr)
        return std::nullopt;
      long long cycles = 0;
      if (!parseCycles(v, cycles)) {
        error = std::string("--cycles expects a count, not \"") + v + "\"";
        return std::nullopt;
      }
      options.cycles = cycles;
    } else if (arg == "-p" || arg == "--print") {
      const char* v = value("--print");
      if (v == nullptr)
        return std::nullopt;
      for (std::string& path : splitList(v))
        options.printed.push_back(std::move(path));
    } else if (arg == "--load-state") {
      const char* v = value("--load-state");
      if (v == nullptr)
        return std::nullopt;
      options.loadState = v;
    } else if (arg == "--save-state") {
      const char* v = value("--save-state");
      if (v == nullptr)
        return std::nullopt;
      options.saveState = v;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    } else if (options.model.empty()) {
      options.model = arg;
    } else {
      error = "more than one model given: " + std::string(arg);
      return std::nullopt;
    }
  }
  if (options.model.empty() && !options.help) {
    error = "no model given";
    return std::nullopt;
  }
  return options;
}

}  // namespace harrow::sim
