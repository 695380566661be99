/*
 * Turns harrowSim's argv into an Options value, or into one error message at the first mistake.
 * parse_options walks the arguments once: long and short forms are found in the kOptions table,
 * flags are set directly, and each valued option is handed with its text to apply, which checks
 * and stores it. After the loop come the checks that span options: a model is required, serving
 * needs a panel, and --step needs an FMU. --help relaxes all three. kUsage is the matching help
 * text.
 */
#include "options.h"

#include "value_text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace harrow::sim {

// HARROW_PLUGINDIR_FROM_BINDIR and HARROW_FMUDIR_FROM_BINDIR must expand to string literals,
// because they are joined to the neighbouring literals at compile time.
const char* const kUsage =
    "Usage: harrowSim MODEL [options]\n"
    "  or:  harrowSim MODEL --panel PANEL [options]\n"
    "Loads the model MODEL and drives it through its interface only: a model plug-in through its\n"
    "exports, an FMI 2.0 Co-Simulation FMU (NAME.fmu) through the FMI functions. MODEL is a path,\n"
    "or a name such as Gyrex__Gyrex (looked up as NAME.so) or Gyrex__Gyrex.fmu: in\n"
    "$HARROW_MODELS when it is set, then in the folders installed with harrowSim: plug-ins in\n"
    "" HARROW_PLUGINDIR_FROM_BINDIR " and FMUs in " HARROW_FMUDIR_FROM_BINDIR
    " from its folder; or,\n"
    "for a harrowSim in its build tree, in that build's models, plugin and fmus folders. The\n"
    "folders are listed at the end of this text.\n"
    "Values are written as harrowSim prints them, the same for every model and panel: booleans\n"
    "true, false, 1 or 0; integers in decimal (a leading 0 is no octal); reals as decimal\n"
    "numbers, nan or inf; enumerations by name; arrays as (a, b, c).\n"
    "\n"
    "  -l, --list             list every variable (path, kind, type) and exit\n"
    "  -s, --set PATH=VALUE   set an input (or an FMU's parameter) before the first cycle\n"
    "                         (repeatable)\n"
    "  -i, --inputs FILE      CSV of inputs per cycle: a header row of input paths, then\n"
    "                         one row per cycle; an empty cell keeps the value (\"-\": stdin)\n"
    "  -n, --cycles N         cycles to run (default: one per input row, else 1; with a\n"
    "                         panel: until its window is closed)\n"
    "  -p, --print PATHS      comma-separated variables printed after each cycle as CSV\n"
    "                         (default: the root operator's outputs)\n"
    "  -o, --output FILE      write the CSV to FILE instead of standard output\n"
    "      --time             a time column after the cycle, in seconds (cycle x period;\n"
    "                         with an FMU, its time at the end of the step)\n"
    "      --initial-row      a row 0 with the values before the first cycle\n"
    "      --real-format FMT  printf format for reals, one e, f or g conversion\n"
    "                         (default: the model's own, such as %.5g; for an FMU the\n"
    "                         shortest text that reads back as the same number)\n"
    "      --load-state FILE  restore a state saved by --save-state before the first cycle\n"
    "      --save-state FILE  save the state after the last cycle\n"
    "      --step SECONDS     an FMU's communication step (default: its DefaultExperiment\n"
    "                         stepSize, else the period, --period); with an FMU a cycle is\n"
    "                         one communication step\n"
    "\n"
    "Co-simulation with the panel:\n"
    "      --panel PANEL      the display plug-in or the panel FMU (a path, or a name such as\n"
    "                         PNL1_harrowPanel or harrowPanel.fmu, looked up like a model\n"
    "                         name); each cycle copies\n"
    "                         the panel's outputs to the model, steps the model, copies its\n"
    "                         outputs to the panel and draws (the panel FMU: one step)\n"
    "      --connect FROM=TO  copy FROM to TO every cycle (repeatable); panel fields are\n"
    "                         written panel.NAME (panel.knobValue, panel.toggleState,\n"
    "                         panel.scaleAngle, panel.mode, panel.leftWarning,\n"
    "                         panel.rightWarning); without --connect the rate model's\n"
    "                         connections join a model that has its variables, and any\n"
    "                         other model runs with no connection\n"
    "      --period MS        cycle period in milliseconds, paced in real time (default 33)\n"
    "      --fast             run the cycles as fast as possible\n"
    "      --snapshot FILE    the panel writes its last frame to FILE when it stops\n"
    "      --serve [HOST:]PORT  serve the panel to web browsers at http://HOST:PORT/ (HOST\n"
    "                         127.0.0.1 unless given, PORT 0 for a free one); the page's\n"
    "                         address is written on stderr; a panel that cannot be served\n"
    "                         ends the run with status 2 (default: $HARROW_SERVE)\n"
    "      --serve-view-only  the served page shows the panel but sends it no pointer input\n"
    "                         (default: $HARROW_SERVE_VIEW_ONLY)\n"
    "  -h, --help             show this text\n"
    "\n"
    "The panel draws without a window when no display is available or HARROW_HEADLESS is set (not empty, not "
    "0).\n"
    "\n";

