// The two passes over a book read in blocks: the survey and the stream of lines.
#include "source/book_stream.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encoding/decoder.hpp"
#include "text/lines.hpp"

namespace filefg {

namespace {

// A checksum of one block: it only has to tell a block that was rewritten from the one
// read before, at the speed of reading memory. Fletcher's sums over 64-bit words, in four
// lanes: the first sum changes with any changed word, the second with words that moved.
std::uint64_t checksum(const char* p, std::size_t n) noexcept {
  std::size_t i = 0;
  std::uint64_t a[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0};
#if defined(__SSE2__)
  __m128i a0 = _mm_setzero_si128(), a1 = a0, b0 = a0, b1 = a0;
  for (; i + 32 <= n; i += 32) {
    a0 = _mm_add_epi64(a0, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
    a1 = _mm_add_epi64(a1, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 16)));
    b0 = _mm_add_epi64(b0, a0);
    b1 = _mm_add_epi64(b1, a1);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a), a0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(a + 2), a1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b), b0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(b + 2), b1);
#else
  for (; i + 32 <= n; i += 32)
    for (int k = 0; k < 4; ++k) {
      std::uint64_t x;
      std::memcpy(&x, p + i + 8 * k, 8);
      a[k] += x;
      b[k] += a[k];
    }
#endif
  constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
  std::uint64_t h = 0x243F6A8885A308D3ull ^ n;
  for (int k = 0; k < 4; ++k) h = ((h ^ a[k]) * kMul ^ b[k]) * kMul;
  for (; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * kMul;
  return h ^ (h >> 29);
}

std::size_t count_zeros(const char* p, std::size_t n) noexcept {
  std::size_t c = 0;
  for (const char* e = p + n;
       (p = static_cast<const char*>(std::memchr(p, 0, static_cast<std::size_t>(e - p)))); ++p)
    ++c;
  return c;
}

// Line breaks in [p, p + n) as split_lines counts them: each LF, and each CR not followed
// by LF. A CR at the very end is left for the caller, who knows the byte after it.
std::size_t count_breaks(const unsigned char* p, std::size_t n) noexcept {
  if (n == 0) return 0;
  std::size_t c = 0;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Sixteen bytes at a time, each against the byte behind it. Each lane counts its breaks
  // in a byte, summed before it can overflow: no population count is needed (without a
  // POPCNT target it would be a call per step).
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), zero = _mm_setzero_si128();
  while (i + 17 <= n) {
    // Steps that read no further than p[n - 1]: each needs 17 bytes from i.
    const std::size_t steps = std::min<std::size_t>(255, (n - 1 - i) / 16);
    __m128i lanes = zero;
    for (std::size_t k = 0; k < steps; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + 1));
      const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(w, lf), _mm_cmpeq_epi8(v, cr));
      lanes = _mm_sub_epi8(lanes, _mm_or_si128(_mm_cmpeq_epi8(v, lf), lone_cr));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    c += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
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
    measure(p, n);
    breaks_ += count_breaks(p, n);
    pending_cr_ = p[n - 1] == '\r';
    in_line_ = p[n - 1] != '\n' && p[n - 1] != '\r';
    std::size_t slashes = 0;
    while (slashes < 3 && slashes < n && p[n - 1 - slashes] == '/') ++slashes;
    tail_slashes_ = slashes == n ? std::min<std::size_t>(3, tail_slashes_ + n) : slashes;
  }
  std::size_t line_count() const noexcept { return breaks_ + pending_cr_ + in_line_; }
  // Bytes of the line still open at the end of what was fed.
  std::uint64_t open_line() const noexcept { return run_; }
  std::size_t preamble_end() const noexcept { return preamble_; }
  // The last line counts too: in a book without a break it is the whole book.
  std::uint64_t long_line() const noexcept { return std::max(long_, run_); }

 private:
  // The line that runs into this block from the ones before: its bytes up to the first
  // break here, or on through the whole block.
  void measure(const unsigned char* p, std::size_t n) noexcept {
    const auto* lf = static_cast<const unsigned char*>(std::memchr(p, '\n', n));
    const std::size_t upto = lf ? static_cast<std::size_t>(lf - p) : n;
    const auto* cr = static_cast<const unsigned char*>(std::memchr(p, '\r', upto));
    const std::size_t first = cr ? static_cast<std::size_t>(cr - p) : upto;
    if (first == n) {
      run_ += n;
      return;
    }
    if (run_ > 0) long_ = std::max(long_, run_ + first);
    std::size_t last = n;
    while (last > 0 && p[last - 1] != '\n' && p[last - 1] != '\r') --last;
    run_ = n - last;
  }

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
  std::uint64_t run_ = 0;   // bytes since the last break, when that lies in an earlier block
  std::uint64_t long_ = 0;  // the longest such line so far
};

