// Detecting a book's encoding and reading it into the engine's text.
//
// The detector is the program's own rather than a library's: it needs only the
// converters every platform has (iconv here, the Windows code pages there), it weighs the
// three code pages a Chinese book actually comes in, and its answer is the same on every
// platform. The frequency table is a short list of the most common Chinese characters, in
// their simplified and traditional forms; text read in the wrong code page meets them
// rarely.
#include "source/encoding.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/cp936.hpp"
#include "platform/gb18030.hpp"
#include "text/utf8.hpp"

namespace filefg {

namespace {

constexpr std::string_view kCommon =
    "的一是不了在人有我他这這个個们們中来來上大为為和国國地到以说說时時要就出会會可也你对對"
    "生能而子那得于於着著下自之年过過后後里裏道所然家事成多么麼去如都同当當没沒看天还還好小"
    "些样樣心她前开開只从從想日者无無它与與长長把十此已又两兩高问問很最手头頭回曰王见見云雲"
    "儿兒听聽叫命老便将將却卻";

// Pairs of the most common characters in one reading, by lead << 8 | trail. Each is made
// on first use: the Big5 one needs the Big5 table, which a GBK book never does.
using CommonPairs = std::bitset<0x10000>;

template <class Each>
void each_common(Each&& each) {
  const auto* p = reinterpret_cast<const unsigned char*>(kCommon.data());
  const auto* e = p + kCommon.size();
  while (p < e) {
    char32_t cp;
    p += decode_utf8(p, e, cp);
    each(cp);
  }
}

const CommonPairs& common_gb() {
  static const std::unique_ptr<CommonPairs> c = [] {
    auto s = std::make_unique<CommonPairs>();
    each_common([&](char32_t cp) {
      const std::uint16_t g = cp936_encode(cp);
      if (g >= 0x100) s->set(g);
    });
    return s;
  }();
  return *c;
}

const CommonPairs& common_big5() {
  static const std::unique_ptr<CommonPairs> c = [] {
    std::bitset<0x10000> cps;
    each_common([&](char32_t cp) {
      if (cp < 0x10000) cps.set(cp);
    });
    auto s = std::make_unique<CommonPairs>();
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        const char16_t u =
            big5_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));
        if (u != 0 && cps.test(u)) s->set((l << 8) | t);
      }
    return s;
  }();
  return *c;
}

constexpr bool is_lead(unsigned c) {
  return c >= 0x81 && c <= 0xFE;
}

struct Reading {
  std::size_t common = 0, bad = 0, four = 0, pairs = 0;
  long long score() const {
    return static_cast<long long>(common) * 8 - static_cast<long long>(bad) * 32;
  }
};

Reading read_gb(std::string_view s) {
  const CommonPairs& common = common_gb();
  Reading r;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (is_lead(*p) && e - p >= 2 && p[1] >= 0x40 && p[1] != 0x7F && p[1] != 0xFF) {
      if (common.test((unsigned(p[0]) << 8) | p[1])) ++r.common;
      ++r.pairs;
      p += 2;
    } else if (e - p >= 4 && is_four_byte(p)) {
      ++r.four;
      p += 4;
    } else {
      // Bytes cut off by the end of the sample are no fault of the reading.
      if (e - p >= 4) ++r.bad;
      ++p;
    }
  }
  return r;
}

Reading read_big5(std::string_view s) {
  const CommonPairs& common = common_big5();
  Reading r;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (e - p >= 2 && big5_decode_pair(p[0], p[1]) != 0) {
      if (common.test((unsigned(p[0]) << 8) | p[1])) ++r.common;
      p += 2;
    } else {
      if (e - p >= 2) ++r.bad;
      ++p;
    }
  }
  return r;
}

