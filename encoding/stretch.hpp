// Inside the encoding library only: what the fast decoders of Big5 (big5_decoder.cpp) and
// UTF-16 (utf16_decoder.cpp) share.
//
// Each turns the characters that begin in [r, stop) into engine text at w, reading up to e
// (a character may run past stop). Unless `final`, a character cut off by e is left for
// the next bytes. ASCII runs go 16 bytes (8 UTF-16 code units) at a time; every other
// character is one look-up of its engine form, stored as four bytes (the output has room
// for them) and counted by its length.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "encoding/engine_text.hpp"

namespace filefg::stretch {

struct Stretch {
  std::size_t bad = 0, zeros = 0;
  unsigned char* first_bad = nullptr;  // where this stretch's first U+FFFD went
};

// The engine form of U+FFFD.
inline std::uint32_t bad_char_form() {
  unsigned char b[4] = {0, 0, 0, 0};
  engine_encode(kReplacementChar, b);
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

unsigned char* big5(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                    bool final, unsigned char* w, Stretch& st);
unsigned char* utf16le(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                       bool final, unsigned char* w, Stretch& st);
unsigned char* utf16be(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                       bool final, unsigned char* w, Stretch& st);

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

}  // namespace filefg::stretch
