// UTF-16 (LE or BE) into the engine's text, through the table of the engine forms of every
// BMP code point: ASCII eight code units at a time, Chinese four characters at a time.
#include "encoding/stretch.hpp"

namespace filefg::stretch {

namespace {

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
unsigned char* utf16(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                     bool final, unsigned char* w, Stretch& st) {
  const std::uint32_t* forms = engine_bmp_forms();
  const std::uint32_t bad_form = forms[kReplacementChar];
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

}  // namespace

unsigned char* utf16le(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                       bool final, unsigned char* w, Stretch& st) {
  return utf16<true>(rp, stop, e, final, w, st);
}
unsigned char* utf16be(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                       bool final, unsigned char* w, Stretch& st) {
  return utf16<false>(rp, stop, e, final, w, st);
}

}  // namespace filefg::stretch
