#include "simulation.h"

#include "csv.h"
#include "model_library.h"
#include "panel_library.h"
#include "state_file.h"
#include "value_text.h"
#include "value_types.h"
#include "variables.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>
#include <vector>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kPanelPrefix = "panel.";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The connections of the panel to the rate model when none are given.
const Connection kDefaultConnections[] = {
    {"panel.knobValue", "joystickCmd"},   {"panel.toggleState", "onButtonIsPressed"},
    {"gyrex", "panel.scaleAngle"},        {"mode", "panel.mode"},
    {"leftWarning", "panel.leftWarning"}, {"rightWarning", "panel.rightWarning"},
};

struct Failure {
  std::string message;
};

std::atomic<bool> g_interrupted{false};

extern "C" void onInterrupt(int) { g_interrupted = true; }

// SIGINT and SIGTERM end the co-simulation after the current cycle, so that the panel is
// unloaded properly (window preferences and snapshot written).
class InterruptGuard {
 public:
  InterruptGuard() {
    g_interrupted = false;
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &oldInt_);
    sigaction(SIGTERM, &action, &oldTerm_);
  }
  ~InterruptGuard() {
    sigaction(SIGINT, &oldInt_, nullptr);
    sigaction(SIGTERM, &oldTerm_, nullptr);
  }
  InterruptGuard(const InterruptGuard&) = delete;
  InterruptGuard& operator=(const InterruptGuard&) = delete;

 private:
  struct sigaction oldInt_ {};
  struct sigaction oldTerm_ {};
};

// Which file a path names: a file replaced by rename has another identity, even at the same
// path and with the same size and time.
struct FileIdentity {
  dev_t device;
  ino_t inode;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identityOf(const std::string& path) {
  struct stat s {};
  if (stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode))
    return std::nullopt;
  return FileIdentity{s.st_dev, s.st_ino};
}

std::string reasonOf(int error) { return error != 0 ? std::strerror(error) : "unknown error"; }

// Opens `path` or explains why it cannot be read (a folder opens but cannot be read).
void openForReading(std::ifstream& file, const std::string& path, std::ios::openmode mode) {
  std::error_code ec;
  if (fs::is_directory(path, ec))
    throw Failure{"cannot read " + path + ": " + reasonOf(EISDIR)};
  errno = 0;
  file.open(path, mode);
  if (!file)
    throw Failure{"cannot read " + path + ": " + reasonOf(errno)};
}

fs::path buildDirectory() {
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (ec)
    return {};
  return (self.parent_path() / ".." / "..").lexically_normal();
}

std::optional<std::string> lookUpLibrary(const std::string& name, const char* what,
                                         const std::vector<std::string>& buildFolders, std::string& error) {
  if (name.find('/') != std::string::npos)
    return name;
  const std::string file =
      name.size() > 3 && name.compare(name.size() - 3, 3, ".so") == 0 ? name : name + ".so";
  std::vector<fs::path> folders;
  if (const char* dir = std::getenv("HARROW_MODELS"); dir != nullptr && *dir != '\0')
    folders.emplace_back(dir);
  if (const fs::path build = buildDirectory(); !build.empty()) {
    for (const std::string& folder : buildFolders)
      folders.push_back(build / folder);
  }
  std::string looked;
  for (const fs::path& folder : folders) {
    std::error_code ec;
    const fs::path candidate = folder / file;
    if (fs::exists(candidate, ec))
      return candidate.string();
    looked += (looked.empty() ? "" : ", ") + folder.string();
  }
  error = std::string("no ") + what + " " + file + ": looked in " + (looked.empty() ? "no folder" : looked) +
          " (set $HARROW_MODELS to the folder that holds it, or give a path)";
  return std::nullopt;
}

// A family of values that convert into one another when they cross a connection.
enum class Family { real, boolean, integer, none };

const char* familyName(Family f) {
  switch (f) {
    case Family::real:
      return "real";
    case Family::boolean:
      return "boolean";
    case Family::integer:
      return "integer";
    case Family::none:
      break;
  }
  return "no scalar";
}

