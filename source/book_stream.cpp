// The two passes over a book read in blocks: the survey and the stream of lines.
#include "source/book_stream.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "source/util_utf8.hpp"
#include "text/lines.hpp"

namespace filefg {

namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

// A checksum of one block, two independent lanes of eight bytes so that the multiplies
// overlap. It only has to tell a block that was rewritten from the one read before.
std::uint64_t checksum(const char* p, std::size_t n) noexcept {
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t a = 0x243F6A8885A308D3ull ^ n, b = 0x13198A2E03707344ull;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    std::uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, p + i + 8, 8);
    a = (a ^ x) * kMul;
    b = (b ^ y) * kMul;
    a ^= a >> 29;
    b ^= b >> 29;
  }
  for (; i < n; ++i) a = (a ^ static_cast<unsigned char>(p[i])) * kMul;
  return a ^ (b * 0xC2B2AE3D27D4EB4Full);
}

// The UTF-8 scan of the loader over a book that comes in blocks: a sequence cut by the
// end of a block is finished with the first bytes of the next one.
class Utf8Scan {
 public:
  void feed(const unsigned char* p, std::size_t n) noexcept {
    if (!ok_ || n == 0) return;
    // The bytes behind the cut lead of the block before had to be continuation bytes once
    // the book goes on (at the very end of the book they are not looked at).
    if (tail_bad_) {
      ok_ = false;
      return;
    }
    std::size_t i = 0;
    for (; need_ > 0 && i < n; ++i, --need_) {
      if ((p[i] & 0xC0) != 0x80) {
        ok_ = false;
        return;
      }
    }
    if (i == n) return;
    // The last lead byte among the last three, when its sequence runs past the block.
    std::size_t end = n;
    for (std::size_t k = 1; k <= 3 && k <= n - i; ++k) {
      const unsigned char c = p[n - k];
      if (c < 0x80 || c >= 0xF5) break;
      if (c >= 0xC0) {
        const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len > k) {
          end = n - k;
          need_ = static_cast<unsigned>(len - k);
        }
        break;
      }
    }
    if (end < n) {
      // A sequence that begins just before the cut lead and runs into it is broken: the
      // scan below would take it for one cut off by the end of its buffer.
      for (std::size_t j = 1; j <= 3 && j <= end - i; ++j) {
        const unsigned char c = p[end - j];
        if (c < 0x80) break;
        if (c >= 0xC0) {
          const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
          if (len > j) {
            ok_ = false;
            return;
          }
          break;
        }
      }
      for (std::size_t k = end + 1; k < n; ++k)
        if ((p[k] & 0xC0) != 0x80) tail_bad_ = true;
    }
    ok_ = scan_utf8(reinterpret_cast<const char*>(p + i), end - i) &&
          scan_utf8(reinterpret_cast<const char*>(p + end), n - end);
  }
  // A sequence cut off by the end of the book ends the scan with yes.
  bool ok() const noexcept { return ok_; }

 private:
  bool ok_ = true;
  bool tail_bad_ = false;
  unsigned need_ = 0;
};

// Line breaks in [p, p + n) as split_lines counts them: each LF, and each CR not followed
// by LF. A CR at the very end is left for the caller, who knows the byte after it.
std::size_t count_breaks(const unsigned char* p, std::size_t n) noexcept {
  if (n == 0) return 0;
  std::size_t c = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each against the byte behind it.
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; i + 17 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
    const auto mask =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), lone_cr)));
    c += static_cast<std::size_t>(__builtin_popcount(mask));
  }
#endif
  for (; i + 1 < n; ++i)
    c += static_cast<std::size_t>((p[i] == '\n') | ((p[i] == '\r') & (p[i + 1] != '\n')));
  return c + (p[n - 1] == '\n');
}

// The line count and the line of the first "////" over the text in blocks.
class LineSurvey {
 public:
  void feed(const unsigned char* p, std::size_t n) {
    if (n == 0) return;
    if (pending_cr_) {
      if (p[0] != '\n') ++breaks_;
      pending_cr_ = false;
    }
    if (preamble_ == BookSurvey::npos) find_mark(p, n);
    breaks_ += count_breaks(p, n);
    pending_cr_ = p[n - 1] == '\r';
    in_line_ = p[n - 1] != '\n' && p[n - 1] != '\r';
    std::size_t slashes = 0;
    while (slashes < 3 && slashes < n && p[n - 1 - slashes] == '/') ++slashes;
    tail_slashes_ = slashes == n ? std::min<std::size_t>(3, tail_slashes_ + n) : slashes;
  }
  std::size_t line_count() const noexcept { return breaks_ + pending_cr_ + in_line_; }
  std::size_t preamble_end() const noexcept { return preamble_; }

