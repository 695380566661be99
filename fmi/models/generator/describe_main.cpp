// Writes the modelDescription.xml of the model this program is linked with: the build runs it
// once per FMU. It describes the model exactly as the FMU's own fmi2Instantiate does (the same
// code over the same tables), so the guid it writes is the one the binary accepts.

#include "model_interface.h"
#include "model_self.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: " << argv[0] << " OUTPUT.xml\n";
    return 2;
  }
  PmiSimulator simulator{};
  PmiInitValues(&simulator);
  PmiInit();
  std::string error;
  const auto self = harrow::fmi::describe_self(error);
  if (!self) {
    std::cerr << argv[0] << ": " << error << '\n';
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << self->description.xml;
  out.close();
  if (!out) {
    std::cerr << argv[0] << ": cannot write " << argv[1] << '\n';
    return 1;
  }
  return 0;
}