// UTF-16 for the survey: each code unit stands as one byte, the unit itself when it is
// ASCII (zero included) and 80 for any other, and a byte left over at the very end of the
// book as 80 too. Lines, the mark "////" and zero bytes are then where they are in the
// decoded text: only an ASCII unit decodes to an ASCII byte, a malformed unit or byte
// decodes to U+FFFD, and every other character to bytes from 80 up or digits behind them.
class Utf16Shadow {
 public:
  Utf16Shadow(bool le, std::size_t bom) : le_(le), skip_(bom) {}

  // The shadow of the next bytes of the book, in `out` (room for n / 2 + 1 bytes); gives
  // its length.
  std::size_t feed(const unsigned char* p, std::size_t n, unsigned char* out) noexcept {
    const std::size_t k = std::min(skip_, n);
    p += k;
    n -= k;
    skip_ -= k;
    unsigned char* w = out;
    if (has_odd_ && n > 0) {
      *w++ = shade(le_ ? (unsigned(p[0]) << 8 | odd_) : (unsigned(odd_) << 8 | p[0]));
      has_odd_ = false;
      ++p;
      --n;
    }
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen units at a time: an ASCII unit keeps its low byte, any other becomes 80.
    const __m128i high = _mm_set1_epi16(static_cast<short>(0xFF80)), zero = _mm_setzero_si128();
    const __m128i low = _mm_set1_epi16(0x00FF), other = _mm_set1_epi16(0x0080);
    auto units = [&](const unsigned char* q) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
      if (!le_) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
      const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, high), zero);
      return _mm_or_si128(_mm_and_si128(ascii, _mm_and_si128(v, low)),
                          _mm_andnot_si128(ascii, other));
    };
    for (; i + 32 <= n; i += 32, w += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w),
                       _mm_packus_epi16(units(p + i), units(p + i + 16)));
