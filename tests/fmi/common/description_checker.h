#ifndef HARROW_TESTS_FMI_DESCRIPTION_CHECKER_H
#define HARROW_TESTS_FMI_DESCRIPTION_CHECKER_H

// The rules a Co-Simulation modelDescription.xml must keep, written from the FMI 2.0 rules
// alone, as a table of named rules: nothing here comes from the code that writes the
// descriptions.

#include <pugixml.hpp>

#include <string>
#include <vector>

namespace harrow::test {

struct DescriptionRule {
  const char* name;
  // The violations of the rule in `description`, one text each; empty when it keeps the rule.
  std::vector<std::string> (*check)(const pugi::xml_document& description);
};

const std::vector<DescriptionRule>& description_rules();

// Every violation of every rule, each prefixed with its rule's name.
std::vector<std::string> check_description(const pugi::xml_document& description);

}  // namespace harrow::test

#endif