namespace {

// from_chars accepts neither leading blanks nor a '+', so the text is trimmed first. The whole
// rest must be digits: "12x" stops at x and is refused. "-3" parses but fails value >= 0, and a
// number too big for long long gives a non-zero ec. Zero is a valid count.
bool parse_count(std::string_view text, long long& value) {
  text = trimmed(text);
  const char* const end = text.data() + text.size();
  const auto result = std::from_chars(text.data(), end, value);
  return !text.empty() && result.ec == std::errc() && result.ptr == end && value >= 0;
}

// NAME=VALUE with both sides trimmed; the name must not be empty.
std::optional<Assignment> split_assignment(std::string_view text) {
  // The split is at the first '=', so "a=b=c" gives path "a" and value "b=c". The value may be
  // empty: --set x= assigns an empty text.
  const std::size_t eq = text.find('=');
  if (eq == std::string_view::npos)
    return std::nullopt;
  Assignment a{std::string(trimmed(text.substr(0, eq))), std::string(trimmed(text.substr(eq + 1)))};
  if (a.path.empty())
    return std::nullopt;
  return a;
}

// valued decides whether parse_options takes a value for the option, attached or from the next
// argument.
struct OptionName {
  char short_name;  // 0: none
  const char* long_name;
  bool valued;
};

// The long names must match the ones apply and parse_options test for. An unvalued name not tested
// there falls to the fast branch, and a valued one not tested in apply falls to the snapshot
// field.
constexpr OptionName kOptions[] = {
    {'h', "help", false},      {'l', "list", false},
    {'s', "set", true},        {'i', "inputs", true},
    {'n', "cycles", true},     {'p', "print", true},
    {'o', "output", true},     {0, "time", false},
    {0, "initial-row", false}, {0, "real-format", true},
    {0, "load-state", true},   {0, "save-state", true},
    {0, "panel", true},        {0, "connect", true},
    {0, "period", true},       {0, "fast", false},
    {0, "snapshot", true},     {0, "step", true},
    {0, "serve", true},        {0, "serve-view-only", false},
};

// Names match only exactly, with no abbreviation: --cyc is an unknown option.
const OptionName* find_long(std::string_view name) {
  for (const OptionName& o : kOptions) {
    if (name == o.long_name)
      return &o;
  }
  return nullptr;
}

const OptionName* find_short(char name) {
  for (const OptionName& o : kOptions) {
    if (o.short_name == name)
      return &o;
  }
  return nullptr;
}

// Applies one valued option. Repeatable options (--set, --connect, --print) append, and the others
// overwrite, so for those the last occurrence wins.
bool apply(Options& options, std::string_view name, std::string_view v, std::string& error) {
  const std::string flag = "--" + std::string(name);
  // Sets `error` only when the value is blank. Callers return false on that result.
  const auto non_empty = [&]() {
    if (trimmed(v).empty())
      error = flag + " needs a value";
    return !trimmed(v).empty();
  };
  if (name == "set") {
    const auto a = split_assignment(v);
    if (!a) {
      error = "--set expects PATH=VALUE, not \"" + shortened(v) + "\"";
      return false;
    }
    options.sets.push_back(*a);
  } else if (name == "connect") {
    const auto a = split_assignment(v);
    // Unlike --set, both sides must be non-empty: "a=" and "=b" are both refused.
    if (!a || a->value.empty()) {
      error = "--connect expects FROM=TO, not \"" + shortened(v) + "\"";
      return false;
    }
    options.connections.push_back({a->path, a->value});
  } else if (name == "inputs") {
    if (!non_empty())
      return false;
    options.inputs_file = v;
  } else if (name == "cycles") {
    long long cycles = 0;
    if (!parse_count(v, cycles)) {
      error = "--cycles expects a count, not \"" + shortened(v) + "\"";
      return false;
    }
    options.cycles = cycles;
  } else if (name == "period") {
    long long period = 0;
    // parse_count already refuses negatives; this narrows the range further, so "0" and "60001"
    // fail.
    if (!parse_count(v, period) || period < 1 || period > 60000) {
      error = "--period expects milliseconds from 1 to 60000, not \"" + shortened(v) + "\"";
      return false;
    }
    options.period_ms = period;
  } else if (name == "step") {
    // parse_real follows harrowSim's value rules. "nan" and "inf" may parse, so finiteness is
    // checked separately from the sign.
    const auto step = parse_real(v);
    if (!step || !std::isfinite(*step) || *step <= 0.0) {
      error = "--step expects a positive number of seconds, not \"" + shortened(v) + "\"";
      return false;
    }
    options.step = *step;
  } else if (name == "print") {
    // Splits on commas and trims each piece: "x, y" gives x and y. Every piece must be non-empty,
    // so "a,,b", "a," and "" are all refused.
    std::size_t start = 0;
    while (true) {
      // find returns npos for the last piece; min turns that into v.size(), so the substring ends
      // at the text's end and the loop knows to stop.
      const std::size_t comma = std::min(v.find(',', start), v.size());
      const std::string_view path = trimmed(v.substr(start, comma - start));
      if (path.empty()) {
        error = "--print \"" + shortened(v) + "\" has an empty name";
        return false;
      }
      options.printed.emplace_back(path);
      if (comma == v.size())
        break;
      start = comma + 1;
    }
  } else if (name == "real-format") {
    // check_real_format explains the fault in `why`, which becomes the option's error.
    std::string why;
    if (!check_real_format(std::string(v), why)) {
      error = why;
      return false;
    }
    options.real_format = std::string(v);
  } else {
    if (!non_empty())
      return false;
    // Only output, load-state, save-state, panel, serve and snapshot reach here, with snapshot as
    // the fallthrough. A new valued option therefore needs its own branch above.
    std::string& target = name == "output"       ? options.output_file
                          : name == "load-state" ? options.load_state
                          : name == "save-state" ? options.save_state
                          : name == "panel"      ? options.panel
                          : name == "serve"      ? options.serve
                                                 : options.snapshot;
    target = v;
  }
  return true;
}

}  // namespace