#endif
    for (; i + 2 <= n; i += 2)
      *w++ = shade(le_ ? (unsigned(p[i + 1]) << 8 | p[i]) : (unsigned(p[i]) << 8 | p[i + 1]));
    if (i < n) {
      odd_ = p[i];
      has_odd_ = true;
    }
    return static_cast<std::size_t>(w - out);
  }

  // The end of the book: a byte left over.
  std::size_t finish(unsigned char* out) noexcept {
    if (!has_odd_) return 0;
    has_odd_ = false;
    *out = 0x80;
    return 1;
  }

 private:
  static unsigned char shade(unsigned u) noexcept {
    return u < 0x80 ? static_cast<unsigned char>(u) : 0x80;
  }

  bool le_;
  std::size_t skip_;  // bytes of the byte-order mark still to skip
  bool has_odd_ = false;
  unsigned char odd_ = 0;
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
  } else if (std::memchr(b, '\r', n)) {
    // A book of lone CRs (a line with no break at all is told by the search above).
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

StreamStatus survey_book(InFile& in, BookSurvey& survey, std::error_code& ec,
                         SourceEncoding requested, SurveyReach reach) {
  survey = BookSurvey{};
  survey.stamp = in.stamp(ec);
  if (ec) return StreamStatus::unreadable;
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBookBlock]);
  if (!block) {
    ec = std::make_error_code(std::errc::not_enough_memory);
    return StreamStatus::unreadable;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(block.get());
  EncodingDetector detector;
  LineSurvey lines;
  // UTF-16 is known from the first block (its mark, or its zero bytes); its lines are
  // counted in its shadow (Utf16Shadow), every other encoding's in its bytes.
  std::unique_ptr<Utf16Shadow> wide;
  std::unique_ptr<unsigned char[]> shadow;
  std::uint64_t offset = 0;
  std::size_t requested_bom = 0;  // the mark of a given encoding, from the first block
  bool head_only = false;
  while (true) {
    const std::size_t n = in.read_at(offset, block.get(), kBookBlock, ec);
    if (ec) return StreamStatus::unreadable;
    if (n == 0) break;
    survey.checks.push_back(checksum(block.get(), n));
    if (!detector.decided()) detector.feed(std::string_view(block.get(), n));
    if (offset == 0) {
      SourceEncoding first = requested;
      std::size_t bom = bom_length(requested, std::string_view(block.get(), n));
      requested_bom = bom;
      if (requested == SourceEncoding::automatic) {
        const Detection d =
            detect_utf16(std::string_view(block.get(), std::min<std::size_t>(n, 4096)));
        first = d.encoding;
        bom = d.bom;
      }
      if (first == SourceEncoding::utf16le || first == SourceEncoding::utf16be) {
        wide = std::make_unique<Utf16Shadow>(first == SourceEncoding::utf16le, bom);
        shadow.reset(new (std::nothrow) unsigned char[kBookBlock / 2 + 2]);
        if (!shadow) {
          ec = std::make_error_code(std::errc::not_enough_memory);
          return StreamStatus::unreadable;
        }
      }
    }
    if (wide) {
      std::size_t m = wide->feed(bytes, n, shadow.get());
      if (n < kBookBlock) m += wide->finish(shadow.get() + m);
      lines.feed(shadow.get(), m);
      survey.zero_bytes += count_zeros(reinterpret_cast<const char*>(shadow.get()), m);
    } else {
      // A zero byte is a character of the text like any other (every encoding but UTF-16
      // has it only as itself).
      lines.feed(bytes, n);
      survey.zero_bytes += count_zeros(block.get(), n);
    }
    offset += n;
    if (n < kBookBlock) break;
    // The head is enough once the detector has its sample and no long line is open.
    // (A UTF-16 line's shadow has a byte for every two bytes of the book.)
    const std::uint64_t open = wide ? 2 * lines.open_line() : lines.open_line();
    if (reach == SurveyReach::head && offset >= kSurveyHead && open < kBookBlock) {
      head_only = true;
      break;
    }
  }
  survey.whole = !head_only;
  survey.bytes = head_only ? survey.stamp.size : offset;
  if (requested == SourceEncoding::automatic) {
    const Detection d = detector.result();
    survey.encoding = d.encoding;
    survey.bom = d.bom;
    survey.settled = !head_only || detector.decided();
    if (!survey.settled) survey.detector = std::make_shared<const EncodingDetector>(detector);
  } else {
    survey.encoding = requested;
    survey.bom = requested_bom;
  }
  survey.line_count = lines.line_count();
  survey.preamble_end = lines.preamble_end();
  // In bytes of the book: a UTF-16 line's decoded text is about as long as its bytes (two
  // for a Chinese character, one for an ASCII one).
  survey.long_line = wide ? 2 * lines.long_line() : lines.long_line();
  return StreamStatus::ok;
}

namespace {

// Bytes from `from` to the next line break, read ahead without keeping them: how much room
// a long line that the survey of the head did not see will take. A failed read gives what
// was found so far; the stream's own read tells the failure.
std::uint64_t bytes_to_break(InFile& in, std::uint64_t from, char* scratch) {
  std::uint64_t n = 0;
  while (true) {
    std::error_code ec;
    const std::size_t got = in.read_at(from + n, scratch, kBookBlock, ec);
    if (ec || got == 0) return n;
    for (std::size_t i = 0; i < got; ++i)
      if (scratch[i] == '\n' || scratch[i] == '\r') return n + i;
    n += got;
    if (got < kBookBlock) return n;
  }
}

// An estimate of the book's lines: those handed on, those of the block at hand, and as many
// in the bytes still to come as there were in the bytes read.
std::size_t expected_lines(std::size_t counted, std::uint64_t read, std::uint64_t left) {
  if (left == 0 || read == 0) return counted;
  return counted + 1 +
         static_cast<std::size_t>(static_cast<double>(left) * static_cast<double>(counted) /
                                  static_cast<double>(read));
}

}  // namespace

