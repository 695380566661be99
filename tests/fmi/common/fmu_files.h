#ifndef HARROW_TESTS_FMI_FMU_FILES_H
#define HARROW_TESTS_FMI_FMU_FILES_H

// An FMU as an outside importer handles it: the archive unzipped into a private folder, its
// description read, its binary loaded with dlopen and reached through the FMI functions only.

#include <harrow/fmi/fmi2.h>

#include <memory>
#include <string>
#include <vector>

namespace harrow::test {

// The archive's entries written under a fresh temporary folder, removed with the object.
class UnpackedFmu {
 public:
  // Null, and the reason in `error`, when the archive cannot be read.
  static std::unique_ptr<UnpackedFmu> unpack(const std::string& archive, std::string& error);
  ~UnpackedFmu();
  UnpackedFmu(const UnpackedFmu&) = delete;
  UnpackedFmu& operator=(const UnpackedFmu&) = delete;

  const std::string& folder() const { return folder_; }
  const std::vector<std::string>& entries() const { return entries_; }
  std::string description() const;  // the text of modelDescription.xml
  std::string binary(const std::string& model_identifier) const;

 private:
  explicit UnpackedFmu(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
  std::vector<std::string> entries_;
};

// Every FMI 2.0 function, looked up by its plain name.
struct Fmi2Api {
#define HARROW_TEST_FMI2_MEMBER(result, name, parameters) name##TYPE name = nullptr;
  HARROW_FMI2_FUNCTIONS(HARROW_TEST_FMI2_MEMBER)
#undef HARROW_TEST_FMI2_MEMBER
};

class FmuBinary {
 public:
  // Null, and the reason in `error`, when the library does not load or lacks a function.
  static std::unique_ptr<FmuBinary> load(const std::string& path, std::string& error);
  ~FmuBinary();
  FmuBinary(const FmuBinary&) = delete;
  FmuBinary& operator=(const FmuBinary&) = delete;

  const Fmi2Api& api() const { return api_; }

 private:
  explicit FmuBinary(void* handle) : handle_(handle) {}
  void* handle_;
  Fmi2Api api_;
};

// What the FMU sent to the importer's logger.
struct LogRecord {
  std::string instance_name;
  fmi2Status status;
  std::string category;
  std::string format;   // the message argument as the FMU passed it
  std::string message;  // formatted as a printf-style logger formats it
};

// The callbacks an importer hands to fmi2Instantiate, recording every message.
class LogRecorder {
 public:
  LogRecorder();
  const fmi2CallbackFunctions& callbacks() const { return callbacks_; }
  const std::vector<LogRecord>& records() const { return records_; }
  void clear() { records_.clear(); }
  // Every message so far, one a line, for failure output.
  std::string all() const;

 private:
  static void logger(fmi2ComponentEnvironment environment, fmi2String instance_name, fmi2Status status,
                     fmi2String category, fmi2String message, ...);
  fmi2CallbackFunctions callbacks_{};
  std::vector<LogRecord> records_;
};

}  // namespace harrow::test

#endif