 private:
  void find_mark(const unsigned char* p, std::size_t n) {
    // Slashes at the end of the block before and at the start of this one: they stand
    // behind every break of the block before.
    std::size_t lead = 0;
    while (lead < 3 && lead < n && p[lead] == '/') ++lead;
    if (tail_slashes_ > 0 && tail_slashes_ + lead >= 4) {
      preamble_ = breaks_;
      return;
    }
    const std::string_view block(reinterpret_cast<const char*>(p), n);
    const std::size_t at = block.find("////");
    if (at == std::string_view::npos) return;
    // A CR right before the mark is a break of its own (it is not followed by LF).
    preamble_ = breaks_ + count_breaks(p, at) + (at > 0 && p[at - 1] == '\r');
  }

  std::size_t breaks_ = 0;
  bool pending_cr_ = false;
  bool in_line_ = false;
  std::size_t tail_slashes_ = 0;
  std::size_t preamble_ = BookSurvey::npos;
};

// UTF-8 to code page 936, no-break spaces as "&nbsp;" first, a byte-order mark dropped.
class Utf8Decoder : public BlockDecoder {
 public:
  explicit Utf8Decoder(bool marked) : skip_(marked ? 3 : 0) {}

  void decode(std::string_view bytes, bool last, std::string& out) override {
    if (skip_ > 0) {
      const std::size_t drop = std::min(skip_, bytes.size());
      bytes.remove_prefix(drop);
      skip_ -= drop;
    }
    std::size_t end = bytes.size();
    if (!last) end -= cut_tail(bytes);
    work_.assign(carry_);
    work_.append(bytes.substr(0, end));
    carry_.assign(bytes.substr(end));
    if (last && !carry_.empty()) {
      work_.append(carry_);
      carry_.clear();
    }
    utf8_to_ansi_in_place(work_, 0, true);
    out.append(work_);
  }

 private:
  // How many bytes at the end begin a character (or the pair C2 A0) that the next block
  // finishes. Every byte from C0 up starts a character of its own, well-formed or not, so
  // the text before it converts the same whatever follows.
  static std::size_t cut_tail(std::string_view b) noexcept {
    for (std::size_t k = 1; k <= 3 && k <= b.size(); ++k) {
      const auto c = static_cast<unsigned char>(b[b.size() - k]);
      if (c < 0x80) return 0;
      if (c >= 0xC0) {
        const std::size_t len = c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 1;
        return len > k ? k : 0;
      }
    }
    return 0;
  }

  std::size_t skip_;
  std::string carry_;
  std::string work_;
};

// The last place in [b, e) where a line may be cut: just behind its last break. A CR at
// the very end stays with the bytes that follow, which may begin with its LF. No break
// stands before `from` but for a CR right before it (the carried line holds none), so a
// line that runs over many blocks is not searched again block after block.
char* cut_point(char* b, char* e, char* from) noexcept {
  if (e > b && e[-1] == '\r') --e;
  if (from > b) --from;
  char* const all = b;
  b = from < e ? from : e;
  const std::size_t n = static_cast<std::size_t>(e - b);
  const void* lf = n ? std::memchr(b, '\n', n) : nullptr;
  char* last = nullptr;
  if (lf) {
    // The last LF, then any CR behind it.
    for (char* q = e; q > b;) {
      --q;
      if (*q == '\n' || *q == '\r') {
        last = q;
        break;
      }
    }
  } else {
    for (char* q = e; q > b;) {
      --q;
      if (*q == '\r') {
        last = q;
        break;
      }
    }
  }
  return last ? last + 1 : all;
}

}  // namespace

