// Every name here follows the tree's naming rule: scripts/lint.sh reports nothing for it.
#define HARROW_NAMING_EXAMPLE 1

namespace naming_example {

template <class Value>
struct ValueBox {
  Value value;
};

class Holder {
 public:
  static constexpr int kLimit = 3;
  int read_value() const { return hidden_; }

 private:
  int hidden_ = 0;
  static int instances_;
};

enum class Colour { kRed, kGreen };

constexpr int kMaxCount = 3;

int add_one(int some_parameter) {
  const int local_value = some_parameter;
  constexpr int kStep = 1;
  return local_value + kStep;
}

}  // namespace naming_example
