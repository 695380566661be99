#include "simulation.h"

#include "csv.h"
#include "model_library.h"
#include "value_text.h"
#include "variables.h"

#include <dlfcn.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

namespace harrow::sim {

namespace {

namespace fs = std::filesystem;

// A saved state: this header, then the model's dump. The checksums tie it to the model.
constexpr char kStateMagic[8] = {'H', 'R', 'W', 'S', 'T', 'A', 'T', '1'};
constexpr std::size_t kChecksumLength = 32;

struct Failure {
  std::string message;
};

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos)
    return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string checksumField(const char* checksum) {
  std::string field(checksum != nullptr ? checksum : "", 0, kChecksumLength);
  field.resize(kChecksumLength, ' ');
  return field;
}

class Run {
 public:
  Run(const Options& options, std::ostream& out) : options_(options), out_(out) {}

  void execute() {
    open();
    if (options_.list) {
      list();
      return;
    }
    const std::vector<const Variable*> printed = printedVariables();
    readInputs();
    PmiSimulator record{};
    pmi().initValues(&record);
    pmi().init();
    if (!options_.loadState.empty())
      loadState();
    for (const Assignment& a : options_.sets)
      assign(variable(a.path), a.value, "--set");
    step(printed);
    if (!options_.saveState.empty())
      saveState();
    pmi().stop();
  }

 private:
  const PmiApi& pmi() const { return library_->api(); }

  void open() {
    std::string error;
    library_ = ModelLibrary::open(modelPath(options_.model), RTLD_NOW | RTLD_LOCAL, error);
    if (!library_)
      throw Failure{error};
    const PmiScope* top = pmi().getMapping();
    if (top == nullptr)
      throw Failure{"the model has no mapping tables"};
    variables_ = collectVariables(*top);
  }

  void list() {
    for (const Variable& v : variables_) {
      out_ << v.path << '\t' << kindName(v.kind) << '\t' << typeSignature(v) << '\n';
    }
  }

  const Variable& variable(const std::string& path) const {
    const Variable* v = findVariable(variables_, path);
    if (v == nullptr)
      throw Failure{"the model has no variable " + path + " (see --list)"};
    return *v;
  }

  std::vector<const Variable*> printedVariables() const {
    std::vector<const Variable*> printed;
    for (const std::string& path : options_.printed)
      printed.push_back(&variable(path));
    if (printed.empty()) {
      for (const Variable& v : variables_) {
        if (v.kind == PMI_OUTPUT && v.path.find('/') == std::string::npos)
          printed.push_back(&v);
      }
    }
    return printed;
  }

  void assign(const Variable& v, const std::string& text, const std::string& where) {
    std::string error;
    if (!parseValue(v, trimmed(text), error))
      throw Failure{where + ": " + error};
  }

  void readInputs() {
    if (options_.inputsFile.empty())
      return;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (options_.inputsFile != "-") {
      file.open(options_.inputsFile);
      if (!file)
        throw Failure{"cannot read " + options_.inputsFile};
      in = &file;
    }
    std::string error;
    const auto header = csv::readRecord(*in, error);
    if (!header || !error.empty())
      throw Failure{options_.inputsFile + ": no header row " + error};
    for (const std::string& path : *header)
      inputColumns_.push_back(&variable(trimmed(path)));
    while (auto row = csv::readRecord(*in, error)) {
      const std::string where = options_.inputsFile + " row " + std::to_string(inputRows_.size() + 1);
      if (!error.empty())
        throw Failure{where + ": " + error};
      if (row->size() == 1 && trimmed(row->front()).empty())
        continue;  // blank line
      if (row->size() != inputColumns_.size()) {
        throw Failure{where + ": " + std::to_string(row->size()) + " fields, the header has " +
                      std::to_string(inputColumns_.size())};
      }
      inputRows_.push_back(std::move(*row));
    }
  }

  void applyInputs(std::size_t row) {
    const std::string where = options_.inputsFile + " row " + std::to_string(row + 1);
    for (std::size_t k = 0; k < inputColumns_.size(); ++k) {
      if (!trimmed(inputRows_[row][k]).empty())
        assign(*inputColumns_[k], inputRows_[row][k], where);
    }
  }

