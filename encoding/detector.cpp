// Detecting a book's encoding.
//
// The detector is the program's own rather than a library's: it needs only the
// converters every platform has (iconv here, the Windows code pages there), it weighs the
// three code pages a Chinese book actually comes in, and its answer is the same on every
// platform. The frequency table is a short list of the most common Chinese characters, in
// their simplified and traditional forms; text read in the wrong code page meets them
// rarely. A book that neither GBK nor Big5 reads as Chinese is taken for Windows-1252 when
// its high bytes stand alone among ASCII letters, as accented letters do in a Latin text.
#include "encoding/detector.hpp"

#include <algorithm>
#include <bit>
#include <bitset>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/tables.hpp"
#include "encoding/utf8.hpp"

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
    // Plain Big5's pairs only: the simplified forms that the Hong Kong rows hold too are
    // no sign of a Big5 book.
    auto s = std::make_unique<CommonPairs>();
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        const auto lead = static_cast<unsigned char>(l), trail = static_cast<unsigned char>(t);
        const char32_t u = big5_decode_pair(lead, trail);
        if (u != 0 && u < 0x10000 && cps.test(u) && !big5_user_row(lead, trail))
          s->set((l << 8) | t);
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
  // The GBK reading also counts the bytes from 80 up, and the pairs of two of them.
  std::size_t high = 0, wide = 0;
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
      r.wide += p[1] >= 0x80;
      r.high += 1 + (p[1] >= 0x80);
      p += 2;
    } else if (e - p >= 4 && is_four_byte(p)) {
      ++r.four;
      r.high += 2;
      p += 4;
    } else {
      // Bytes cut off by the end of the sample are no fault of the reading.
      if (e - p >= 4) ++r.bad;
      ++r.high;
      ++p;
    }
  }
  return r;
}

// The pairs of the Big5 reading, by lead << 8 | trail. A pair that reads as a private-use
// character (one the code page leaves to the user) is no sign of Big5: it counts as
// malformed. The pairs of two characters count.
const CommonPairs& big5_pairs() {
  static const std::unique_ptr<CommonPairs> c = [] {
    auto s = std::make_unique<CommonPairs>();
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        const auto lead = static_cast<unsigned char>(l), trail = static_cast<unsigned char>(t);
        const char32_t u = big5_decode_pair(lead, trail);
        char32_t two[2];
        if (u != 0 ? !is_private_use(u) : big5_pair_sequence(lead, trail, two))
          s->set((l << 8) | t);
      }
    return s;
  }();
  return *c;
}

Reading read_big5(std::string_view s) {
  const CommonPairs& common = common_big5();
  const CommonPairs& pairs = big5_pairs();
  Reading r;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    if (e - p >= 2 && pairs.test((unsigned(p[0]) << 8) | p[1])) {
      if (common.test((unsigned(p[0]) << 8) | p[1])) ++r.common;
      ++r.pairs;
      p += 2;
    } else {
      if (e - p >= 2) ++r.bad;
      ++p;
    }
  }
  return r;
}

// Whether a reading in a Chinese code page is Chinese text: the most common characters are
// at least one pair in sixteen of it. Chinese text read in its own code page has them in a
// fifth to a half of its pairs; Latin text read as GBK or Big5 in one in fifty or fewer
// (its few pairs are mostly an accented letter and the ASCII letter behind it).
bool chinese(const Reading& r) {
  return r.common * 16 > r.pairs;
}

// The bytes from 80 up of a text read as Windows-1252: how many there are, how many stand
// alone (ASCII on both sides, or the text's edge), how many of those touch an ASCII letter,
// and how many are bytes the code page leaves undefined.
struct LatinReading {
  std::size_t high = 0, alone = 0, by_letter = 0, undefined = 0;
  // A Latin text's high bytes are accented letters inside or at the end of its words, and
  // quotation marks and dashes beside them: nearly all alone, most touching a letter, and
  // next to never an undefined byte. Chinese text in any code page has its high bytes in
  // pairs or longer runs. A handful of bytes tells too little: a text with fewer than
  // eight of them alone keeps the old answer (GBK, its bytes as they are).
  bool latin() const {
    return alone >= 8 && alone * 4 >= high * 3 && by_letter * 2 >= alone && undefined * 64 <= high;
  }
};

LatinReading read_latin(std::string_view s) {
  LatinReading r;
  const auto* b = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = b + s.size();
  const auto letter = [](unsigned c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; };
  for (const auto* p = b; p < e;) {
    if (*p < 0x80) {
      ++p;
      continue;
    }
    const auto* q = p;
    while (q < e && *q >= 0x80) {
      const unsigned c = *q++;
      r.undefined += c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
    }
    r.high += static_cast<std::size_t>(q - p);
    if (q - p == 1) {
      ++r.alone;
      r.by_letter += (p > b && letter(p[-1])) || (q < e && letter(*q));
    }
    p = q;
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

}  // namespace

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
  if (sample_.size() < kSample) {
    // Room for the whole sample at once: growing it block by block copied it again and
    // again into memory the system had to hand out afresh each time.
    if (sample_.capacity() < kSample) sample_.reserve(kSample);
    sample_.append(block.substr(0, kSample - sample_.size()));
  }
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
  if (isutf8(block.data(), static_cast<std::int64_t>(n))) {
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
  // A GBK pair of two high bytes is two bytes that do not stand alone, and a Latin text has
  // at most a quarter of its high bytes so: with more of them its reading is not made.
  if (!chinese(gb) && !chinese(big5) && gb.wide * 8 <= gb.high && read_latin(sample_).latin())
    return Detection{SourceEncoding::windows1252, 0};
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

}  // namespace filefg
