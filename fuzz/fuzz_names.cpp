// Fuzzes the name operations: repl_substr and filetoright agree with literal versions,
// and a name never holds "/", ".", ",", "?", a tab or "*", nor a "\" that is not the
// second byte of a double-byte character. A name begins or ends with a blank only where
// removing a tab, "*", "/" or "\" (the last step, after trimming) laid one bare.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_split.hpp"
#include "reference.hpp"
#include "split/names.hpp"

namespace {

using filefg::fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto f = filefg::fuzz::fields(data, size, 3);
  const std::string target(f[0]), replacement(f[1]), text(f[2]);
  if (filefg::repl_substr(target, replacement, text) !=
      filefg::ref::repl_substr(target, replacement, text))
    fail("repl_substr differs");

  const std::string whole(reinterpret_cast<const char*>(data), size);
  const std::string name = filefg::filetoright(whole);
  if (name != filefg::ref::filetoright(whole)) fail("filetoright differs");

  if (name.find_first_of("/.,?\t*") != std::string::npos) fail("forbidden byte in name");
  const std::vector<bool> starts = filefg::ref::char_starts(name);
  for (std::size_t i = 0; i < name.size(); ++i)
    if (name[i] == '\\' && starts[i]) fail("backslash outside a double-byte character");
  if (!name.empty()) {
    const bool blank_end = static_cast<unsigned char>(name.front()) <= 0x20 ||
                           static_cast<unsigned char>(name.back()) <= 0x20;
    if (blank_end && whole.find_first_of("\t*/\\") == std::string::npos)
      fail("name begins or ends with a blank");
  }
  return 0;
}
