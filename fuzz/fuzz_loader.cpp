// Fuzzes the source loader's conversions: decode_source follows the byte-order mark, the
// UTF-8 scan and fixnbsp exactly as a literal composition of the steps does; isutf8 and
// fixnbsp agree with literal versions; utf8_to_ansi equals wide_to_ansi(utf8_to_wide),
// never outgrows its input (every character takes at least as many UTF-8 bytes as GBK
// bytes) and holds no NUL.
#include <cstdint>
#include <string>

#include "fuzz_split.hpp"
#include "reference.hpp"
#include "source/loader.hpp"
#include "source/util_utf8.hpp"

namespace {

using filefg::fuzz::fail;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const bool scan = filefg::isutf8(bytes.data(), static_cast<std::int64_t>(bytes.size()));
  if (scan != filefg::ref::isutf8(bytes)) fail("isutf8 differs");

  const std::string fixed = filefg::fixnbsp(bytes);
  if (fixed != filefg::ref::fixnbsp(bytes)) fail("fixnbsp differs");

  const std::string ansi = filefg::utf8_to_ansi(bytes);
  if (ansi != filefg::wide_to_ansi(filefg::utf8_to_wide(bytes))) fail("utf8_to_ansi differs");
  if (ansi.size() > bytes.size()) fail("utf8_to_ansi outgrew its input");
  if (ansi.find('\0') != std::string::npos) fail("NUL in converted text");

  std::string want;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0)
    want = filefg::utf8_to_ansi(filefg::ref::fixnbsp(bytes).substr(3));
  else if (scan)
    want = filefg::utf8_to_ansi(fixed);
  else
    want = bytes;
  if (filefg::decode_source(bytes) != want) fail("decode_source differs");
  return 0;
}
