/*
 * Lists the defined dynamic symbols of a library by running the nm at HARROW_NM through popen
 * under a 60 s timeout. The first whitespace-separated field of each POSIX-format line is taken as
 * the name, and the list is empty if popen fails.
 */
#include "harrow/testing/symbols.h"

#include <cstdio>
#include <memory>
#include <sstream>

namespace harrow::testing {

std::vector<std::string> defined_dynamic_symbols(const std::string& library) {
  const std::string command =
      "timeout 60 " + std::string(HARROW_NM) + " -D --defined-only --format=posix '" + library + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::vector<std::string> names;
  if (!pipe) {
    return names;
  }
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name) {
      names.push_back(name);
    }
  }
  return names;
}

}  // namespace harrow::testing