// One value on its way through a connection.
struct Transfer {
  double real = 0.0;
  std::uint8_t boolean = 0;
  std::int32_t integer = 0;
};

// Something a column or a connection names: a model variable or a field of the panel.
struct Endpoint {
  std::string name;
  const Variable* variable = nullptr;
  const PanelField* field = nullptr;

  bool operator==(const Endpoint& o) const { return variable == o.variable && field == o.field; }
};

class Run {
 public:
  Run(const Options& options, std::ostream& out, std::ostream& err)
      : options_(options), stdout_(out), err_(err) {}

  ~Run() { discardTemporaryState(); }

  void execute() {
    openModel();
    chooseRealFormat();
    if (options_.list) {
      list();
      finishOutput(stdout_, "standard output");
      return;
    }
    const bool cosimulation = !options_.panel.empty();
    if (cosimulation) {
      std::string error;
      const auto path = panelPath(options_.panel, error);
      if (!path)
        throw Failure{error};
      panelFile_ = *path;
    }
    if (!options_.snapshot.empty() && !cosimulation)
      throw Failure{"--snapshot needs a panel (--panel)"};
    printed_ = printedColumns();
    readInputs();
    checkSets();
    resolveConnections();
    prepareStateFile();

    PmiSimulator record{};
    pmi().initValues(&record);
    pmi().init();
    if (!options_.loadState.empty())
      loadState();
    for (const Assignment& a : options_.sets)
      assign(*findVariable(variables_, a.path), a.value, "--set " + a.path);
    if (cosimulation)
      openPanel();
    std::ostream& out = openOutput();
    run(out);
    settlePanel();
    if (!options_.saveState.empty())
      saveState();
    pmi().stop();
    const bool snapshotWritten = closePanel();
    finishOutput(out, outputName());
    if (!snapshotWritten) {
      throw Failure{"the panel could not write the snapshot of its last frame to " + options_.snapshot +
                    (snapshotBefore_ ? " (the earlier file there is kept)" : "")};
    }
  }

 private:
  const PmiApi& pmi() const { return library_->api(); }

  // ---- Model ----------------------------------------------------------------------------

  void openModel() {
    std::string error;
    const auto path = modelPath(options_.model, error);
    if (!path)
      throw Failure{error};
    library_ = ModelLibrary::open(*path, RTLD_NOW | RTLD_LOCAL, error);
    if (!library_)
      throw Failure{error};
    const PmiScope* top = pmi().getMapping();
    if (top == nullptr)
      throw Failure{"the model has no mapping tables"};
    auto variables = collectVariables(*top, error);
    if (!variables)
      throw Failure{error};
    variables_ = std::move(*variables);
  }

  void chooseRealFormat() {
    if (options_.realFormat) {
      realFormat_ = *options_.realFormat;
      return;
    }
    // The model's own format; one that is not a plain real format is not used.
    const char* own = pmi().getDefaultRealFormat();
    std::string error;
    if (own != nullptr && checkRealFormat(own, error))
      realFormat_ = own;
  }

  void list() {
    stdout_ << "# Every variable of the model, one a line: its path (as --set, --print and --inputs\n"
            << "# take it), its kind and its type. Kinds: input (set by the simulator), output and\n"
            << "# local (computed by every cycle), element (of the array named before the [index]).\n"
            << "# Types: R real, I 32-bit integer, B boolean (true or false, 1 or 0), C character,\n"
            << "# E|NAME|SHORT|... enumeration with each value's full and short name, (T,T,...) array\n"
            << "# of the element types listed.\n"
            << "path\tkind\ttype\n";
    for (const Variable& v : variables_)
      stdout_ << v.path << '\t' << kindName(v.kind) << '\t' << typeSignature(v) << '\n';
  }

  const Variable& variable(const std::string& path) const {
    const Variable* v = findVariable(variables_, path);
    if (v == nullptr)
      throw Failure{"the model has no variable " + shortened(path) + " (see --list)"};
    return *v;
  }