  void step(const std::vector<const Variable*>& printed) {
    out_ << "cycle";
    for (const Variable* v : printed)
      out_ << ',' << csv::quoteField(v->path);
    out_ << '\n';
    const long long cycles = options_.cycles               ? *options_.cycles
                             : options_.inputsFile.empty() ? 1
                                                           : static_cast<long long>(inputRows_.size());
    for (long long cycle = 1; cycle <= cycles; ++cycle) {
      if (static_cast<std::size_t>(cycle) <= inputRows_.size())
        applyInputs(static_cast<std::size_t>(cycle - 1));
      const std::int32_t result = pmi().step();
      if (result != 1) {
        throw Failure{"cycle " + std::to_string(cycle) + " abandoned by the model (code " +
                      std::to_string(-result) + ")"};
      }
      out_ << cycle;
      for (const Variable* v : printed)
        out_ << ',' << csv::quoteField(formatValue(*v).value_or("?"));
      out_ << '\n';
    }
    out_.flush();
  }

  std::string stateHeader() const {
    std::string header(kStateMagic, sizeof kStateMagic);
    header += checksumField(pmi().getCheckSum());
    header += checksumField(pmi().getTypesCheckSum());
    return header;
  }

  void saveState() {
    std::vector<char> dump(static_cast<std::size_t>(pmi().getDumpSize()));
    pmi().gatherDumpData(dump.data());
    const std::string temporary = options_.saveState + ".tmp";
    {
      std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
      file << stateHeader();
      file.write(dump.data(), static_cast<std::streamsize>(dump.size()));
      if (!file.flush())
        throw Failure{"cannot write " + options_.saveState};
    }
    std::error_code ec;
    fs::rename(temporary, options_.saveState, ec);  // never leave a half-written state
    if (ec)
      throw Failure{"cannot write " + options_.saveState + ": " + ec.message()};
  }

  void loadState() {
    std::ifstream file(options_.loadState, std::ios::binary);
    if (!file)
      throw Failure{"cannot read " + options_.loadState};
    const std::string expected = stateHeader();
    std::string header(expected.size(), '\0');
    file.read(header.data(), static_cast<std::streamsize>(header.size()));
    if (!file || header.compare(0, sizeof kStateMagic, expected, 0, sizeof kStateMagic) != 0) {
      throw Failure{options_.loadState + " is not a saved harrowSim state"};
    }
    if (header != expected)
      throw Failure{options_.loadState + " was saved from another model"};
    std::vector<char> dump(static_cast<std::size_t>(pmi().getDumpSize()));
    file.read(dump.data(), static_cast<std::streamsize>(dump.size()));
    if (!file || file.peek() != std::ifstream::traits_type::eof()) {
      throw Failure{options_.loadState + " does not hold a whole state of this model"};
    }
    pmi().restoreDumpData(dump.data());
  }

  const Options& options_;
  std::ostream& out_;
  std::unique_ptr<ModelLibrary> library_;
  std::vector<Variable> variables_;
  std::vector<const Variable*> inputColumns_;
  std::vector<std::vector<std::string>> inputRows_;
};

}  // namespace

std::string modelPath(const std::string& model) {
  if (model.find('/') != std::string::npos)
    return model;
  const std::string file =
      model.size() > 3 && model.compare(model.size() - 3, 3, ".so") == 0 ? model : model + ".so";
  if (const char* dir = std::getenv("HARROW_MODELS"); dir != nullptr && *dir != '\0') {
    return (fs::path(dir) / file).string();
  }
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = self.parent_path() / ".." / ".." / "models" / file;
    if (fs::exists(beside, ec))
      return beside.lexically_normal().string();
  }
  return "./" + file;
}

int runSimulation(const Options& options, std::ostream& out, std::ostream& err) {
  try {
    Run(options, out).execute();
    return 0;
  } catch (const Failure& failure) {
    out.flush();
    err << "harrowSim: " << failure.message << '\n';
    return 1;
  }
}

}  // namespace harrow::sim