// A UTF-16 text without a byte-order mark, told by its zero bytes: 0 none, 1 LE, 2 BE.
int utf16_by_zeros(std::string_view s) {
  const std::size_t n = std::min<std::size_t>(s.size(), 4096) & ~std::size_t{1};
  if (n < 16) return 0;
  std::size_t even = 0, odd = 0;
  for (std::size_t i = 0; i < n; i += 2) {
    even += s[i] == 0;
    odd += s[i + 1] == 0;
  }
  const std::size_t units = n / 2;
  if (odd * 10 >= units * 3 && even * 20 < units) return 1;
  if (even * 10 >= units * 3 && odd * 20 < units) return 2;
  return 0;
}

// The bytes at the end of [p, p + n) that begin a UTF-8 sequence the end cuts off.
std::size_t utf8_cut_tail(const unsigned char* p, std::size_t n) {
  for (std::size_t back = 1; back <= 3 && back <= n; ++back) {
    const unsigned c = p[n - back];
    if ((c & 0xC0) == 0x80) continue;
    const std::size_t len = c < 0xC2 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c <= 0xF4 ? 4 : 1;
    return len > back ? back : 0;
  }
  return 0;
}

// ---- The fast decoders: Big5 and UTF-16 ----------------------------------------------
//
// Each turns the characters that begin in [r, stop) into engine text at w, reading up to e
// (a character may run past stop). Unless `final`, a character cut off by e is left for
// the next bytes. ASCII runs go 16 bytes (8 UTF-16 code units) at a time; every other
// character is one look-up of its engine form, stored as four bytes (the output has room
// for them) and counted by its length.

struct Stretch {
  std::size_t bad = 0, zeros = 0;
  unsigned char* first_bad = nullptr;  // where this stretch's first U+FFFD went
};

// The engine form of U+FFFD.
inline std::uint32_t bad_char_form() {
  unsigned char b[4] = {0, 0, 0, 0};
  engine_encode(kBadChar, b);
  std::uint32_t form;
  std::memcpy(&form, b, 4);
  return form;
}

// Writes U+FFFD for a malformed byte or code unit.
inline unsigned char* put_bad(unsigned char* w, std::uint32_t bad_form, Stretch& st) {
  if (st.bad++ == 0) st.first_bad = w;
  std::memcpy(w, &bad_form, 4);
  return w + engine_form_length(bad_form);
}

