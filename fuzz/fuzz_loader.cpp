// Fuzzes the reading of a book's bytes: the quick UTF-8 test agrees with a literal version;
// UTF-8 becomes the engine's text as one decode_utf8 and one engine_encode per character
// make it, and well-formed UTF-8 comes back from the engine's text byte for byte; each
// decoder (GBK, GB18030, Big5, UTF-8, UTF-16 and Windows-1252) gives the same text, counts
// and first malformed byte whether the bytes come whole or in blocks cut anywhere; and
// Windows-1252, which has a character for every byte, finds no bad byte and reads the first
// bytes fed one at a time (past its sixteen-bytes-at-once ASCII road) as it reads them whole.
#include <cstdint>
#include <string>

#include "encoding/decoder.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/utf8.hpp"
#include "fuzz_split.hpp"
#include "reference.hpp"

namespace {

using filefg::fuzz::fail;

struct Decoded {
  std::string text;
  std::size_t bad = 0, zeros = 0;
  std::uint64_t first_bad = 0;
  bool operator==(const Decoded&) const = default;
};

// The bytes through a decoder, in blocks that end at the cuts (offsets, in order).
Decoded decode(filefg::SourceEncoding e, std::string_view bytes, const std::string& cuts) {
  filefg::SourceDecoder d(e, 0);
  Decoded out;
  std::size_t at = 0;
  for (unsigned char c : cuts) {
    const std::size_t n = std::min<std::size_t>(c, bytes.size() - at);
    d.feed(bytes.substr(at, n), out.text);
    at += n;
  }
  d.feed(bytes.substr(at), out.text);
  d.finish(out.text);
  out.bad = d.bad_bytes();
  out.zeros = d.zero_bytes();
  out.first_bad = d.first_bad_offset();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  if (filefg::isutf8(bytes.data(), static_cast<std::int64_t>(bytes.size())) !=
      filefg::ref::isutf8(bytes))
    fail("isutf8 differs");

  std::string slow;
  const auto* r = reinterpret_cast<const unsigned char*>(bytes.data());
  const auto* e = r + bytes.size();
  std::size_t bad = 0;
  while (r < e) {
    char32_t cp;
    const std::size_t len = filefg::decode_utf8(r, e, cp);
    if (cp == filefg::kReplacementChar && len == 1) ++bad;
    r += len;
    filefg::engine_append(slow, cp);
  }
  const std::string engine = filefg::utf8_to_engine(bytes);
  if (engine != slow) fail("utf8_to_engine differs from the one-character road");
  if (bad == 0) {
    std::string back;
    filefg::engine_to_utf8(engine, back);
    if (back != bytes) fail("well-formed UTF-8 does not come back from the engine's text");
  }

  // Cuts from the input's own first bytes, so the fuzzer steers them.
  const std::string cuts = bytes.substr(0, std::min<std::size_t>(bytes.size(), 6));
  for (filefg::SourceEncoding enc :
       {filefg::SourceEncoding::gbk, filefg::SourceEncoding::gb18030, filefg::SourceEncoding::big5,
        filefg::SourceEncoding::utf8, filefg::SourceEncoding::utf16le,
        filefg::SourceEncoding::utf16be, filefg::SourceEncoding::windows1252})
    if (!(decode(enc, bytes, cuts) == decode(enc, bytes, std::string())))
      fail("a decoder gives another text in blocks");

  if (decode(filefg::SourceEncoding::windows1252, bytes, std::string()).bad != 0)
    fail("Windows-1252 finds a bad byte");
  // One byte a feed over the first 64 bytes (each feed costs a decoder call; 64 bytes cross
  // the sixteen-byte steps four times).
  const std::string head = bytes.substr(0, std::min<std::size_t>(bytes.size(), 64));
  if (!(decode(filefg::SourceEncoding::windows1252, head, std::string(head.size(), '\1')) ==
        decode(filefg::SourceEncoding::windows1252, head, std::string())))
    fail("Windows-1252 reads bytes fed one at a time otherwise");
  return 0;
}
