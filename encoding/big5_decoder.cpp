// Big5 (code page 950) into the engine's text, through the table of the engine forms of
// every Big5 pair: ASCII 16 bytes at a time, Chinese four characters at a time.
#include "encoding/stretch.hpp"
#include "encoding/tables.hpp"

namespace filefg::stretch {

unsigned char* big5(const unsigned char*& rp, const unsigned char* stop, const unsigned char* e,
                    bool final, unsigned char* w, Stretch& st) {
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

}  // namespace filefg::stretch