namespace {

// The lines of the bytes [begin, end) of the book, begin and end at the start of a line (end
// may be the end of the book). The whole book (0, survey.bytes) is checked against the
// survey as the header says; a part is read for a settled survey and a receiver that needs
// no preamble (stream_part).
StreamStatus stream_bytes(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                          std::error_code& ec, StreamReport* report, std::uint64_t begin,
                          std::uint64_t end) {
  ec.clear();
  const bool whole_book = begin == 0 && end == survey.bytes;
  // The blocks of a part that begins the book are the survey's, and are checked against its
  // checksums; a part further on is checked by the file's stamp only.
  const bool aligned = begin == 0;
  const bool to_the_end = end == survey.bytes;
  // Every encoding but GBK goes through a decoder; a GBK book's blocks are its text.
  std::optional<SourceDecoder> decoder;
  if (survey.encoding != SourceEncoding::gbk && survey.encoding != SourceEncoding::automatic)
    decoder.emplace(survey.encoding, begin == 0 ? survey.bom : 0);
  // What the head did not tell is watched for on the way: an encoding the detector may still
  // change its mind about, and the first "////" where the head had none.
  const bool head_only = !survey.whole;
  std::optional<EncodingDetector> detector;
  if (whole_book && head_only && !survey.settled && survey.detector)
    detector.emplace(*survey.detector);
  const bool watch_mark = whole_book && head_only && survey.preamble_end == BookSurvey::npos &&
                          receiver.needs_preamble();
  // A part counts the zero bytes of its own blocks; the whole book adds those beyond the
  // survey's head to the head's.
  const bool own_zeros = !whole_book;
  const auto misread = [&] {
    const Detection d = detector->result();
    return d.encoding != survey.encoding || d.bom != survey.bom;
  };
  std::size_t zeros = 0;  // of a book read as it stands, when the survey saw its head only
  std::size_t handed = 0;
  // Where the first malformed byte went in `text` while its line is not yet handed on;
  // npos when it is told, or none was met.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t bad_at = kNone;
  std::size_t first_bad_line = 0;
  std::uint64_t decoded = 0;  // engine bytes the decoder gave before this block
  struct Report {
    StreamReport* to;
    const std::optional<SourceDecoder>& from;
    const std::size_t& zeros;
    const std::size_t& handed;
    const std::size_t& first_bad_line;
    std::size_t head_zeros;
    ~Report() {
      if (!to) return;
      to->line_count = handed;
      to->zero_bytes = head_zeros + zeros;
      to->first_bad_line = first_bad_line;
      if (from) {
        to->bad_bytes = from->bad_bytes();
        to->zero_bytes = from->zero_bytes();
      }
    }
  } reporting{report, decoder, zeros, handed, first_bad_line, own_zeros ? 0 : survey.zero_bytes};
  std::string raw;   // the block as read, when it is decoded
  std::string text;  // the line carried from the block before, then the new text
  std::size_t carried = 0;
  std::vector<std::string_view> lines;
  std::vector<unsigned char> heads;
  // Room for the longest line the survey saw and a block behind it, made once: a line of
  // many megabytes is neither copied as the buffer grows nor given room it never needs.
  // A line's text is seldom longer than its bytes (some Big5 characters take four bytes in
  // the engine's text); when it is, the buffer grows as below.
  if (survey.long_line > 0 && survey.long_line < survey.bytes + 1)
    text.reserve(static_cast<std::size_t>(survey.long_line) + 2 * kBookBlock);
  std::uint64_t measured_to = 0;  // a long line beyond the head was measured up to here
  std::unique_ptr<char[]> scratch;
  std::uint64_t offset = begin;
  for (std::size_t b = 0;; ++b) {
    const std::uint64_t expected = std::min<std::uint64_t>(kBookBlock, end - offset);
    // A block the survey read is read as it did, for its checksum, even where the part ends
    // inside it; a whole block is asked for at the end of the book, so that a file that grew
    // shows; a part that ends before it asks for its own bytes.
    const bool checked = aligned && b < survey.checks.size();
    const std::uint64_t survey_block = std::min<std::uint64_t>(kBookBlock, survey.bytes - offset);
    const std::size_t ask = to_the_end || checked ? kBookBlock : static_cast<std::size_t>(expected);
    char* dst;
    if (decoder) {
      raw.resize(kBookBlock);
      dst = raw.data();
    } else {
      text.resize(carried + kBookBlock);
      dst = text.data() + carried;
    }
    const std::size_t n = in.read_at(offset, dst, ask, ec);
    if (ec) return StreamStatus::unreadable;
    if (n != (checked ? survey_block : expected)) return StreamStatus::changed;
    if (checked) {
      if (n > 0 && checksum(dst, n) != survey.checks[b]) return StreamStatus::changed;
    } else if (aligned && n > 0 && !head_only) {
      return StreamStatus::changed;
    }
    const auto len = static_cast<std::size_t>(expected);
    offset += len;

    const bool last = offset == end;
    if (last) {
      // Nothing more is read: the file must still be the one the survey saw.
      const FileStamp now = in.stamp(ec);
      if (ec) return StreamStatus::unreadable;
      if (!(now == survey.stamp)) return StreamStatus::changed;
    }
    if (own_zeros) {
      if (!decoder) zeros += count_zeros(dst, len);
    } else if (head_only && b >= survey.checks.size()) {
      if (detector && !detector->decided()) {
        detector->feed(std::string_view(dst, len));
        if (detector->decided() && misread()) return StreamStatus::restart;
      }
      if (!decoder) zeros += count_zeros(dst, len);
    }
    if (last && detector && misread()) return StreamStatus::restart;
    if (decoder) {
      text.resize(carried);
      const bool clean = decoder->bad_bytes() == 0;
      decoder->feed(std::string_view(raw.data(), len), text);
      if (last) decoder->finish(text);
      if (clean && decoder->bad_bytes() > 0)
        bad_at = carried + static_cast<std::size_t>(decoder->first_bad_offset() - decoded);
      decoded += text.size() - carried;
    } else {
      text.resize(carried + len);
    }

    char* const begin = text.data();
    char* const end = begin + text.size();
    char* const cut = last ? end : cut_point(begin, end, begin + carried);
    if (watch_mark && std::string_view(begin, static_cast<std::size_t>(cut - begin)).find("////") !=
                          std::string_view::npos)
      return StreamStatus::restart;
    split_range(begin, cut, lines, heads);
    if (bad_at != kNone && begin + bad_at < cut) {
      // The first malformed byte lies in a line of this block: the first line that ends
      // after it (a line's break is not part of it, but stands before the next line).
      std::size_t k = 0;
      while (k + 1 < lines.size() && lines[k + 1].data() <= begin + bad_at) ++k;
      first_bad_line = handed + k + 1;
      bad_at = kNone;
    }
    if (whole_book && head_only)
      receiver.expect_lines(expected_lines(handed + lines.size(), offset, survey.bytes - offset));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string_view l = lines[i];
      const char* after = l.data() + l.size();
      const bool crlf = cut - after >= 2 && after[0] == '\r' && after[1] == '\n';
      ++handed;
      if (!receiver.line(l, heads[i], crlf)) {
        receiver.block_ends(false);
        return StreamStatus::ok;
      }
    }
    receiver.block_ends(last);
    if (last) return StreamStatus::ok;
    carried = static_cast<std::size_t>(end - cut);
    if (bad_at != kNone) bad_at -= static_cast<std::size_t>(cut - begin);
    if (cut != begin) std::memmove(text.data(), cut, carried);
    if (text.capacity() < carried + kBookBlock) {
      // A long line the survey did not see is measured once, ahead, and given its room.
      if (head_only && offset >= measured_to && carried >= 4 * kBookBlock) {
        if (!scratch) scratch.reset(new char[kBookBlock]);
        const std::uint64_t rest = bytes_to_break(in, offset, scratch.get());
        measured_to = offset + rest;
        text.reserve(carried + static_cast<std::size_t>(rest) + 2 * kBookBlock);
      }
      // A long line grows the buffer by a quarter at a time, not twice its size.
      if (text.capacity() < carried + kBookBlock) text.reserve(carried + carried / 4 + kBookBlock);
    }
  }
}

}  // namespace

StreamStatus stream_book(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                         std::error_code& ec, StreamReport* report) {
  return stream_bytes(in, survey, receiver, ec, report, 0, survey.bytes);
}

StreamStatus stream_part(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                         std::uint64_t begin, std::uint64_t end, std::error_code& ec,
                         StreamReport* report) {
  return stream_bytes(in, survey, receiver, ec, report, begin, end);
}

}  // namespace filefg
