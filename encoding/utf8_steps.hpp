// The block steps the UTF-8 test and the UTF-8 conversion share: loading 16 bytes (SSE2) or 8
// bytes (the portable steps, first byte lowest) and measuring a run of ASCII.
//
// FILEFG_UTF8_PORTABLE builds the portable eight-byte steps instead of the SSE2 ones, to
// test them (tests/encoding builds the UTF-8 files a second time with it).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if !defined(FILEFG_UTF8_PORTABLE) && \
    (defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2))
#define FILEFG_UTF8_SSE2 1
#include <emmintrin.h>
#endif

namespace filefg::utf8_steps {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;

// Whether any of the eight bytes of v is zero.
constexpr bool has_zero_byte(std::uint64_t v) {
  return ((v - kLowBits) & ~v & kHighBits) != 0;
}

#if defined(FILEFG_UTF8_SSE2)
inline __m128i load16(const unsigned char* r) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
}

// The bytes of v whose bits under `mask` equal `bits`, as a 16-bit mask.
inline unsigned bytes_where(__m128i v, char mask, char bits) {
  return static_cast<unsigned>(_mm_movemask_epi8(
      _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(mask)), _mm_set1_epi8(bits))));
}
#else
// Eight bytes with the first of them in the lowest bits, whatever the machine's order.
inline std::uint64_t load_le64(const unsigned char* p) {
  std::uint64_t v = 0;
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(&v, p, 8);
  } else {
    for (int i = 0; i < 8; ++i) v |= std::uint64_t{p[i]} << (8 * i);
  }
  return v;
}
#endif

// How many ASCII bytes begin at r (*r < 0x80): at least 1.
inline std::size_t ascii_span(const unsigned char* r, const unsigned char* e) {
#if defined(FILEFG_UTF8_SSE2)
  if (e - r >= 16) {
    const auto high = static_cast<unsigned>(_mm_movemask_epi8(load16(r)));
    return static_cast<std::size_t>(std::countr_zero(high | 0x10000u));
  }
#else
  if (e - r >= 8 && (load_le64(r) & kHighBits) == 0) return 8;
#endif
  return 1;
}

}  // namespace filefg::utf8_steps
