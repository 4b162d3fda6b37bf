// Reading a book of a known encoding into the engine's text, block by block: GBK as it is,
// UTF-8 through the engine codec, GB18030 one character at a time, Big5 and UTF-16 through
// their fast decoders.
#include "encoding/decoder.hpp"

#include <cstring>

#include "encoding/engine_text.hpp"
#include "encoding/stretch.hpp"
#include "encoding/tables.hpp"

namespace filefg {

SourceDecoder::SourceDecoder(SourceEncoding encoding, std::size_t bom)
    : encoding_(encoding == SourceEncoding::automatic ? SourceEncoding::gbk : encoding),
      skip_(bom) {}

void SourceDecoder::note_bad(std::size_t at_in_out, std::size_t out_start) {
  if (first_bad_ == static_cast<std::uint64_t>(-1)) first_bad_ = emitted_ + (at_in_out - out_start);
}

void SourceDecoder::feed(std::string_view block, std::string& out) {
  if (skip_ > 0) {
    const std::size_t k = std::min(skip_, block.size());
    block.remove_prefix(k);
    skip_ -= k;
  }
  if (block.empty()) return;
  if (!carry_.empty()) {
    // The character cut off by the last block is completed from this one's first bytes.
    std::string joined = carry_;
    const std::size_t head = std::min<std::size_t>(block.size(), 8);
    joined.append(block.substr(0, head));
    const std::size_t taken = convert(joined.data(), joined.size(), false, out);
    if (taken < carry_.size() || head == block.size()) {
      carry_ = joined.substr(taken);
      if (head == block.size()) return;
      // Not reached: eight more bytes always complete the character or show it malformed.
      block.remove_prefix(head);
    } else {
      block.remove_prefix(taken - carry_.size());
      carry_.clear();
    }
  }
  const std::size_t taken = convert(block.data(), block.size(), false, out);
  carry_.append(block.substr(taken));
}

void SourceDecoder::finish(std::string& out) {
  if (carry_.empty()) return;
  const std::string rest = std::move(carry_);
  carry_.clear();
  convert(rest.data(), rest.size(), true, out);
}

std::size_t SourceDecoder::convert(const char* p, std::size_t n, bool final, std::string& out) {
  const std::size_t start = out.size();
  auto done = [&](std::size_t taken) {
    emitted_ += out.size() - start;
    return taken;
  };
  const auto* b = reinterpret_cast<const unsigned char*>(p);
  const auto* e = b + n;

  switch (encoding_) {
    case SourceEncoding::automatic:
    case SourceEncoding::gbk: {
      out.append(p, n);
      for (const char* z = p;
           (z = static_cast<const char*>(std::memchr(z, 0, static_cast<std::size_t>(p + n - z))));
           ++z)
        ++counts_.zeros;
      return done(n);
    }
    case SourceEncoding::utf8: {
      const std::size_t bad_before = counts_.bad;
      counts_.first_bad_at = static_cast<std::size_t>(-1);
      const std::size_t taken = utf8_to_engine_append(p, n, final, out, counts_);
      if (counts_.bad > bad_before) note_bad(counts_.first_bad_at, start);
      return done(taken);
    }
    default:
      break;
  }

  if (encoding_ != SourceEncoding::gb18030) {
    const std::size_t bad_before = counts_.bad;
    counts_.first_bad_at = static_cast<std::size_t>(-1);
    if (!scratch_) scratch_ = std::make_unique<unsigned char[]>(stretch::kPartRoom);
    const std::size_t taken =
        encoding_ == SourceEncoding::big5
            ? stretch::decode_in_parts(b, e, final, out, scratch_.get(), counts_, stretch::big5)
        : encoding_ == SourceEncoding::utf16le
            ? stretch::decode_in_parts(b, e, final, out, scratch_.get(), counts_, stretch::utf16le)
            : stretch::decode_in_parts(b, e, final, out, scratch_.get(), counts_, stretch::utf16be);
    if (counts_.bad > bad_before) note_bad(counts_.first_bad_at, start);
    return done(taken);
  }

  // GB18030, one character at a time into room for the most it can need: four bytes for
  // each byte read.
  out.resize(start + 4 * n + 8);
  auto* w0 = reinterpret_cast<unsigned char*>(out.data()) + start;
  unsigned char* w = w0;
  const unsigned char* r = b;
  auto bad = [&]() {
    ++counts_.bad;
    note_bad(start + static_cast<std::size_t>(w - w0), start);
    w += engine_encode(kReplacementChar, w);
  };
  while (r < e) {
    const unsigned c = *r;
    if (c < 0x80) {
      if (c == 0) ++counts_.zeros;
      *w++ = *r++;
      continue;
    }
    const std::ptrdiff_t left = e - r;
    // A lead byte whose character the end of the block may cut waits for the next bytes.
    const auto lead = [](unsigned b) { return b >= 0x81 && b <= 0xFE; };
    if (!final && lead(c) &&
        (left == 1 || (left < 4 && r[1] >= 0x30 && r[1] <= 0x39 && (left == 2 || lead(r[2])))))
      break;
    if (left >= 2 && gb18030_pair_same(r[0], r[1])) {
      w[0] = r[0];
      w[1] = r[1];
      w += 2;
      r += 2;
      continue;
    }
    char32_t cp;
    const std::size_t len = gb18030_decode(r, e, cp);
    r += len;
    if (cp == kReplacementChar && len == 1)
      bad();
    else
      w += engine_encode(cp, w);
  }
  out.resize(start + static_cast<std::size_t>(w - w0));
  return done(static_cast<std::size_t>(r - b));
}

}  // namespace filefg
