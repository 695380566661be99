#ifndef HARROW_TESTS_MODELS_MODEL_PLUGIN_FIXTURE_H
#define HARROW_TESTS_MODELS_MODEL_PLUGIN_FIXTURE_H

// Loads a model plug-in the way a simulator does (dlopen + dlsym), fresh for every test.

#include "model_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace harrow::test {

// Loads `path`, failing the current test when the library or one of its exports is missing.
inline std::unique_ptr<sim::ModelLibrary> load_model(const char* path, int flags = RTLD_NOW | RTLD_LOCAL) {
  std::string error;
  auto library = sim::ModelLibrary::open(path, flags, error);
  EXPECT_NE(library, nullptr) << path << ": " << error;
  return library;
}

template <class T>
T* exported(const sim::ModelLibrary& library, const char* name) {
  T* const object = library.data<T>(name);
  EXPECT_NE(object, nullptr) << "no export " << name;
  return object;
}

template <class T>
std::vector<unsigned char> bytes_of(const T& object) {
  const auto* p = reinterpret_cast<const unsigned char*>(&object);
  return std::vector<unsigned char>(p, p + sizeof(T));
}

template <class T>
bool all_zero(const T& object) {
  for (unsigned char b : bytes_of(object)) {
    if (b != 0)
      return false;
  }
  return true;
}

// A model library with its two records, initialised with a hook record of its own.
template <class Inputs, class Context>
class ModelFixture : public ::testing::Test {
 protected:
  explicit ModelFixture(const char* path) : path_(path) {}

  void SetUp() override {
    library_ = load_model(path_);
    ASSERT_NE(library_, nullptr);
    in_ = exported<Inputs>(*library_, "inputs_ctx");
    out_ = exported<Context>(*library_, "outputs_ctx");
    ASSERT_TRUE(in_ != nullptr && out_ != nullptr);
    pmi().init_values(&simulator_);
    ASSERT_EQ(pmi().init(), 1);
  }

  const sim::PmiApi& pmi() const { return library_->api(); }

  template <class F>
  F* function(const char* name) const {
    F* const f = reinterpret_cast<F*>(library_->symbol(name));
    EXPECT_NE(f, nullptr) << "no export " << name;
    return f;
  }

  std::unique_ptr<sim::ModelLibrary> library_;
  Inputs* in_ = nullptr;
  Context* out_ = nullptr;
  PmiSimulator simulator_{};

 private:
  const char* path_;
};

}  // namespace harrow::test

#endif