  static bool isInput(const Variable& v) { return v.ownerKind == PMI_INPUT; }

  static std::string kindPhrase(const Variable& v) {
    const std::int32_t kind = v.ownerKind;
    const std::string what = kind == PMI_OUTPUT  ? "an output"
                             : kind == PMI_LOCAL ? "a local"
                                                 : "not an input";
    return v.kind == PMI_ARRAY_ELEMENT ? "an element of " + what : what;
  }

  void assign(const Variable& v, const std::string& text, const std::string& where) {
    std::string error;
    if (!parseValue(v, text, error))
      throw Failure{where + ": " + error};
  }

  void checkSets() const {
    for (const Assignment& a : options_.sets) {
      if (a.path.compare(0, kPanelPrefix.size(), kPanelPrefix) == 0)
        throw Failure{"--set " + shortened(a.path) +
                      ": --set takes model inputs; a panel input is fed by --connect or --inputs"};
      const Variable& v = variable(a.path);
      if (!isInput(v)) {
        throw Failure{"--set " + shortened(a.path) + ": " + a.path + " is " + kindPhrase(v) +
                      " of the model, which every cycle overwrites; only inputs can be set"};
      }
      std::vector<unsigned char> scratch(v.address, v.address + v.size);
      std::string error;
      if (!parseValueInto(v, a.value, scratch.data(), error))
        throw Failure{"--set " + shortened(a.path) + ": " + error};
    }
  }

  // ---- Endpoints (model variables and panel fields) --------------------------------------

  Endpoint endpoint(const std::string& name) const {
    if (name.compare(0, kPanelPrefix.size(), kPanelPrefix) == 0) {
      const PanelField* field = findPanelField(name.substr(kPanelPrefix.size()));
      if (field == nullptr) {
        std::string fields;
        for (const PanelField& f : kPanelFields)
          fields += std::string(fields.empty() ? "" : ", ") + "panel." + f.name;
        throw Failure{"the panel has no field " + shortened(name) + " (its fields: " + fields + ")"};
      }
      if (options_.panel.empty())
        throw Failure{shortened(name) + " is a panel field, but no panel is given (--panel)"};
      return Endpoint{name, nullptr, field};
    }
    return Endpoint{name, &variable(name), nullptr};
  }

  static bool writable(const Endpoint& e) {
    return e.field != nullptr ? !e.field->output : isInput(*e.variable);
  }

  std::string whyNotWritable(const Endpoint& e) const {
    if (e.field != nullptr)
      return e.name + " is an output of the panel; only its inputs can be written";
    return e.name + " is " + kindPhrase(*e.variable) +
           " of the model, which every cycle overwrites; only inputs can be written";
  }

  std::string format(const Endpoint& e) const {
    if (e.variable != nullptr)
      return formatValue(*e.variable, realFormat_).value_or("?");
    const unsigned char* at = panel_->record() + e.field->offset;
    switch (e.field->type) {
      case PanelFieldType::byte:
        return std::to_string(static_cast<unsigned>(*at));
      case PanelFieldType::int32: {
        std::int32_t i;
        std::memcpy(&i, at, 4);
        return std::to_string(i);
      }
      case PanelFieldType::float32: {
        float f;
        std::memcpy(&f, at, 4);
        char buffer[512];
        std::snprintf(buffer, sizeof buffer, realFormat_.empty() ? "%.9g" : realFormat_.c_str(),
                      static_cast<double>(f));
        return buffer;
      }
    }
    return "?";
  }

