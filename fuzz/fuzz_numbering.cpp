// Fuzzes chapter renumbering: chntonum and bhtonum agree with literal versions, and a
// title bhtonum rewrites keeps everything up to its first 第 and from the word that ends
// its number on (its first 章; else 节; else the first of 回 卷 部 集 册 篇 behind the 第),
// with ASCII digits between (three, or more for a number of 1000 and up); a second pass
// changes nothing, since digits are no Chinese numeral.
#include <cstdint>
#include <string>

#include "fuzz_split.hpp"
#include "heading/numbering.hpp"
#include "reference.hpp"

namespace {

using filefg::fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);

  if (filefg::chntonum(text) != filefg::ref::chntonum(text)) fail("chntonum differs");

  const std::string out = filefg::bhtonum(text);
  if (out != filefg::ref::bhtonum(text)) fail("bhtonum differs");
  if (out == text) return 0;

  const filefg::ref::NumberSpan span = filefg::ref::number_span(text);
  const std::size_t p = span.p, end = span.end;
  if (p == 0 || end <= p) fail("rewritten without 第 before the word that ends its number");
  const std::size_t prefix = p + 1;  // bytes up to and including 第
  const std::size_t suffix = text.size() - (end - 1);
  if (out.size() < prefix + 3 + suffix) fail("rewritten length");
  const std::size_t digits = out.size() - prefix - suffix;
  if (out.compare(0, prefix, text, 0, prefix) != 0) fail("prefix changed");
  for (std::size_t k = prefix; k < prefix + digits; ++k)
    if (out[k] < '0' || out[k] > '9') fail("not digits");
  if (digits > 3 && out[prefix] == '0') fail("a number of four digits or more padded");
  if (out.compare(prefix + digits, std::string::npos, text, end - 1, std::string::npos) != 0)
    fail("suffix changed");
  if (filefg::bhtonum(out) != out) fail("second pass changed the title");
  return 0;
}
