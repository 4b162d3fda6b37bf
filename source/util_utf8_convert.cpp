// UTF-8 to code page 936, table-driven, and UTF-8 to lossless engine text. The direct
// conversion decodes each character exactly as utf8_to_wide does and looks it up in the
// same encode table as wide_to_ansi, so the direct pass and the two-step road give the
// same bytes for every input.
//
// A book is mostly Chinese, three bytes a character in UTF-8, with a line break every few
// dozen characters. The conversion turns five such characters at a time, through a table
// of the code page's double-byte characters by code point; ASCII runs go 16 bytes at a
// time; anything else (other characters, malformed input) goes one character at a time
// through decode_utf8. A book is converted inside the buffer it was read into, and a book
// without a byte-order mark is scanned and converted in one pass as far as its characters
// can be converted back should the scan answer no.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "platform/cp936.hpp"
#include "platform/gb18030.hpp"
#include "source/util_utf8.hpp"
#include "source/util_utf8_steps.hpp"
#include "text/utf8.hpp"

namespace filefg {
namespace {

using namespace utf8_steps;

// Occurrences of the byte pair C2 A0 in [p, p + n).
std::size_t count_nbsp(const char* p, std::size_t n) {
  std::size_t count = 0;
  const char* end = p + n;
  while (p < end) {
    const void* hit = std::memchr(p, 0xC2, static_cast<std::size_t>(end - p));
    if (!hit) break;
    p = static_cast<const char*>(hit) + 1;
    if (p < end && static_cast<unsigned char>(*p) == 0xA0) {
      ++count;
      ++p;
    }
  }
  return count;
}

// ---- Five Chinese characters at a time --------------------------------------------------
//
// Sixteen bytes that begin with five three-byte sequences (bytes 0, 3, 6, 9 and 12 in
// E0..EF, the other ten of the first fifteen in 80..BF) are checked with one mask and
// converted together.

// The double-byte characters of code page 936 by BMP code point, as two bytes to be
// stored as they lie in memory (lead first); 0 for every other code point: characters
// the code page writes as one byte or lacks, code points below U+0800 (a three-byte form
// of one of them is overlong) and surrogates. A stored pair always has a lead byte with
// its top bit set, which kPairLeadBit picks out.
constexpr std::uint16_t kPairLeadBit = std::endian::native == std::endian::little ? 0x0080 : 0x8000;

const std::uint16_t* pair_table() {
  static const struct Pairs {
    std::uint16_t at[0x10000];
    Pairs() : at{} {
      const std::uint16_t* enc = cp936_encode_table();
      for (unsigned cp = 0x800; cp < 0x10000; ++cp) {
        if (cp >= 0xD800 && cp <= 0xDFFF) continue;
        if (enc[cp] < 0x100) continue;
        const unsigned char bytes[2] = {static_cast<unsigned char>(enc[cp] >> 8),
                                        static_cast<unsigned char>(enc[cp] & 0xFF)};
        std::memcpy(&at[cp], bytes, 2);
      }
    }
  } pairs;
  return pairs.at;
}

// Writes the pairs of five code points to w when all five are double-byte characters of
// the code page; false, with nothing written that counts, when any is not.
inline bool put_five_pairs(unsigned cp0, unsigned cp1, unsigned cp2, unsigned cp3, unsigned cp4,
                           unsigned char* w, const std::uint16_t* pairs) {
  const std::uint16_t g0 = pairs[cp0], g1 = pairs[cp1], g2 = pairs[cp2], g3 = pairs[cp3],
                      g4 = pairs[cp4];
  if ((g0 & g1 & g2 & g3 & g4 & kPairLeadBit) == 0) return false;
  std::memcpy(w, &g0, 2);
  std::memcpy(w + 2, &g1, 2);
  std::memcpy(w + 4, &g2, 2);
  std::memcpy(w + 6, &g3, 2);
  std::memcpy(w + 8, &g4, 2);
  return true;
}

#if defined(FILEFG_UTF8_SSE2)

// The code points of the three-byte sequences that would begin at bytes 0, 2, 4, ... 14
// of the 16-bit lanes x, with the lanes xn two bytes further on.
inline __m128i three_byte_cps(__m128i x, __m128i xn) {
  const __m128i mid = _mm_set1_epi16(0x0FC0), low = _mm_set1_epi16(0x003F);
  return _mm_or_si128(_mm_or_si128(_mm_slli_epi16(x, 12), _mm_and_si128(_mm_srli_epi16(x, 2), mid)),
                      _mm_and_si128(xn, low));
}

// Converts the 16 bytes at r when they begin with five three-byte sequences that are all
// double-byte characters of the code page: 15 bytes read, 10 written to w. The 16 bytes are
// read before anything is written.
inline bool put_five(const unsigned char* r, unsigned char* w, const std::uint16_t* pairs) {
  const __m128i v = load16(r);
  const __m128i mask = _mm_setr_epi8(-16, -64, -64, -16, -64, -64, -16, -64, -64, -16, -64, -64,
                                     -16, -64, -64, 0);  // F0 C0 C0 ... F0 C0 C0 00
  const __m128i pat = _mm_setr_epi8(-32, -128, -128, -32, -128, -128, -32, -128, -128, -32, -128,
                                    -128, -32, -128, -128, 0);  // E0 80 80 ... E0 80 80 00
  if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, mask), pat)) != 0xFFFF) return false;
  const __m128i even = three_byte_cps(v, _mm_srli_si128(v, 2));
  const __m128i odd = three_byte_cps(_mm_srli_si128(v, 1), _mm_srli_si128(v, 3));
  return put_five_pairs(static_cast<unsigned>(_mm_extract_epi16(even, 0)),
                        static_cast<unsigned>(_mm_extract_epi16(odd, 1)),
                        static_cast<unsigned>(_mm_extract_epi16(even, 3)),
                        static_cast<unsigned>(_mm_extract_epi16(odd, 4)),
                        static_cast<unsigned>(_mm_extract_epi16(even, 6)), w, pairs);
}

