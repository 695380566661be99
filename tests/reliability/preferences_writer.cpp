// Writes the preferences file the way the runtime does, for the tests that kill it or limit its
// file size from outside.
//
//   reliability_preferences_writer once FILE SIZE   one write of a SIZE-byte Position value:
//                                                   exit 0 written, 3 refused
//   reliability_preferences_writer loop FILE SIZE   writes values of SIZE bytes, 'a' then 'b'
//                                                   then 'a' ..., until killed
//
// In the loop it reports on its standard output, unbuffered: 'r' once it is inside the loop,
// then the fill of each value it finished writing. A test kills it at moments counted from
// these reports, not from its start, which a busy machine or a sanitizer can delay at will.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "preferences.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s once|loop FILE SIZE\n", argv[0]);
    return 2;
  }
  const std::string mode = argv[1];
  const std::string file = argv[2];
  const auto size = static_cast<std::size_t>(std::strtoull(argv[3], nullptr, 10));
  if (mode == "once") {
    return harrow::runtime::write_preferences(file, "Window", {{"Position", std::string(size, '7')}}) ? 0 : 3;
  }
  if (mode != "loop") {
    return 2;
  }
  const auto report = [](char c) { return write(STDOUT_FILENO, &c, 1) == 1; };
  if (!report('r')) {
    return 4;
  }
  for (unsigned long n = 0;; ++n) {
    const char fill = (n % 2 == 0) ? 'a' : 'b';
    if (!harrow::runtime::write_preferences(file, "Window", {{"Position", std::string(size, fill)}})) {
      return 3;
    }
    if (!report(fill)) {
      return 4;
    }
  }
}
