// Fuzzes the level-3 rule list: RuleList, mark3match and a literal version of the rules
// agree, and numcheck agrees with its literal version in every mode.
#include <cstdint>
#include <string>

#include "fuzz_split.hpp"
#include "heading/mark3.hpp"
#include "reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const unsigned char mode = data[0];
  const auto f = filefg::fuzz::fields(data + 1, size - 1, 2);
  const std::string rules(f[0]), line(f[1]);

  const std::int32_t answer = filefg::mark3match(rules, line);
  const bool by_list = filefg::RuleList(rules).matches(line);
  const std::int32_t want = filefg::ref::mark3match(rules, line);
  if (answer != want || by_list != (want == 1)) {
    filefg::fuzz::fail("mark3match differs: mark3match=" + std::to_string(answer) +
                       " RuleList=" + std::to_string(by_list) + " literal=" + std::to_string(want));
  }
  // The rule text doubles as a separator for the number test.
  const std::int32_t num = filefg::numcheck(rules, line, mode);
  const std::int32_t num_want = filefg::ref::numcheck(rules, line, mode == 1 ? 1 : 2);
  if (num != num_want) {
    filefg::fuzz::fail("numcheck differs: numcheck(mode " + std::to_string(mode) +
                       ")=" + std::to_string(num) + " literal=" + std::to_string(num_want));
  }
  return 0;
}