#else

// The masks and patterns of five three-byte sequences, first byte lowest.
constexpr std::uint64_t kFiveMaskLo = 0xC0F0C0C0F0C0C0F0ULL;
constexpr std::uint64_t kFivePatLo = 0x80E08080E08080E0ULL;
constexpr std::uint64_t kFiveMaskHi = 0x00C0C0F0C0C0F0C0ULL;
constexpr std::uint64_t kFivePatHi = 0x008080E08080E080ULL;

inline bool five_three_byte(std::uint64_t lo, std::uint64_t hi) {
  return ((lo & kFiveMaskLo) == kFivePatLo) & ((hi & kFiveMaskHi) == kFivePatHi);
}

// The code point of a three-byte sequence in the low 24 bits of t (first byte lowest).
constexpr unsigned three_byte_cp(std::uint64_t t) {
  return static_cast<unsigned>(((t & 0x0F) << 12) | ((t >> 2) & 0x0FC0) | ((t >> 16) & 0x3F));
}

inline bool put_five(const unsigned char* r, unsigned char* w, const std::uint16_t* pairs) {
  const std::uint64_t lo = load_le64(r), hi = load_le64(r + 8);
  if (!five_three_byte(lo, hi)) return false;
  return put_five_pairs(three_byte_cp(lo), three_byte_cp(lo >> 24),
                        three_byte_cp((lo >> 48) | (hi << 16)), three_byte_cp(hi >> 8),
                        three_byte_cp(hi >> 32), w, pairs);
}

#endif

// ---- The conversion ---------------------------------------------------------------------

struct AsciiRun {
  std::size_t n;  // ASCII bytes copied, none of them zero
  bool zero;      // the byte after them is a zero byte
};