// Copies the ASCII bytes at r (*r < 0x80) up to the first byte that is not ASCII or is
// zero, at most 16 of them, to w, which has room for 16; gives their number (0 when *r is
// zero).
inline std::size_t copy_ascii16(const unsigned char* r, const unsigned char* e, unsigned char* w) {
#if defined(__SSE2__)
  if (e - r >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const auto stop = static_cast<unsigned>(
        _mm_movemask_epi8(_mm_or_si128(v, _mm_cmpeq_epi8(v, _mm_setzero_si128()))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    return static_cast<std::size_t>(std::countr_zero(stop | 0x10000u));
  }
#endif
  std::size_t n = 0;
  while (n < 16 && r + n < e && r[n] != 0 && r[n] < 0x80) {
    w[n] = r[n];
    ++n;
  }
  return n;
}

unsigned char* big5_stretch(const unsigned char*& rp, const unsigned char* stop,
                            const unsigned char* e, bool final, unsigned char* w, Stretch& st) {
  const std::uint32_t* forms = big5_pair_forms();
  const std::uint32_t bad_form = bad_char_form();
  const unsigned char* r = rp;
  while (r < stop) {
    const unsigned c = *r;
    if (c < 0x80) {
      const std::size_t n = copy_ascii16(r, e, w);
      r += n;
      w += n;
      if (n == 0) {  // a zero byte
        *w++ = 0;
        ++r;
        ++st.zeros;
      }
      continue;
    }
    if (e - r < 2) {
      if (!final) break;
      w = put_bad(w, bad_form, st);
      ++r;
      continue;
    }
    // Four pairs at a time while all four are pairs of the engine's text too: each then
    // gives two bytes, so no store waits for the length of the one before.
    if (stop - r >= 8) {
      bool any = false;
      while (stop - r >= 8) {
        if (!put_four_pairs(
                w, forms[(unsigned(r[0]) << 8) | r[1]], forms[(unsigned(r[2]) << 8) | r[3]],
                forms[(unsigned(r[4]) << 8) | r[5]], forms[(unsigned(r[6]) << 8) | r[7]]))
          break;
        r += 8;
        w += 8;
        any = true;
      }
      if (any) continue;
    }
    const std::uint32_t form = forms[(c << 8) | r[1]];
    if (form != 0) {
      std::memcpy(w, &form, 4);
      w += engine_form_length(form);
      r += 2;
    } else {
      // Not a pair: the lead byte is malformed and the next byte is read afresh.
      w = put_bad(w, bad_form, st);
      ++r;
    }
  }
  rp = r;
  return w;
}

// The code unit at q, LE or BE.
template <bool Le>
inline unsigned utf16_unit(const unsigned char* q) {
  return Le ? (unsigned(q[1]) << 8 | q[0]) : (unsigned(q[0]) << 8 | q[1]);
}

// Eight code units at r (e - r >= 16) that are all ASCII and not zero, written to w as
// eight bytes; false, with nothing written, when any is not.
template <bool Le>
inline bool put_ascii8(const unsigned char* r, unsigned char* w) {
#if defined(__SSE2__)
  __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
  if (!Le) v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
  const __m128i zero = _mm_setzero_si128();
  const __m128i ascii = _mm_cmpeq_epi16(_mm_and_si128(v, _mm_set1_epi16(-128)), zero);
  const __m128i zeros = _mm_cmpeq_epi16(v, zero);
  if (_mm_movemask_epi8(_mm_andnot_si128(zeros, ascii)) != 0xFFFF) return false;
  _mm_storel_epi64(reinterpret_cast<__m128i*>(w), _mm_packus_epi16(v, v));
  return true;
#else
  for (int k = 0; k < 8; ++k) {
    const unsigned u = utf16_unit<Le>(r + 2 * k);
    if (u == 0 || u >= 0x80) return false;
  }
  for (int k = 0; k < 8; ++k) w[k] = static_cast<unsigned char>(utf16_unit<Le>(r + 2 * k));
  return true;
#endif
}

template <bool Le>
unsigned char* utf16_stretch(const unsigned char*& rp, const unsigned char* stop,
                             const unsigned char* e, bool final, unsigned char* w, Stretch& st) {
  const std::uint32_t* forms = engine_bmp_forms();
  const std::uint32_t bad_form = forms[kBadChar];
  const unsigned char* r = rp;
  while (r < stop) {
    if (e - r < 2) {
      if (!final) break;
      w = put_bad(w, bad_form, st);
      ++r;
      continue;
    }
    const unsigned u = utf16_unit<Le>(r);
    if (u < 0x80) {
      if (e - r >= 16 && put_ascii8<Le>(r, w)) {
        r += 16;
        w += 8;
        continue;
      }
      st.zeros += u == 0;
      *w++ = static_cast<unsigned char>(u);
      r += 2;
      continue;
    }
    if ((u & 0xF800) != 0xD800) {
      // Four code units at a time while all four are pairs of the engine's text (which no
      // ASCII unit, surrogate or character of a four-byte form is).
      if (stop - r >= 8) {
        bool any = false;
        while (stop - r >= 8) {
          if (!put_four_pairs(w, forms[utf16_unit<Le>(r)], forms[utf16_unit<Le>(r + 2)],
                              forms[utf16_unit<Le>(r + 4)], forms[utf16_unit<Le>(r + 6)]))
            break;
          r += 8;
          w += 8;
          any = true;
        }
        if (any) continue;
      }
      const std::uint32_t form = forms[u];
      std::memcpy(w, &form, 4);
      w += engine_form_length(form);
      r += 2;
      continue;
    }
    if (u <= 0xDBFF) {
      if (e - r < 4) {
        if (!final) break;
        r += 2;
        w = put_bad(w, bad_form, st);
        continue;
      }
      const unsigned lo = utf16_unit<Le>(r + 2);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        w += engine_encode(0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00), w);
        r += 4;
        continue;
      }
    }
    // A lone surrogate; the unit after it is read afresh.
    r += 2;
    w = put_bad(w, bad_form, st);
  }
  rp = r;
  return w;
}

