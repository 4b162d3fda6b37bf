// Escaping in one pass over the UTF-8 bytes: runs of plain bytes are copied whole, and
// only the bytes a table marks are looked at one by one.
#include "epub/xml_text.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "encoding/engine_text.hpp"
#include "text/bytes.hpp"

namespace filefg {

namespace {

// 1: a byte that needs something done; 2: 0xEF, which may begin U+FFFE or U+FFFF (and
// begins the full-width forms, common in Chinese text, far more often).
constexpr std::array<unsigned char, 256> make_marks() {
  std::array<unsigned char, 256> m{};
  for (int b = 0; b < 0x20; ++b) m[b] = b == '\t' ? 0 : 1;
  m['&'] = m['<'] = m['>'] = 1;
  m[0xEF] = 2;
  return m;
}

// Whether UTF-8 holds U+FFFE or U+FFFF (EF BF BE, EF BF BF).
bool has_nonchar(const char* p, const char* e) noexcept {
  while (const void* f = std::memchr(p, 0xEF, static_cast<std::size_t>(e - p))) {
    p = static_cast<const char*>(f);
    if (e - p >= 3 && p[1] == '\xBF' && (p[2] == '\xBE' || p[2] == '\xBF')) return true;
    ++p;
  }
  return false;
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
  // Converted straight into out; only text that holds a byte to escape goes round again.
  const std::size_t at = out.size();
  engine_to_utf8(engine, out);
  const auto* p = reinterpret_cast<const unsigned char*>(out.data()) + at;
  const auto* const e = reinterpret_cast<const unsigned char*>(out.data()) + out.size();
  unsigned char any = 0;
  for (; p < e; ++p) any |= kMarks[*p];
  if (!(any & 1) && (!any || !has_nonchar(out.data() + at, out.data() + out.size()))) return;
  scratch.assign(out, at, std::string::npos);
  out.resize(at);
  append_xml_escaped(scratch, out);
}

namespace {

LetterCount count_letters(std::string_view engine) noexcept {
  LetterCount n;
  for (const char ch : engine) {
    const auto c = static_cast<unsigned char>(ch);
    n.latin += static_cast<unsigned char>((c | 0x20) - 'a') < 26;
    n.other += c >= 0x80;
  }
  return n;
}

}  // namespace

LetterCount append_xml_staged(std::string_view staged, std::string& out, std::string& scratch) {
  LetterCount n;
  bool markup = false;
  while (!staged.empty()) {
    const std::size_t end = std::min(staged.find(kMarkupMark), staged.size());
    const std::string_view part = staged.substr(0, end);
    if (markup) {
      out.append(part);
    } else if (!part.empty()) {
      const LetterCount k = count_letters(part);
      n.latin += k.latin;
      n.other += k.other;
      append_xml_text(part, out, scratch);
    }
    markup = !markup;
    staged.remove_prefix(std::min(end + 1, staged.size()));
  }
  return n;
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