// Copies the ASCII bytes that begin at r (*r < 0x80), up to 16 of them and up to the first
// zero byte, to w. Out of place, w has room for 16 bytes, and bytes past the run may be
// written too (later output overwrites them). In place (w <= r), nothing past the run is
// changed: the bytes after it are still to be read.
template <bool InPlace>
inline AsciiRun copy_ascii(const unsigned char* r, const unsigned char* e, unsigned char* w) {
#if defined(FILEFG_UTF8_SSE2)
  if (e - r >= 16) {
    const __m128i v = load16(r);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const auto n = static_cast<unsigned>(std::countr_zero(high | zero | 0x10000u));
    // In place, the whole store is harmless when it only writes bytes back where they were
    // (w == r) or lies wholly behind the bytes still to be read.
    if (!InPlace || n == 16 || w == r || r - w >= 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    else
      std::memmove(w, r, n);
    return {n, ((zero >> n) & 1u) != 0};
  }
#else
  if (e - r >= 8) {
    const std::uint64_t v = load_le64(r);
    if ((v & kHighBits) == 0 && !has_zero_byte(v)) {
      std::memmove(w, r, 8);
      return {8, false};
    }
  }
#endif
  if (*r == 0) return {0, true};
  *w = *r;
  return {1, false};
}

// Writes the code page 936 bytes of encode-table entry g ("?" for 0).
inline unsigned char* put_cp936(unsigned char* w, std::uint16_t g) {
  if (g >= 0x100) {
    w[0] = static_cast<unsigned char>(g >> 8);
    w[1] = static_cast<unsigned char>(g & 0xFF);
    return w + 2;
  }
  *w = g == 0 ? static_cast<unsigned char>('?') : static_cast<unsigned char>(g);
  return w + 1;
}

// Why a stretch of conversion ended.
enum class Stop {
  done,  // r reached the end of the stretch
  zero,  // r is at a zero byte: the conversion ends here
  room,  // r is at a no-break space that needs more output room than is left
};

// Extra output bytes of "&nbsp;" over the pair C2 A0 it replaces.
constexpr std::ptrdiff_t kNbspGrowth = 4;

// Room the output keeps, out of place, beyond what the rest of a stretch can need: a
// 16-byte ASCII store, and the bytes a character that begins inside the stretch may read
// and write past its end.
constexpr std::ptrdiff_t kSlack = 32;

// Converts the characters that begin in [r, stop); a character may read up to 3 bytes past
// stop, never past e. Each character is read whole before anything of it is written, and
// writes no more bytes than it reads but for "&nbsp;", which asks for the room first: out
// of place wend - w >= (stop - r) + kSlack holds throughout; in place (w <= r, wend
// unused) the output must stay behind the input.
template <bool Nbsp, bool InPlace>
Stop convert_stretch(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                     unsigned char*& wp, const unsigned char* wend) {
  const std::uint16_t* enc = cp936_encode_table();
  const std::uint16_t* pairs = pair_table();
  const unsigned char* r = rp;
  unsigned char* w = wp;
  // The five-character step reads 16 bytes.
  const unsigned char* five_stop = e - r >= 16 ? std::min(stop, e - 15) : r;
  Stop why = Stop::done;
  while (r < stop) {
    const unsigned c = *r;
    if (c < 0x80) {
      const AsciiRun run = copy_ascii<InPlace>(r, e, w);
      r += run.n;
      w += run.n;
      if (run.zero) {
        why = Stop::zero;
        break;
      }
      continue;
    }
    if ((c & 0xF0) == 0xE0) {
      if (r < five_stop && put_five(r, w, pairs)) {
        do {
          r += 15;
          w += 10;
        } while (r < five_stop && put_five(r, w, pairs));
        continue;
      }
      if (e - r >= 3 && (r[1] & 0xC0) == 0x80 && (r[2] & 0xC0) == 0x80) {
        const unsigned cp = ((c & 0x0F) << 12) | ((r[1] & 0x3Fu) << 6) | (r[2] & 0x3Fu);
        r += 3;
        if (cp >= 0x800 && (cp & 0xF800) != 0xD800) {
          w = put_cp936(w, enc[cp]);
        } else {
          // An overlong form or an encoded surrogate: three malformed bytes.
          std::memcpy(w, "???", 3);
          w += 3;
        }
        continue;
      }
    }
    char32_t cp;
    const std::size_t len = decode_utf8(r, e, cp);
    if (Nbsp && cp == 0xA0) {
      const bool room =
          InPlace ? r - w >= kNbspGrowth : wend - w >= (stop - r) + kSlack + kNbspGrowth;
      if (!room) {
        why = Stop::room;
        break;
      }
      r += len;
      std::memcpy(w, "&nbsp;", 6);
      w += 6;
      continue;
    }
    r += len;
    w = put_cp936(w, cp < 0x10000 ? enc[cp] : 0);
  }
  rp = r;
  wp = w;
  return why;
}

// Input taken per round when the output is lengthened one stretch at a time.
constexpr std::size_t kStretch = 64 * 1024;

// Converts the characters that begin in [r, stop) (reading up to e) onto the end of out,
// into a new part of it that is lengthened one stretch at a time, so only what is written
// is ever touched. When the room reserved runs out, room for the rest of [r, stop) is
// reserved at once: its length plus the growth of each C2 A0 in it. Stop::zero when it
// came to a zero byte, with r there; else r is at or just past stop.
template <bool Nbsp>
Stop convert_onto(const unsigned char*& r, const unsigned char* stop, const unsigned char* e,
                  std::string& out) {
  std::size_t written = out.size();
  Stop why = Stop::done;
  while (r < stop) {
    const unsigned char* part = r + std::min(kStretch, static_cast<std::size_t>(stop - r));
    const std::size_t need = written + static_cast<std::size_t>(part - r) + kSlack + kNbspGrowth;
    if (need > out.capacity()) {
      const std::size_t rest = static_cast<std::size_t>(stop - r);
      const std::size_t nbsp = Nbsp ? count_nbsp(reinterpret_cast<const char*>(r), rest) : 0;
      out.reserve(std::max(need, written + rest + kNbspGrowth * nbsp + 2 * kSlack));
    }
    if (need > out.size()) out.resize(need);
    auto* base = reinterpret_cast<unsigned char*>(out.data());
    unsigned char* w = base + written;
    why = convert_stretch<Nbsp, false>(r, part, e, w, base + out.size());
    written = static_cast<std::size_t>(w - base);
    if (why == Stop::zero) break;
    // Stop::room: the next round lengthens the output before the character is taken.
  }
  out.resize(written);
  return why == Stop::zero ? Stop::zero : Stop::done;
}

// Output held aside, at most, while it waits for room in place.
constexpr std::size_t kAsideMax = 1024 * 1024;

// Converts buf from r on in place, the text before r having become [buf.data(), w); then
// ends the buffer at the output.
template <bool Nbsp>
void finish_in_place(std::string& buf, const unsigned char* r, unsigned char* w) {
  auto* base = reinterpret_cast<unsigned char*>(buf.data());
  const unsigned char* e = base + buf.size();
  std::string aside;
  for (;;) {
    Stop why = convert_stretch<Nbsp, true>(r, e, e, w, nullptr);
    if (why != Stop::room) break;
    // An "&nbsp;" would overtake the text still to be read (too few characters before it
    // came out shorter). The text from here is converted aside, a stretch at a time, until
    // its output fits behind the text still to be read.
    aside.clear();
    bool fits = false, end = false;
    do {
      why =
          convert_onto<Nbsp>(r, r + std::min(kStretch, static_cast<std::size_t>(e - r)), e, aside);
      fits = aside.size() <= static_cast<std::size_t>(r - w);
      end = why == Stop::zero || r >= e;
    } while (!fits && !end && aside.size() < kAsideMax);
    if (fits) {
      std::memcpy(w, aside.data(), aside.size());
      w += aside.size();
      if (end) break;
      continue;
    }
    const std::size_t done = static_cast<std::size_t>(w - base);
    if (end && done + aside.size() <= buf.capacity()) {
      // Nothing is left to read: the buffer is free from w on.
      buf.resize(done + aside.size());
      std::memcpy(buf.data() + done, aside.data(), aside.size());
      return;
    }
    // The output stays ahead of the input (a text of ASCII and no-break spaces, say): the
    // rest goes into a new buffer, which then takes the old one's place.
    const std::size_t rest = end ? 0 : static_cast<std::size_t>(e - r);
    const std::size_t nbsp = Nbsp ? count_nbsp(reinterpret_cast<const char*>(r), rest) : 0;
    std::string out;
    out.reserve(done + aside.size() + rest + kNbspGrowth * nbsp + 2 * kSlack);
    out.append(buf.data(), done);
    out += aside;
    if (!end) convert_onto<Nbsp>(r, e, e, out);
    buf = std::move(out);
    return;
  }
  buf.resize(static_cast<std::size_t>(w - base));
}

// ---- Converting before the scan has answered ---------------------------------------------
//
// A book without a byte-order mark is converted only if the whole of it passes the scan.
// Rather than scan it first and convert it after, the conversion starts at once, in place,
// checking as it goes, as long as each character's conversion can be undone: ASCII, and
// two- and three-byte characters that the code page writes as a pair (the pair names its
// code point again). These are well-formed, so the scan and the decoder both take them
// whole. At the first other character the scan takes over for the rest of the book; if it
// answers no there, or anywhere, the converted part is turned back into the bytes it came
// from.

enum class Checked {
  done,   // the whole buffer was converted
  zero,   // r is at a zero byte: the text ends here, the scan goes on
  other,  // r is at a character that is not taken here
};

Checked convert_undoably(const unsigned char*& rp, const unsigned char* e, unsigned char*& wp) {
  const std::uint16_t* enc = cp936_encode_table();
  const std::uint16_t* pairs = pair_table();
  const unsigned char* r = rp;
  unsigned char* w = wp;
  const unsigned char* five_stop = e - r >= 16 ? e - 15 : r;
  Checked why = Checked::done;
  while (r < e) {
    const unsigned c = *r;
    if (c < 0x80) {
      const AsciiRun run = copy_ascii<true>(r, e, w);
      r += run.n;
      w += run.n;
      if (run.zero) {
        why = Checked::zero;
        break;
      }
      continue;
    }
    if ((c & 0xF0) == 0xE0) {
      if (r < five_stop && put_five(r, w, pairs)) {
        do {
          r += 15;
          w += 10;
        } while (r < five_stop && put_five(r, w, pairs));
        continue;
      }
      if (e - r >= 3 && (r[1] & 0xC0) == 0x80 && (r[2] & 0xC0) == 0x80) {
        const unsigned cp = ((c & 0x0F) << 12) | ((r[1] & 0x3Fu) << 6) | (r[2] & 0x3Fu);
        const std::uint16_t g = pairs[cp];  // 0 as well for overlong forms and surrogates
        if (g != 0) {
          std::memcpy(w, &g, 2);
          r += 3;
          w += 2;
          continue;
        }
      }
    } else if (c >= 0xC2 && c <= 0xDF && e - r >= 2 && (r[1] & 0xC0) == 0x80) {
      const std::uint16_t g = enc[((c & 0x1Fu) << 6) | (r[1] & 0x3Fu)];
      if (g >= 0x100) {  // below U+0800 only U+00A0 and characters the code page lacks fail
        w = put_cp936(w, g);
        r += 2;
        continue;
      }
    }
    why = Checked::other;
    break;
  }
  rp = r;
  wp = w;
  return why;
}

// Turns the output [base, base + written) of convert_undoably back into the bytes it was
// converted from.
void undo_conversion(unsigned char* base, std::size_t written) {
  // Up to the first pair the output is the input, byte for byte, where it was.
  std::size_t same = 0;
  while (same < written && base[same] < 0x80) same += ascii_span(base + same, base + written);
  if (same == written) return;
  const std::string text(reinterpret_cast<const char*>(base) + same, written - same);
  const auto* t = reinterpret_cast<const unsigned char*>(text.data());
  const auto* te = t + text.size();
  unsigned char* o = base + same;
  while (t < te) {
    if (*t < 0x80) {
      *o++ = *t++;
      continue;
    }
    const char32_t cp = cp936_decode_pair(t[0], t[1]);
    t += 2;
    if (cp < 0x800) {
      o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      o += 2;
    } else {
      o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
      o += 3;
    }
  }
}

// ---- The lossless conversion ------------------------------------------------------------

// The length a UTF-8 lead byte asks for, 0 for a byte that begins no sequence.
constexpr unsigned utf8_length(unsigned c) {
  return c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c <= 0xF4 ? 4 : 0;
}

// True when the sequence at r is cut off by e but could still be completed.
inline bool cut_off(const unsigned char* r, const unsigned char* e) {
  const unsigned len = utf8_length(*r);
  if (len < 2 || static_cast<std::size_t>(e - r) >= len) return false;
  for (const unsigned char* q = r + 1; q < e; ++q)
    if ((*q & 0xC0) != 0x80) return false;
  return true;
}

// Converts the characters that begin in [r, stop) (reading up to e) to w, which has room
// for four bytes per input byte and kSlack more. Stops early at a sequence cut off by e
// when not final. w_base is where the caller's output begins, for the first bad byte.
unsigned char* engine_stretch(const unsigned char*& rp, const unsigned char* stop,
                              const unsigned char* e, bool final, unsigned char* w,
                              DecodeCounts& counts, std::size_t out_origin,
                              const unsigned char* w_base) {
  const std::uint16_t* pairs = pair_table();
  const unsigned char* r = rp;
  const unsigned char* five_stop = e - r >= 16 ? std::min(stop, e - 15) : r;
  while (r < stop) {
    const unsigned c = *r;
    if (c < 0x80) {
      const AsciiRun run = copy_ascii<false>(r, e, w);
      r += run.n;
      w += run.n;
      if (run.zero) {
        *w++ = 0;
        ++r;
        ++counts.zeros;
      }
      continue;
    }
    if ((c & 0xF0) == 0xE0 && r < five_stop && put_five(r, w, pairs)) {
      do {
        r += 15;
        w += 10;
      } while (r < five_stop && put_five(r, w, pairs));
      continue;
    }
    if (!final && cut_off(r, e)) break;
    char32_t cp;
    const std::size_t len = decode_utf8(r, e, cp);
    if (cp == kReplacementChar && len == 1) {
      if (counts.bad++ == 0)
        counts.first_bad_at = out_origin + static_cast<std::size_t>(w - w_base);
    }
    r += len;
    w += engine_encode(cp, w);
  }
  rp = r;
  return w;
}

}  // namespace