// Big5 and UTF-16 are decoded a part at a time into `scratch` (kPartRoom bytes: four for
// each byte read, and the slack of the 16-byte and four-byte stores), then appended, so the
// output is never filled with anything but what it keeps. Gives the bytes taken; the first
// malformed byte's place in out goes to counts.first_bad_at.
constexpr std::size_t kPart = 16 * 1024;
constexpr std::size_t kPartRoom = 4 * kPart + 64;

template <class StretchFn>
std::size_t decode_in_parts(const unsigned char* b, const unsigned char* e, bool final,
                            std::string& out, unsigned char* scratch, DecodeCounts& counts,
                            StretchFn stretch) {
  const unsigned char* r = b;
  while (r < e) {
    const unsigned char* stop = r + std::min(kPart, static_cast<std::size_t>(e - r));
    Stretch st;
    unsigned char* w = stretch(r, stop, e, final, scratch, st);
    if (st.bad > 0 && counts.first_bad_at == static_cast<std::size_t>(-1))
      counts.first_bad_at = out.size() + static_cast<std::size_t>(st.first_bad - scratch);
    counts.bad += st.bad;
    counts.zeros += st.zeros;
    out.append(reinterpret_cast<const char*>(scratch), static_cast<std::size_t>(w - scratch));
    if (r < stop) break;  // a character cut off by the end waits for more bytes
  }
  return static_cast<std::size_t>(r - b);
}

}  // namespace

std::string_view encoding_name(SourceEncoding e) noexcept {
  switch (e) {
    case SourceEncoding::automatic:
      return "auto";
    case SourceEncoding::gbk:
      return "GBK";
    case SourceEncoding::gb18030:
      return "GB18030";
    case SourceEncoding::big5:
      return "Big5";
    case SourceEncoding::utf8:
      return "UTF-8";
    case SourceEncoding::utf16le:
      return "UTF-16LE";
    case SourceEncoding::utf16be:
      return "UTF-16BE";
  }
  return "";
}

std::optional<SourceEncoding> parse_source_encoding(std::string_view name) noexcept {
  std::string lower;
  for (char c : name) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  struct Name {
    std::string_view text;
    SourceEncoding e;
  };
  static constexpr Name kNames[] = {
      {"auto", SourceEncoding::automatic},   {"gbk", SourceEncoding::gbk},
      {"cp936", SourceEncoding::gbk},        {"gb18030", SourceEncoding::gb18030},
      {"big5", SourceEncoding::big5},        {"utf-8", SourceEncoding::utf8},
      {"utf8", SourceEncoding::utf8},        {"utf-16le", SourceEncoding::utf16le},
      {"utf-16be", SourceEncoding::utf16be},
  };
  for (const Name& n : kNames)
    if (lower == n.text) return n.e;
  return std::nullopt;
}

std::size_t bom_length(SourceEncoding e, std::string_view head) noexcept {
  auto starts = [&](std::string_view bom) { return head.substr(0, bom.size()) == bom; };
  switch (e) {
    case SourceEncoding::utf8:
      return starts("\xEF\xBB\xBF") ? 3 : 0;
    case SourceEncoding::utf16le:
      return starts("\xFF\xFE") ? 2 : 0;
    case SourceEncoding::utf16be:
      return starts("\xFE\xFF") ? 2 : 0;
    case SourceEncoding::gb18030:
      // GB18030 is a form of Unicode too: U+FEFF first is its mark.
      return starts("\x84\x31\x95\x33") ? 4 : 0;
    default:
      return 0;
  }
}

