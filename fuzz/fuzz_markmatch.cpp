// Fuzzes the heading pattern matcher: the compiled Pattern, markmatch and a literal
// gap-table version must give the same answer for every pattern and line.
#include <cstdint>
#include <string>

#include "fuzz_split.hpp"
#include "heading/markmatch.hpp"
#include "reference.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto f = filefg::fuzz::fields(data, size, 2);
  const std::string pattern(f[0]), line(f[1]);

  const filefg::Pattern compiled(pattern);
  const std::int32_t answer = filefg::markmatch(pattern, line);
  const bool by_pattern = compiled.matches(line);
  const std::int32_t want = filefg::ref::markmatch(pattern, line);
  if (answer != want || by_pattern != (want == 1) || (answer == 1 && !compiled.can_match())) {
    filefg::fuzz::fail("markmatch differs: markmatch=" + std::to_string(answer) + " Pattern=" +
                       std::to_string(by_pattern) + " literal=" + std::to_string(want) +
                       " can_match=" + std::to_string(compiled.can_match()));
  }
  return 0;
}
