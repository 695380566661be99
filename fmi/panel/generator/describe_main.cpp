// Writes the panel FMU's modelDescription.xml: the build runs it once. It writes the text the
// FMU's own fmi2Instantiate checks its guid against (the same table, the same code).

#include <fstream>
#include <iostream>

#include "panel_variables.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTPUT.xml\n";
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << harrow::panel_fmu::panel_description().xml;
  out.close();
  if (!out) {
    std::cerr << argv[0] << ": cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
