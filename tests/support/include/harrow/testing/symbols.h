#ifndef HARROW_TESTING_SYMBOLS_H
#define HARROW_TESTING_SYMBOLS_H

// What a shared library exports, as the toolchain's nm lists it: the check that a library
// exports its interface and nothing else.

#include <string>
#include <vector>

namespace harrow::testing {

// Names of the dynamic symbols `library` defines (nm -D --defined-only), in nm's order; empty
// when nm cannot be run.
std::vector<std::string> defined_dynamic_symbols(const std::string& library);

}  // namespace harrow::testing

#endif