// ---- The detector -------------------------------------------------------------------------

bool EncodingDetector::utf8_possible() const noexcept {
  return !given_up_;
}

namespace {

// Bytes from C0 up in [p, p + n): the lead bytes of characters of more than one byte.
std::size_t count_leads(const unsigned char* p, std::size_t n) noexcept {
  std::size_t c = 0, i = 0;
#if defined(__SSE2__)
  // Each lane counts in a byte, summed before it can overflow.
  const __m128i top = _mm_set1_epi8(static_cast<char>(0xC0)), zero = _mm_setzero_si128();
  while (i + 16 <= n) {
    const std::size_t steps = std::min<std::size_t>(255, (n - i) / 16);
    __m128i lanes = zero;
    for (std::size_t k = 0; k < steps; ++k, i += 16) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
      lanes = _mm_sub_epi8(lanes, _mm_cmpeq_epi8(_mm_and_si128(v, top), top));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    c += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
         static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < n; ++i) c += p[i] >= 0xC0;
  return c;
}

}  // namespace

void EncodingDetector::feed(std::string_view block) {
  if (block.empty()) return;
  started_ = true;
  if (sample_.size() < kSample) sample_.append(block.substr(0, kSample - sample_.size()));
  if (!bom_decided_ && sample_.size() >= 3) {
    for (SourceEncoding e : {SourceEncoding::utf8, SourceEncoding::utf16le, SourceEncoding::utf16be,
                             SourceEncoding::gb18030})
      if (const std::size_t n = bom_length(e, sample_)) {
        bom_ = Detection{e, n};
        bom_decided_ = true;
      }
  }
  if (bom_decided_ || given_up_) return;

  // The UTF-8 reading: a character cut by the end of the block waits for the next one.
  std::string joined;
  if (!carry_.empty()) {
    // The characters that begin in the bytes carried are read with the first bytes of
    // this block (a character is four bytes at most), and the block goes on from the first
    // character that begins in it, without being copied. A malformed one among them is
    // read with the whole block joined, as it always was.
    bool join = block.size() < 16;
    if (!join) {
      std::string head = carry_;
      head.append(block.substr(0, 4));
      const std::size_t bad = bad_, multibyte = multibyte_;
      const std::size_t used = count_characters(head, carry_.size());
      if (bad_ != bad) {
        bad_ = bad;
        multibyte_ = multibyte;
        given_up_ = false;
        join = true;
      } else {
        block.remove_prefix(used - carry_.size());
        carry_.clear();
        if (block.empty()) return;
      }
    }
    if (join) {
      joined = carry_;
      joined.append(block);
      block = joined;
      carry_.clear();
    }
  }
  const auto* p = reinterpret_cast<const unsigned char*>(block.data());
  std::size_t n = block.size();
  const std::size_t tail = utf8_cut_tail(p, n);
  carry_.assign(block.substr(n - tail));
  n -= tail;
  if (scan_utf8(block.data(), n)) {
    // Well-formed as far as lead bytes and continuation bytes go (the decoder finds any
    // overlong form later): count the characters of more than one byte.
    multibyte_ += count_leads(p, n);
    return;
  }
  count_characters(std::string_view(block.data(), n), n);
}

std::size_t EncodingDetector::count_characters(std::string_view text, std::size_t upto) {
  const auto* const b = reinterpret_cast<const unsigned char*>(text.data());
  const auto* p = b;
  const auto* e = p + text.size();
  const auto* stop = p + upto;
  while (p < stop) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    char32_t cp;
    const std::size_t len = decode_utf8(p, e, cp);
    if (len == 1) {
      ++bad_;
      if (bad_ >= 64 && bad_ * 64 > multibyte_) {
        given_up_ = true;
        break;
      }
    } else {
      ++multibyte_;
    }
    p += len;
  }
  return static_cast<std::size_t>(p - b);
}