std::string utf8_to_ansi(std::string_view utf8) {
  std::string out;
  if (utf8.empty()) return out;
  out.reserve(utf8.size() + 2 * kSlack);  // never longer than the UTF-8, character by character
  const auto* r = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = r + utf8.size();
  convert_onto<false>(r, e, e, out);
  return out;
}

void utf8_to_ansi_in_place(std::string& buf, std::size_t from, bool nbsp_as_entity) {
  if (from >= buf.size()) {
    buf.clear();
    return;
  }
  auto* base = reinterpret_cast<unsigned char*>(buf.data());
  if (nbsp_as_entity)
    finish_in_place<true>(buf, base + from, base);
  else
    finish_in_place<false>(buf, base + from, base);
}

bool utf8_to_ansi_if_utf8(std::string& buf) {
  auto* base = reinterpret_cast<unsigned char*>(buf.data());
  const unsigned char* r = base;
  const unsigned char* e = base + buf.size();
  unsigned char* w = base;
  const Checked why = convert_undoably(r, e, w);
  const auto written = static_cast<std::size_t>(w - base);
  if (why != Checked::done &&
      !scan_utf8(reinterpret_cast<const char*>(r), static_cast<std::size_t>(e - r))) {
    undo_conversion(base, written);
    return false;
  }
  if (why == Checked::other)
    finish_in_place<true>(buf, r, w);
  else
    buf.resize(written);
  return true;
}

