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

namespace {

using GetFontsTable = const vgl_font_set* (*)();

struct LibraryCloser {
  void operator()(void* handle) const { dlclose(handle); }
};

TEST(Glyphbank, TableIsByteIdenticalToTheProgramsCopy) {
  std::unique_ptr<void, LibraryCloser> library(dlopen(GLYPHBANK_PATH, RTLD_NOW | RTLD_LOCAL));
  ASSERT_NE(library, nullptr) << dlerror();
  const auto get_fonts_table = reinterpret_cast<GetFontsTable>(dlsym(library.get(), "getFontsTable"));
  ASSERT_NE(get_fonts_table, nullptr) << dlerror();

  const vgl_font_set* theirs = get_fonts_table();
  const auto ours = harrow::fonts::program_font_table_bytes();
  ASSERT_NE(theirs, nullptr);
  EXPECT_NE(static_cast<const void*>(theirs), static_cast<const void*>(ours.data()))
      << "glyphbank must carry its own copy";
  ASSERT_EQ(theirs->table_size, ours.size());
  EXPECT_EQ(std::memcmp(theirs, ours.data(), ours.size()), 0);
}

std::vector<std::string> defined_dynamic_symbols(const std::string& library) {
  const std::string command = std::string(NM_PATH) + " -D --defined-only '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> names;
  if (!pipe)
    return names;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name)
      names.push_back(name);
  }
  return names;
}

TEST(Glyphbank, ExportsGetFontsTableAndNothingElse) {
  EXPECT_EQ(defined_dynamic_symbols(GLYPHBANK_PATH), std::vector<std::string>{"getFontsTable"});
}

}  // namespace