StreamStatus survey_book(InFile& in, BookSurvey& survey, std::error_code& ec) {
  survey = BookSurvey{};
  survey.stamp = in.stamp(ec);
  if (ec) return StreamStatus::unreadable;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBookBlock]);
  if (!block) {
    ec = std::make_error_code(std::errc::not_enough_memory);
    return StreamStatus::unreadable;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
  Utf8Scan scan;
  LineSurvey lines;
  bool marked = false, text_ended = false;
  std::uint64_t offset = 0;
  while (true) {
    const std::size_t n = in.read_at(offset, block.get(), kBookBlock, ec);
    if (ec) return StreamStatus::unreadable;
    if (n == 0) break;
    survey.checks.push_back(checksum(block.get(), n));
    if (offset == 0) marked = n >= 3 && std::memcmp(bytes, kBom, 3) == 0;
    if (!marked) scan.feed(bytes, n);
    if (!text_ended) {
      // The text ends at its first NUL byte; the scan and the checksums go on to the end.
      std::size_t len = n;
      if (const void* z = std::memchr(bytes, 0, n)) {
        len = static_cast<std::size_t>(static_cast<const unsigned char*>(z) - bytes);
        text_ended = true;
      }
      lines.feed(bytes, len);
    }
    offset += n;
    if (n < kBookBlock) break;
  }
  survey.bytes = offset;
  survey.encoding = marked      ? SourceEncoding::utf8_marked
                    : scan.ok() ? SourceEncoding::utf8
                                : SourceEncoding::cp936;
  survey.line_count = lines.line_count();
  survey.preamble_end = lines.preamble_end();
  return StreamStatus::ok;
}

std::unique_ptr<BlockDecoder> make_block_decoder(SourceEncoding encoding) {
  switch (encoding) {
    case SourceEncoding::cp936:
      return nullptr;
    case SourceEncoding::utf8:
      return std::make_unique<Utf8Decoder>(false);
    case SourceEncoding::utf8_marked:
      return std::make_unique<Utf8Decoder>(true);
  }
  return nullptr;
}

StreamStatus stream_book(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                         std::error_code& ec) {
  ec.clear();
  const std::unique_ptr<BlockDecoder> decoder = make_block_decoder(survey.encoding);
  std::string raw;   // the block as read, when it is decoded
  std::string text;  // the line carried from the block before, then the new text
  std::size_t carried = 0;
  std::vector<std::string_view> lines;
  std::vector<unsigned char> heads;
  std::uint64_t offset = 0;
  for (std::size_t b = 0;; ++b) {
    const std::uint64_t expected = std::min<std::uint64_t>(kBookBlock, survey.bytes - offset);
    char* dst;
    if (decoder) {
      raw.resize(kBookBlock);
      dst = raw.data();
    } else {
      text.resize(carried + kBookBlock);
      dst = text.data() + carried;
    }
    // A whole block is asked for even at the end, so that a file that grew shows.
    const std::size_t n = in.read_at(offset, dst, kBookBlock, ec);
    if (ec) return StreamStatus::unreadable;
    if (n != expected) return StreamStatus::changed;
    if (n > 0 && (b >= survey.checks.size() || checksum(dst, n) != survey.checks[b]))
      return StreamStatus::changed;
    offset += n;

    std::size_t len = n;
    bool last = offset == survey.bytes;
    if (const void* z = std::memchr(dst, 0, n)) {
      len = static_cast<std::size_t>(static_cast<const char*>(z) - dst);
      last = true;
    }
    if (last) {
      // Nothing more is read: the file must still be the one the survey saw.
      const FileStamp now = in.stamp(ec);
      if (ec) return StreamStatus::unreadable;
      if (!(now == survey.stamp)) return StreamStatus::changed;
    }
    if (decoder) {
      text.resize(carried);
      decoder->decode(std::string_view(raw.data(), len), last, text);
    } else {
      text.resize(carried + len);
    }

    char* const begin = text.data();
    char* const end = begin + text.size();
    char* const cut = last ? end : cut_point(begin, end, begin + carried);
    split_range_replacing(begin, cut, '?', ' ', lines, heads);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view l = lines[i];
      const char* after = l.data() + l.size();
      const bool crlf = cut - after >= 2 && after[0] == '\r' && after[1] == '\n';
      if (!receiver.line(l, heads[i], crlf)) return StreamStatus::ok;
    }
    if (last) return StreamStatus::ok;
    carried = static_cast<std::size_t>(end - cut);
    if (cut != begin) std::memmove(text.data(), cut, carried);
    // A long line grows the buffer by a quarter at a time, not twice its size.
    if (text.capacity() < carried + kBookBlock) text.reserve(carried + carried / 4 + kBookBlock);
  }
}

}  // namespace filefg