std::size_t utf8_to_engine_append(const char* p, std::size_t n, bool final, std::string& out,
                                  DecodeCounts& counts) {
  // Converted a stretch at a time into a scratch buffer of the largest size a stretch can
  // take, then appended.
  constexpr std::size_t kPart = 16 * 1024;
  thread_local std::string scratch;
  if (scratch.size() < 4 * kPart + 2 * kSlack) scratch.resize(4 * kPart + 2 * kSlack);
  const auto* r = reinterpret_cast<const unsigned char*>(p);
  const auto* e = r + n;
  out.reserve(out.size() + n);
  while (r < e) {
    const unsigned char* stop = r + std::min(kPart, static_cast<std::size_t>(e - r));
    auto* w0 = reinterpret_cast<unsigned char*>(scratch.data());
    const unsigned char* before = r;
    unsigned char* w = engine_stretch(r, stop, e, final, w0, counts, out.size(), w0);
    out.append(reinterpret_cast<const char*>(w0), static_cast<std::size_t>(w - w0));
    if (r == before || (r < stop && !final)) break;  // a sequence cut off by the end
  }
  return static_cast<std::size_t>(r - reinterpret_cast<const unsigned char*>(p));
}

std::string utf8_to_engine(std::string_view utf8) {
  std::string out;
  DecodeCounts counts;
  utf8_to_engine_append(utf8.data(), utf8.size(), true, out, counts);
  return out;
}

}  // namespace filefg