// options starts from Options' defaults, and each argument either sets the model or goes through
// one option.
std::optional<Options> parse_options(int argc, const char* const* argv, std::string& error) {
  Options options;
  bool only_operands = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const OptionName* option = nullptr;
    std::optional<std::string_view> attached;
    // After "--", every argument is an operand, including a second "--" or one that starts with
    // '-'.
    if (!only_operands && arg == "--") {
      only_operands = true;
      continue;
    }
    // The name is the text between "--" and the first '='. For "--cycles=3", eq is 8, the name is
    // arg.substr(2, 6) = "cycles", and the attached value is "3". "--=3" names the empty option
    // and is refused.
    if (!only_operands && arg.size() > 2 && arg.substr(0, 2) == "--") {
      const std::size_t eq = arg.find('=');
      option = find_long(arg.substr(2, eq == std::string_view::npos ? std::string_view::npos : eq - 2));
      if (option == nullptr) {
        error = "unknown option " + shortened(arg.substr(0, eq));
        return std::nullopt;
      }
      if (eq != std::string_view::npos) {
        if (!option->valued) {
          error = "--" + std::string(option->long_name) + " takes no value";
          return std::nullopt;
        }
        attached = arg.substr(eq + 1);
      }
    } else if (!only_operands && arg.size() > 1 && arg[0] == '-') {
      option = find_short(arg[1]);
      if (option == nullptr || (arg.size() > 2 && !option->valued)) {
        error = "unknown option " + shortened(arg);
        return std::nullopt;
      }
      if (arg.size() > 2)
        attached = arg.substr(2);
    }
    // The one non-option argument is the model; a second one is an error.
    if (option == nullptr) {
      if (!options.model.empty()) {
        error = "more than one model given: " + shortened(arg);
        return std::nullopt;
      }
      options.model = arg;
      continue;
    }
    const std::string_view name = option->long_name;
    // Flags take no value. Of the unvalued entries in kOptions, fast is the only one not named
    // above.
    if (!option->valued) {
      if (name == "help")
        options.help = true;
      else if (name == "list")
        options.list = true;
      else if (name == "time")
        options.time = true;
      else if (name == "initial-row")
        options.initial_row = true;
      else if (name == "serve-view-only")
        options.serve_view_only = true;
      else
        options.fast = true;
      continue;
    }
    if (!attached) {
      if (i + 1 >= argc) {
        error = "--" + std::string(name) + " needs a value";
        return std::nullopt;
      }
      // The next argument is taken whatever it looks like, so "--cycles -1" takes "-1", which
      // parse_count then refuses.
      attached = argv[++i];
    }
    if (!apply(options, name, *attached, error))
      return std::nullopt;
  }
  // With --help a model is optional, and the checks below are skipped, so the usage can always be
  // printed.
  if (options.model.empty() && !options.help) {
    error = "no model given";
    return std::nullopt;
  }
  const std::string_view fmu = ".fmu";
  // The name must end in ".fmu" and be longer than it: "x.fmu" is an FMU, while ".fmu" alone is
  // not.
  const bool is_fmu = options.model.size() > fmu.size() &&
                      options.model.compare(options.model.size() - fmu.size(), fmu.size(), fmu) == 0;
  // Only the command-line values are checked here; a serve address from the environment is not.
  if ((!options.serve.empty() || options.serve_view_only) && options.panel.empty() && !options.help) {
    error = std::string(options.serve.empty() ? "--serve-view-only" : "--serve") +
            " serves the panel to web browsers: it needs a panel (--panel)";
    return std::nullopt;
  }
  if (options.step && !is_fmu && !options.help) {
    error =
        "--step is the communication step of an FMU (MODEL.fmu); a model plug-in steps one cycle at a time";
    return std::nullopt;
  }
  return options;
}

}  // namespace harrow::sim