  // Parses `text` for a panel field into `into` (4 bytes); false when it is no value of it.
  static bool parsePanelValue(const PanelField& field, std::string_view text, unsigned char* into) {
    text = trimmed(text);
    switch (field.type) {
      case PanelFieldType::byte:
        if (text == "true" || text == "1" || text == "false" || text == "0") {
          *into = text == "true" || text == "1" ? 1 : 0;
          return true;
        }
        return false;
      case PanelFieldType::int32: {
        std::int64_t value = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
        if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size() || value < INT32_MIN ||
            value > INT32_MAX)
          return false;
        const std::int32_t i = static_cast<std::int32_t>(value);
        std::memcpy(into, &i, 4);
        return true;
      }
      case PanelFieldType::float32: {
        const std::string copy(text);
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod(copy.c_str(), &end);
        if (copy.empty() || end != copy.c_str() + copy.size() ||
            copy.find_first_of("xX") != std::string::npos)
          return false;
        const float f = static_cast<float>(value);
        std::memcpy(into, &f, 4);
        return true;
      }
    }
    return false;
  }

  // Checks `text` as a value of `e`; with `store`, also writes it.
  void parseEndpoint(const Endpoint& e, const std::string& text, const std::string& where, bool store) const {
    if (e.variable != nullptr) {
      std::string error;
      const Variable& v = *e.variable;
      std::vector<unsigned char> scratch(v.address, v.address + v.size);
      if (!parseValueInto(v, text, scratch.data(), error))
        throw Failure{where + ": " + error};
      if (store)
        std::memcpy(v.address, scratch.data(), scratch.size());
      return;
    }
    unsigned char value[4] = {};
    if (!parsePanelValue(*e.field, text, value)) {
      throw Failure{where + ": \"" + shortened(trimmed(text)) + "\" is not a value of " + e.name + " (" +
                    panelTypeName(e.field->type) + ")"};
    }
    if (store)
      std::memcpy(panel_->record() + e.field->offset, value, e.field->type == PanelFieldType::byte ? 1 : 4);
  }

  // ---- Printed columns and inputs -------------------------------------------------------

  std::vector<Endpoint> printedColumns() const {
    std::vector<Endpoint> printed;
    for (const std::string& path : options_.printed)
      printed.push_back(endpoint(path));
    if (printed.empty()) {
      for (const Variable& v : variables_) {
        if (v.kind == PMI_OUTPUT && v.path.find('/') == std::string::npos)
          printed.push_back(Endpoint{v.path, &v, nullptr});
      }
    }
    return printed;
  }

  std::string inputsName() const {
    return options_.inputsFile == "-" ? "standard input" : options_.inputsFile;
  }

  // Reads the whole CSV of inputs and checks every cell before anything runs.
  void readInputs() {
    if (options_.inputsFile.empty())
      return;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options_.inputsFile != "-") {
      openForReading(file, options_.inputsFile, std::ios::in);
      in = &file;
    }
    const std::string name = inputsName();
    std::string error;
    auto header = csv::readRecord(*in, error);
    if (!header)
      throw Failure{name + ": no header row (a row of input paths)"};
    if (!error.empty())
      throw Failure{name + " header: " + error};
    if (header->front().compare(0, kByteOrderMark.size(), kByteOrderMark) == 0)
      header->front().erase(0, kByteOrderMark.size());
    for (std::size_t k = 0; k < header->size(); ++k) {
      const std::string path((trimmed((*header)[k])));
      const std::string where = name + " column " + std::to_string(k + 1);
      if (path.empty())
        throw Failure{where + " has no name in the header"};
      const Endpoint e = endpoint(path);
      if (!writable(e))
        throw Failure{where + ": " + whyNotWritable(e)};
      for (std::size_t j = 0; j < inputColumns_.size(); ++j) {
        if (inputColumns_[j] == e)
          throw Failure{where + " repeats " + path + " (column " + std::to_string(j + 1) + ")"};
      }
      inputColumns_.push_back(e);
    }
    const std::size_t columns = inputColumns_.size();
    while (auto row = csv::readRecord(*in, error)) {
      const std::string where = name + " row " + std::to_string(inputRows_.size() + 1);
      if (!error.empty())
        throw Failure{where + ": " + error};
      // In a one-column file an empty line is an empty cell: the value is kept for that cycle.
      if (row->size() != columns) {
        if (row->size() == 1 && trimmed(row->front()).empty()) {
          throw Failure{where + " is empty, the header has " + std::to_string(columns) +
                        " columns (write one comma less than the columns to keep every value)"};
        }
        throw Failure{where + ": " + std::to_string(row->size()) + " fields, the header has " +
                      std::to_string(columns)};
      }
      for (std::size_t k = 0; k < columns; ++k) {
        if (!trimmed((*row)[k]).empty())
          parseEndpoint(inputColumns_[k], (*row)[k], where, false);
      }
      inputRows_.push_back(std::move(*row));
    }
    if (options_.cycles && static_cast<std::size_t>(*options_.cycles) < inputRows_.size()) {
      err_ << "harrowSim: note: " << name << " has " << inputRows_.size() << " rows; --cycles "
           << *options_.cycles << " runs only the first " << *options_.cycles << '\n';
    }
  }

  void applyInputs(std::size_t row) {
    const std::string where = inputsName() + " row " + std::to_string(row + 1);
    for (std::size_t k = 0; k < inputColumns_.size(); ++k) {
      if (!trimmed(inputRows_[row][k]).empty())
        parseEndpoint(inputColumns_[k], inputRows_[row][k], where, true);
    }
  }

  // ---- Connections ----------------------------------------------------------------------

  struct Link {
    Endpoint from;
    Endpoint to;
    Family family;
  };

  static Family familyOf(const Endpoint& e) {
    if (e.field != nullptr) {
      switch (e.field->type) {
        case PanelFieldType::byte:
          return Family::boolean;
        case PanelFieldType::int32:
          return Family::integer;
        case PanelFieldType::float32:
          return Family::real;
      }
    }
    const Variable& v = *e.variable;
    const std::string signature = typeSignature(v);
    if (signature == "R" && (v.size == 8 || v.size == 4))
      return Family::real;
    if (signature == "B" && v.size == 1)
      return Family::boolean;
    if ((signature == "I" || signature.compare(0, 2, "E|") == 0) && v.size == 4)
      return Family::integer;
    return Family::none;
  }

  static std::string typeOf(const Endpoint& e) {
    if (e.field != nullptr)
      return panelTypeName(e.field->type);
    const std::string signature = typeSignature(*e.variable);
    const Family f = familyOf(e);
    if (f == Family::integer && signature != "I")
      return "enumeration";
    if (f == Family::none)
      return "type " + shortened(signature);
    return familyName(f);
  }

  void resolveConnections() {
    if (options_.panel.empty()) {
      if (!options_.connections.empty())
        throw Failure{"--connect needs a panel (--panel)"};
      return;
    }
    std::vector<Connection> wanted = options_.connections;
    if (wanted.empty())
      wanted.assign(std::begin(kDefaultConnections), std::end(kDefaultConnections));
    for (const Connection& c : wanted) {
      const std::string what = "--connect " + shortened(c.from) + "=" + shortened(c.to);
      Endpoint from;
      Endpoint to;
      try {
        from = endpoint(c.from);
        to = endpoint(c.to);
      } catch (const Failure& f) {
        throw Failure{what + ": " + f.message};
      }
      if (!writable(to))
        throw Failure{what + ": " + whyNotWritable(to)};
      const Family family = familyOf(from);
      if (family == Family::none || family != familyOf(to)) {
        throw Failure{what + ": cannot connect " + from.name + " (" + typeOf(from) + ") to " + to.name +
                      " (" + typeOf(to) +
                      "): only real and float, boolean and byte, enumeration and integer convert"};
      }
      for (const Link& l : links_) {
        if (l.to == to)
          throw Failure{what + ": " + to.name + " is already fed by " + l.from.name};
      }
      // A column of inputs takes the place of the connection into the same variable.
      bool replaced = false;
      for (const Endpoint& column : inputColumns_)
        replaced = replaced || column == to;
      if (!replaced)
        links_.push_back(Link{from, to, family});
    }
  }

  Transfer read(const Endpoint& e) const {
    const unsigned char* at = e.field != nullptr ? panel_->record() + e.field->offset : e.variable->address;
    const bool wide = e.field == nullptr && e.variable->size == 8;
    Transfer t;
    switch (familyOf(e)) {
      case Family::real:
        if (wide) {
          std::memcpy(&t.real, at, 8);
        } else {
          float f;
          std::memcpy(&f, at, 4);
          t.real = f;
        }
        break;
      case Family::boolean:
        t.boolean = *at != 0 ? 1 : 0;
        break;
      case Family::integer:
        std::memcpy(&t.integer, at, 4);
        break;
      case Family::none:
        break;
    }
    return t;
  }

  void write(const Endpoint& e, const Transfer& t) const {
    unsigned char* at = e.field != nullptr ? panel_->record() + e.field->offset : e.variable->address;
    const bool wide = e.field == nullptr && e.variable->size == 8;
    switch (familyOf(e)) {
      case Family::real:
        if (wide) {
          std::memcpy(at, &t.real, 8);
        } else {
          const float f = static_cast<float>(t.real);
          std::memcpy(at, &f, 4);
        }
        break;
      case Family::boolean:
        *at = t.boolean;
        break;
      case Family::integer:
        std::memcpy(at, &t.integer, 4);
        break;
      case Family::none:
        break;
    }
  }

  // Copies every connection whose source is (or is not) a panel field.
  void copyLinks(bool fromPanel) {
    for (const Link& l : links_) {
      if ((l.from.field != nullptr) == fromPanel)
        write(l.to, read(l.from));
    }
  }

  // ---- Panel ----------------------------------------------------------------------------

  void openPanel() {
    if (!options_.snapshot.empty()) {
      // Read by the panel when it is loaded; an absolute path, whatever the panel's folder.
      std::error_code ec;
      const fs::path snapshot = fs::absolute(options_.snapshot, ec);
      setenv("HARROW_SNAPSHOT", (ec ? fs::path(options_.snapshot) : snapshot).c_str(), 1);
      // An earlier picture stays until the panel replaces it whole: the panel writes a new
      // file and renames it over the old one, so the file at the path changes identity.
      snapshotBefore_ = identityOf(options_.snapshot);
    }
    std::string error;
    panel_ = PanelLibrary::open(panelFile_, error);
    if (!panel_)
      throw Failure{error};
    if (!panel_->init())
      throw Failure{"the panel window could not be opened (" + panelFile_ + ")"};
  }

  // Unloads the panel; false when a snapshot was asked for and the panel wrote none. The
  // display plug-in's exports do not report the snapshot, so its sign is the file: another
  // file at the path than before the run (the panel renames a whole new file into place, so a
  // half-written picture never takes the path, and an unchanged identity means no new picture).
  bool closePanel() {
    if (!panel_)
      return true;
    // Unloading stops the panel's drawing thread and writes its snapshot.
    const bool unloaded = PanelLibrary::unload(std::move(panel_));
    if (options_.snapshot.empty())
      return true;
    if (!unloaded) {
      err_ << "harrowSim: the panel writes the snapshot of its last frame to " << options_.snapshot
           << " as harrowSim ends\n";
      return true;
    }
    const auto after = identityOf(options_.snapshot);
    if (!after || after == snapshotBefore_)
      return false;
    err_ << "harrowSim: snapshot of the last frame: " << options_.snapshot << '\n';
    return true;
  }

  // ---- The cycles -----------------------------------------------------------------------

  std::string outputName() const {
    return options_.outputFile.empty() ? "standard output" : options_.outputFile;
  }

  std::ostream& openOutput() {
    if (options_.outputFile.empty())
      return stdout_;
    errno = 0;
    outputFile_.open(options_.outputFile, std::ios::trunc);
    if (!outputFile_)
      throw Failure{"cannot write " + options_.outputFile + ": " + reasonOf(errno)};
    return outputFile_;
  }

  void checkOutput(std::ostream& out, const std::string& name) const {
    if (!out)
      throw Failure{"cannot write " + name + ": " + reasonOf(errno)};
  }

  void finishOutput(std::ostream& out, const std::string& name) const {
    errno = 0;
    out.flush();
    checkOutput(out, name);
    if (&out == &outputFile_) {
      outputFile_.close();
      checkOutput(out, name);
    }
  }

  void row(std::ostream& out, long long cycle) const {
    out << cycle;
    if (options_.time) {
      char buffer[64];
      const double seconds = static_cast<double>(cycle) * static_cast<double>(options_.periodMs) / 1000.0;
      const auto r = std::to_chars(buffer, buffer + sizeof buffer, seconds);
      out << ',' << std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer));
    }
    for (const Endpoint& e : printed_)
      out << ',' << csv::quoteField(format(e));
    out << '\n';
    if (!out)
      throw Failure{"cannot write " + outputName() + ": " + reasonOf(errno)};
  }

  void run(std::ostream& out) {
    out << "cycle";
    if (options_.time)
      out << ",time";
    for (const Endpoint& e : printed_)
      out << ',' << csv::quoteField(e.name);
    out << '\n';
    const bool cosimulation = panel_ != nullptr;
    std::optional<long long> cycles = options_.cycles;
    if (!cycles && !options_.inputsFile.empty())
      cycles = static_cast<long long>(inputRows_.size());
    if (!cycles && !cosimulation)
      cycles = 1;
    if (options_.initialRow) {
      if (cosimulation)
        panel_->lockIo();
      row(out, 0);
      if (cosimulation)
        panel_->unlockIo();
    }
    if (!cycles && cosimulation && !windowExpected()) {
      err_ << "harrowSim: note: the panel draws without a window; the run goes on until it is interrupted"
              " (give --cycles or --inputs to end it)\n";
    }
    std::optional<InterruptGuard> interrupts;
    if (cosimulation)
      interrupts.emplace();
    const auto period = std::chrono::milliseconds(options_.periodMs);
    auto next = std::chrono::steady_clock::now();
    for (long long cycle = 1; !cycles || cycle <= *cycles; ++cycle) {
      if (cosimulation) {
        if (panel_->cancelled() || g_interrupted)
          break;
        panel_->lockIo();
      }
      try {
        cycleOnce(out, cycle);
      } catch (...) {
        if (cosimulation)
          panel_->unlockIo();
        throw;
      }
      if (!cosimulation)
        continue;
      panel_->draw();
      if (!options_.fast) {
        next += period;
        const auto now = std::chrono::steady_clock::now();
        if (now > next + period)
          next = now;  // far behind (a stalled machine): pace from here, do not catch up
        std::this_thread::sleep_until(next);
      }
    }
  }

  // Whether the panel can open a window: it draws headless when asked to or without a display.
  static bool windowExpected() {
    const char* headless = std::getenv("HARROW_HEADLESS");
    const char* display = std::getenv("DISPLAY");
    return !(headless != nullptr && std::strcmp(headless, "1") == 0) && display != nullptr &&
           *display != '\0';
  }

  // The panel draws on its own thread: after the last cycle of a fast run it is given one
  // period to draw the last cycle's frame before it is unloaded (and writes its snapshot).
  void settlePanel() {
    if (panel_ && !panel_->cancelled() && options_.fast)
      std::this_thread::sleep_for(std::chrono::milliseconds(options_.periodMs));
  }

  void cycleOnce(std::ostream& out, long long cycle) {
    copyLinks(true);
    if (static_cast<std::size_t>(cycle) <= inputRows_.size())
      applyInputs(static_cast<std::size_t>(cycle - 1));
    const std::int32_t result = pmi().step();
    if (result != 1) {
      throw Failure{"cycle " + std::to_string(cycle) + " abandoned by the model (code " +
                    std::to_string(-static_cast<std::int64_t>(result)) + ")"};
    }
    copyLinks(false);
    row(out, cycle);
  }

  // ---- Saved state ----------------------------------------------------------------------

  // Creates the temporary file the state is written to before any cycle, so that a path that
  // cannot be written stops the run before it starts.
  void prepareStateFile() {
    if (options_.saveState.empty())
      return;
    std::error_code ec;
    if (fs::is_directory(options_.saveState, ec))
      throw Failure{"cannot write " + options_.saveState + ": " + reasonOf(EISDIR)};
    temporaryState_ = options_.saveState + ".tmp" + std::to_string(getpid());
    errno = 0;
    stateFile_.open(temporaryState_, std::ios::binary | std::ios::trunc);
    if (!stateFile_) {
      temporaryState_.clear();
      throw Failure{"cannot write " + options_.saveState + ": " + reasonOf(errno)};
    }
  }

  void discardTemporaryState() {
    if (temporaryState_.empty())
      return;
    stateFile_.close();
    std::error_code ec;
    fs::remove(temporaryState_, ec);
    temporaryState_.clear();
  }

  void saveState() {
    std::vector<char> dump(static_cast<std::size_t>(pmi().getDumpSize()));
    pmi().gatherDumpData(dump.data());
    errno = 0;
    stateFile_ << encodeState(pmi().getCheckSum(), pmi().getTypesCheckSum(), dump);
    stateFile_.close();
    if (!stateFile_)
      throw Failure{"cannot write " + options_.saveState + ": " + reasonOf(errno)};
    std::error_code ec;
    fs::rename(temporaryState_, options_.saveState, ec);  // never leave a half-written state
    if (ec)
      throw Failure{"cannot write " + options_.saveState + ": " + ec.message()};
    temporaryState_.clear();
  }

  void loadState() {
    std::ifstream file;
    openForReading(file, options_.loadState, std::ios::binary);
    const std::size_t size = static_cast<std::size_t>(pmi().getDumpSize());
    std::string error;
    const auto dump =
        decodeState(file, options_.loadState, pmi().getCheckSum(), pmi().getTypesCheckSum(), size, error);
    if (!dump)
      throw Failure{error};
    std::vector<char> before(size);
    pmi().gatherDumpData(before.data());
    pmi().restoreDumpData(dump->data());
    // A boolean or an enumeration must read back as itself: a byte other than 0 or 1, or a
    // number that names no value, would be taken for another value by the model.
    for (const Variable& v : variables_) {
      const std::string signature = typeSignature(v);
      const bool boolean = signature == "B";
      if (!boolean && signature.compare(0, 2, "E|") != 0)
        continue;
      bool valid = v.size > 0;
      if (boolean) {
        valid = v.size == 1 && *v.address <= 1;
      } else if (valid) {
        const auto text = formatValue(v, realFormat_);
        std::vector<unsigned char> scratch(static_cast<std::size_t>(v.size), 0);
        std::string ignored;
        valid = text && parseValueInto(v, *text, scratch.data(), ignored) &&
                std::memcmp(scratch.data(), v.address, scratch.size()) == 0;
      }
      if (!valid) {
        pmi().restoreDumpData(before.data());
        throw Failure{options_.loadState + " holds no valid value for " + v.path + " (type " +
                      shortened(signature) + ")"};
      }
    }
  }

  const Options& options_;
  std::ostream& stdout_;
  std::ostream& err_;
  mutable std::ofstream outputFile_;
  std::unique_ptr<ModelLibrary> library_;
  std::vector<Variable> variables_;
  std::string realFormat_;
  std::string panelFile_;
  std::unique_ptr<PanelLibrary> panel_;
  std::optional<FileIdentity> snapshotBefore_;
  std::vector<Endpoint> printed_;
  std::vector<Endpoint> inputColumns_;
  std::vector<std::vector<std::string>> inputRows_;
  std::vector<Link> links_;
  std::string temporaryState_;
  std::ofstream stateFile_;
};

}  // namespace

std::optional<std::string> modelPath(const std::string& model, std::string& error) {
  return lookUpLibrary(model, "model", {"models"}, error);
}

std::optional<std::string> panelPath(const std::string& panel, std::string& error) {
  return lookUpLibrary(panel, "panel plug-in", {"models", "plugin"}, error);
}

int runSimulation(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    Run(options, out, err).execute();
    return 0;
  } catch (const Failure& failure) {
    out.flush();
    err << "harrowSim: " << failure.message << '\n';
    return 1;
  }
}

}  // namespace harrow::sim
