// Escaping in one pass over the UTF-8 bytes: runs of plain bytes are copied whole, and
// only the bytes a table marks are looked at one by one.
#include "epub/xml_text.hpp"

#include <array>

#include "encoding/engine_text.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {

// 1: a byte that needs something done; 0xEF may begin U+FFFE or U+FFFF.
constexpr std::array<unsigned char, 256> make_marks() {
  std::array<unsigned char, 256> m{};
  for (int b = 0; b < 0x20; ++b) m[b] = b == '\t' ? 0 : 1;
  m['&'] = m['<'] = m['>'] = 1;
  m[0xEF] = 1;
  return m;
}
constexpr std::array<unsigned char, 256> kMarks = make_marks();

}  // namespace

void append_xml_escaped(std::string_view utf8, std::string& out) {
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* const e = p + utf8.size();
  while (p < e) {
    const unsigned char* run = p;
    while (p < e && !kMarks[*p]) ++p;
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
    if (p == e) break;
    const unsigned char c = *p;
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c < 0x20) {
      // U+2400 + c in UTF-8: E2 90 80+c.
      out += '\xE2';
      out += '\x90';
      out += static_cast<char>(0x80 + c);
    } else if (e - p >= 3 && p[1] == 0xBF && (p[2] == 0xBE || p[2] == 0xBF)) {
      out += "\xEF\xBF\xBD";
      p += 3;
      continue;
    } else {
      out += static_cast<char>(c);  // another character of EF: kept
    }
    ++p;
  }
}

void append_xml_text(std::string_view engine, std::string& out, std::string& scratch) {
  scratch.clear();
  engine_to_utf8(engine, scratch);
  append_xml_escaped(scratch, out);
}

std::size_t xml_chunk_end(std::string_view text, std::size_t from, std::size_t most) noexcept {
  if (text.size() - from <= most) return text.size();
  std::size_t at = from;
  while (true) {
    const std::size_t next = at + char_len(text, at);
    if (next - from > most) return at > from ? at : next;
    at = next;
  }
}

}  // namespace filefg
