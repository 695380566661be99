// glyphbank loaded the way outside consumers load it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harrow/fonts/font_table_data.h"
#include "harrow/testing/symbols.h"

namespace {

using GetFontsTable = const vgl_font_set* (*)();

// Deleter that makes the unique_ptr close the dlopen handle on every exit, including failed
// assertions.
struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

TEST(Glyphbank, TableIsByteIdenticalToTheProgramsCopy) {
  // RTLD_NOW resolves every symbol at load, and RTLD_LOCAL adds none to the global namespace.
  std::unique_ptr<void, LibraryCloser> library(dlopen(GLYPHBANK_PATH, RTLD_NOW | RTLD_LOCAL));
  ASSERT_NE(library, nullptr) << dlerror();
  const auto get_fonts_table = reinterpret_cast<GetFontsTable>(dlsym(library.get(), "getFontsTable"));
  ASSERT_NE(get_fonts_table, nullptr) << dlerror();

  const vgl_font_set* theirs = get_fonts_table();
  const auto ours = harrow::fonts::program_font_table_bytes();
  ASSERT_NE(theirs, nullptr);
  // The pointers must differ, so equal bytes prove a second copy rather than the program's own
  // table.
  EXPECT_NE(static_cast<const void*>(theirs), static_cast<const void*>(ours.data()))
      << "glyphbank must carry its own copy";
  ASSERT_EQ(theirs->table_size, ours.size());
  EXPECT_EQ(std::memcmp(theirs, ours.data(), ours.size()), 0);
}

TEST(Glyphbank, ExportsGetFontsTableAndNothingElse) {
  // The library's dynamic symbol table may define getFontsTable alone.
  EXPECT_EQ(harrow::testing::defined_dynamic_symbols(GLYPHBANK_PATH),
            std::vector<std::string>{"getFontsTable"});
}

}  // namespace
