// Fuzzes the heading pattern matcher: the compiled Pattern, markmatch and a literal
// gap-table version must give the same answer for every pattern and line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    std::fprintf(stderr, "markmatch=%d Pattern=%d literal=%d can_match=%d\n", answer, by_pattern,
                 want, compiled.can_match());
    filefg::fuzz::fail("markmatch differs");
  }
  return 0;
}