Detection EncodingDetector::result() const {
  if (bom_decided_) return bom_;
  if (!bom_decided_ && sample_.size() < 3) {
    for (SourceEncoding e : {SourceEncoding::utf8, SourceEncoding::utf16le, SourceEncoding::utf16be,
                             SourceEncoding::gb18030})
      if (const std::size_t n = bom_length(e, sample_)) return Detection{e, n};
  }
  if (const int u16 = utf16_by_zeros(sample_))
    return Detection{u16 == 1 ? SourceEncoding::utf16le : SourceEncoding::utf16be, 0};
  // A sequence still cut off at the very end counts as one malformed byte.
  const std::size_t bad = bad_ + (carry_.empty() ? 0 : 1);
  if (!given_up_ && (bad == 0 || bad * 64 <= multibyte_)) return Detection{SourceEncoding::utf8, 0};
  const Reading gb = read_gb(sample_);
  // Chinese text read in its own code page has the most common characters in a fifth to a
  // half of its pairs (24 % in 三国演义, 40 % in 红楼梦); Big5 text read as GBK has them in
  // fewer than one pair in two hundred. A reading with one in twenty needs no other, and
  // the Big5 tables are not built for it.
  if (gb.bad == 0 && gb.pairs >= 256 && gb.common * 20 >= gb.pairs)
    return Detection{gb.four > 0 ? SourceEncoding::gb18030 : SourceEncoding::gbk, 0};
  const Reading big5 = read_big5(sample_);
  if (big5.score() > gb.score() && big5.common > 0) return Detection{SourceEncoding::big5, 0};
  return Detection{gb.four > 0 ? SourceEncoding::gb18030 : SourceEncoding::gbk, 0};
}

Detection detect_utf16(std::string_view first) {
  if (bom_length(SourceEncoding::utf8, first)) return Detection{SourceEncoding::automatic, 0};
  for (SourceEncoding e : {SourceEncoding::utf16le, SourceEncoding::utf16be})
    if (const std::size_t n = bom_length(e, first)) return Detection{e, n};
  if (const int u16 = utf16_by_zeros(first))
    return Detection{u16 == 1 ? SourceEncoding::utf16le : SourceEncoding::utf16be, 0};
  return Detection{SourceEncoding::automatic, 0};
}

Detection detect_encoding(std::string_view bytes) {
  EncodingDetector d;
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t at = 0; at < bytes.size() && !d.decided(); at += kBlock)
    d.feed(bytes.substr(at, kBlock));
  return d.result();
}

// ---- The decoder --------------------------------------------------------------------------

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
    if (!scratch_) scratch_ = std::make_unique<unsigned char[]>(kPartRoom);
    const std::size_t taken =
        encoding_ == SourceEncoding::big5
            ? decode_in_parts(b, e, final, out, scratch_.get(), counts_, big5_stretch)
        : encoding_ == SourceEncoding::utf16le
            ? decode_in_parts(b, e, final, out, scratch_.get(), counts_, utf16_stretch<true>)
            : decode_in_parts(b, e, final, out, scratch_.get(), counts_, utf16_stretch<false>);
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
    w += engine_encode(kBadChar, w);
  };
  while (r < e) {
    const unsigned c = *r;
    if (c < 0x80) {
      if (c == 0) ++counts_.zeros;
      *w++ = *r++;
      continue;
    }
    const std::ptrdiff_t left = e - r;
    if (!final && is_lead(c) &&
        (left == 1 || (left < 4 && r[1] >= 0x30 && r[1] <= 0x39 && (left == 2 || is_lead(r[2])))))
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
    if (cp == kBadChar && len == 1)
      bad();
    else
      w += engine_encode(cp, w);
  }
  out.resize(start + static_cast<std::size_t>(w - w0));
  return done(static_cast<std::size_t>(r - b));
}

}  // namespace filefg
