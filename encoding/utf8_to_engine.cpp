// UTF-8 to the engine's text, table-driven and lossless.
//
// A book is mostly Chinese, three bytes a character in UTF-8, with a line break every few
// dozen characters. The conversion turns five such characters at a time, through a table
// of code page 936's double-byte characters by code point; ASCII runs go 16 bytes at a
// time; anything else (other characters, malformed input) goes one character at a time
// through decode_utf8 and engine_encode.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/utf8.hpp"
#include "encoding/utf8_steps.hpp"

namespace filefg {
namespace {

using namespace utf8_steps;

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

struct AsciiRun {
  std::size_t n;  // ASCII bytes copied, none of them zero
  bool zero;      // the byte after them is a zero byte
};

// Copies the ASCII bytes that begin at r (*r < 0x80), up to 16 of them and up to the first
// zero byte, to w, which has room for 16 bytes; bytes past the run may be written too
// (later output overwrites them).
inline AsciiRun copy_ascii(const unsigned char* r, const unsigned char* e, unsigned char* w) {
#if defined(FILEFG_UTF8_SSE2)
  if (e - r >= 16) {
    const __m128i v = load16(r);
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(v));
    const auto zero =
        static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    const auto n = static_cast<unsigned>(std::countr_zero(high | zero | 0x10000u));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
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

// Room the output keeps beyond what the rest of a stretch can need: a
// 16-byte ASCII store, and the bytes a character that begins inside the stretch may read
// and write past its end.
constexpr std::ptrdiff_t kSlack = 32;

// ---- The conversion ----------------------------------------------------------------------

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
  const unsigned char* r = rp;
  const unsigned char* five_stop = e - r >= 16 ? std::min(stop, e - 15) : r;
  // A text too short for five characters at a time (a mark, a name) needs no table.
  const std::uint16_t* pairs = five_stop > r ? pair_table() : nullptr;
  while (r < stop) {
    const unsigned c = *r;
    if (c < 0x80) {
      const AsciiRun run = copy_ascii(r, e, w);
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

std::size_t utf8_to_engine_append(const char* p, std::size_t n, bool final, std::string& out,
                                  DecodeCounts& counts) {
  // Converted a stretch at a time into a scratch buffer of the largest size a stretch can
  // take, then appended.
  constexpr std::size_t kPart = 16 * 1024;
  // As large as this text's stretches need: a short text touches no more memory than it uses.
  thread_local std::string scratch;
  const std::size_t room = 4 * std::min(kPart, n) + 2 * kSlack;
  if (scratch.size() < room) scratch.resize(room);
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
