// Windows-1252 into the engine's text, through the table of the engine forms of its 256
// bytes: ASCII 16 bytes at a time, every other byte one look-up. Every byte is a character
// of the code page (those it leaves undefined read as C1 controls), so none is malformed
// and none waits for the next block.
#include "encoding/stretch.hpp"
#include "encoding/tables.hpp"

namespace filefg::stretch {

unsigned char* windows1252(const unsigned char*& rp, const unsigned char* stop,
                           const unsigned char* e, bool, unsigned char* w, Stretch& st) {
  const std::uint32_t* forms = windows1252_forms();
  const unsigned char* r = rp;
  while (r < stop) {
    if (*r < 0x80) {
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
    const std::uint32_t form = forms[*r++];
    std::memcpy(w, &form, 4);
    w += engine_form_length(form);
  }
  rp = r;
  return w;
}

}  // namespace filefg::stretch
