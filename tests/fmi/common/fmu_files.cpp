/*
 * Unzips an FMU archive into a fresh temporary folder, loads its shared library with every FMI 2.0
 * function resolved, and records what the FMU sends to its logger. UnpackedFmu::unpack gives the
 * folder from which description() reads the XML and binary() names the library path that
 * FmuBinary::load opens. Each owner undoes its own work in its destructor, removing the folder or
 * closing the library. LogRecorder supplies the callback table passed to fmi2Instantiate, and the
 * static logger finds its recorder again through the componentEnvironment pointer.
 */
#include "fmu_files.h"

#include <dlfcn.h>
#include <zip.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace harrow::test {

namespace fs = std::filesystem;

namespace {

// Copies one entry in 8 KiB chunks; zip_fread returns 0 at the end and a negative count on a read
// error.
bool write_entry(zip_t* archive, zip_int64_t index, const fs::path& to, std::string& error) {
  zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (file == nullptr) {
    error = "cannot open entry " + std::to_string(index);
    return false;
  }
  std::ofstream out(to, std::ios::binary);
  char buffer[8192];
  zip_int64_t got;
  while ((got = zip_fread(file, buffer, sizeof buffer)) > 0)
    out.write(buffer, got);
  zip_fclose(file);
  // Only the last value of got tells a clean end from a read error, and a failed stream means the
  // file was not fully written; either gives false with a message in `error`.
  if (got < 0 || !out) {
    error = "cannot unpack " + to.string();
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<UnpackedFmu> UnpackedFmu::unpack(const std::string& archive_path, std::string& error) {
  int code = 0;
  zip_t* archive = zip_open(archive_path.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr) {
    error = "cannot open " + archive_path + " as a zip archive (libzip error " + std::to_string(code) + ")";
    return nullptr;
  }
  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed and
  // afterwards holds the folder's name.
  std::string pattern = (fs::temp_directory_path() / "harrow-fmu-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    zip_close(archive);
    error = "cannot make a temporary folder";
    return nullptr;
  }
  // Owned from here on, so every early return below destroys it and removes the folder with
  // whatever was written so far.
  std::unique_ptr<UnpackedFmu> unpacked(new UnpackedFmu(pattern));
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const std::string name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    unpacked->entries_.push_back(name);
    // Refuses empty names, absolute paths and any name containing "..", even one such as a..b, so
    // no entry is written outside the folder; the name is already in entries_, but the object is
    // discarded on return.
    if (name.empty() || name.front() == '/' || name.find("..") != std::string::npos) {
      error = "unsafe entry name " + name;
      zip_close(archive);
      return nullptr;
    }
    const fs::path to = fs::path(unpacked->folder_) / name;
    // Names ending in '/' are folders: they are created and no data is read.
    if (name.back() == '/') {
      fs::create_directories(to);
      continue;
    }
    // Parent folders are made first because an archive may list a file before its folder, or
    // without it.
    fs::create_directories(to.parent_path());
    if (!write_entry(archive, i, to, error)) {
      zip_close(archive);
      return nullptr;
    }
  }
  zip_close(archive);
  return unpacked;
}

// The error_code overload keeps a failed removal from throwing out of the destructor.
UnpackedFmu::~UnpackedFmu() {
  std::error_code ec;
  fs::remove_all(folder_, ec);
}

// Returns the whole file as bytes; if the file cannot be opened, the result is empty.
std::string UnpackedFmu::description() const {
  std::ifstream in(fs::path(folder_) / "modelDescription.xml", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Only builds the path, e.g. <folder>/binaries/linux64/Gyrex__Gyrex.so; nothing here checks that
// the file exists.
std::string UnpackedFmu::binary(const std::string& model_identifier) const {
  return (fs::path(folder_) / "binaries" / "linux64" / (model_identifier + ".so")).string();
}

std::unique_ptr<FmuBinary> FmuBinary::load(const std::string& path, std::string& error) {
  // RTLD_NOW makes unresolved symbols fail here rather than at a later call; RTLD_LOCAL keeps this
  // library's fmi2 names from resolving those of a library loaded afterwards.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    error = "cannot load " + path + ": " + (reason != nullptr ? reason : "unknown error");
    return nullptr;
  }
  std::unique_ptr<FmuBinary> binary(new FmuBinary(handle));
  std::string missing;
// Expanded once per FMI 2.0 function: looks up the plain name and, when it is absent, appends it
// to `missing`, comma-separated, giving e.g. "lacks fmi2GetReal, fmi2SetReal".
#define HARROW_TEST_FMI2_LOOK_UP(result, name, parameters)                \
  binary->api_.name = reinterpret_cast<name##TYPE>(dlsym(handle, #name)); \
  if (binary->api_.name == nullptr)                                       \
    missing += std::string(missing.empty() ? "" : ", ") + #name;
  HARROW_FMI2_FUNCTIONS(HARROW_TEST_FMI2_LOOK_UP)
#undef HARROW_TEST_FMI2_LOOK_UP
  if (!missing.empty()) {
    // Returning null destroys `binary`, whose destructor closes the library.
    error = path + " lacks " + missing;
    return nullptr;
  }
  return binary;
}

FmuBinary::~FmuBinary() { dlclose(handle_); }

// componentEnvironment carries this object's address to the static logger, so the recorder must
// stay at this address while any instance made with these callbacks lives.
LogRecorder::LogRecorder() {
  callbacks_.logger = logger;
  callbacks_.allocateMemory = std::calloc;
  callbacks_.freeMemory = std::free;
  callbacks_.stepFinished = nullptr;
  callbacks_.componentEnvironment = this;
}

void LogRecorder::logger(fmi2ComponentEnvironment environment, fmi2String instance_name, fmi2Status status,
                         fmi2String category, fmi2String message, ...) {
  auto* self = static_cast<LogRecorder*>(environment);
  // The formatted text is cut at 4095 characters; a null message leaves it empty.
  char text[4096] = "";
  va_list arguments;
  va_start(arguments, message);
  if (message != nullptr)
    std::vsnprintf(text, sizeof text, message, arguments);
  va_end(arguments);
  // Null strings are recorded as "(null)", so a record never holds a null pointer.
  self->records_.push_back({instance_name != nullptr ? instance_name : "(null)", status,
                            category != nullptr ? category : "(null)",
                            message != nullptr ? message : "(null)", text});
}

// Each line reads "[status category] format", with the status as its number and the unformatted
// format string rather than the formatted text.
std::string LogRecorder::all() const {
  std::string text;
  for (const LogRecord& r : records_)
    text += "[" + std::to_string(r.status) + " " + r.category + "] " + r.message + "\n";
  return text;
}

}  // namespace harrow::test
