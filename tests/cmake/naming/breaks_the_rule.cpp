// Each name below breaks the tree's naming rule once; naming_rule_cases.sh expects every one of
// them in the report of scripts/lint.sh, and none of the names in the marked block.
#define harrowLowerMacro 1

namespace BadNamespace {

struct lower_record {
  int value;
};

class Holder {
 public:
  int readValue() const { return hidden; }

 private:
  int hidden = 0;
};

enum class Colour { red, kGreen };

const int max_count = 3;

int camelCaseFunction(int someParameter) {
  int localCamel = someParameter;
  return localCamel;
}

// NOLINTBEGIN(readability-identifier-naming): names an interface fixes
int InterfaceExport(int interfaceParameter) { return interfaceParameter; }
// NOLINTEND(readability-identifier-naming)

}  // namespace BadNamespace
