// Slow, literal versions of the engine's text routines, written step by step from their
// descriptions (lower-cased copies, 1-based positions, a gap table) with none of the
// engine's shortcuts. The fuzz targets compare the engine's answers with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace filefg::ref {

inline bool lead(unsigned char c) {
  return c >= 0x81 && c <= 0xFE;
}
inline bool trail(unsigned char c) {
  return c >= 0x40 && c <= 0xFE;
}
inline bool digit(unsigned char c) {
  return c >= 0x30 && c <= 0x39;
}
// A GB18030 four-byte character at s[i]: lead, digit, lead, digit.
inline bool four(std::string_view s, std::size_t i) {
  return i + 3 < s.size() && lead(static_cast<unsigned char>(s[i])) &&
         digit(static_cast<unsigned char>(s[i + 1])) &&
         lead(static_cast<unsigned char>(s[i + 2])) && digit(static_cast<unsigned char>(s[i + 3]));
}

inline std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
  return out;
}

inline std::string trim(std::string_view s) {
  std::size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

// The 0-based starts of the characters of s, walking from its first byte.
inline std::vector<bool> char_starts(std::string_view s) {
  std::vector<bool> starts(s.size() + 1, false);
  std::size_t i = 0;
  while (i < s.size()) {
    starts[i] = true;
    const bool pair = lead(static_cast<unsigned char>(s[i])) && i + 1 < s.size() &&
                      trail(static_cast<unsigned char>(s[i + 1]));
    i += pair ? 2 : four(s, i) ? 4 : 1;
  }
  starts[s.size()] = true;
  return starts;
}

// Plain byte search, 1-based, 0 when absent or when either text is empty.
inline std::size_t pos_plain(std::string_view text, std::string_view needle) {
  if (text.empty() || needle.empty()) return 0;
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (text.substr(i, needle.size()) == needle) return i + 1;
  return 0;
}

// Character-aware search: the first occurrence that begins on a character start.
inline std::size_t pos_char(std::string_view text, std::string_view needle) {
  if (text.empty() || needle.empty()) return 0;
  const std::vector<bool> starts = char_starts(text);
  for (std::size_t i = 0; i + needle.size() <= text.size(); ++i)
    if (starts[i] && text.substr(i, needle.size()) == needle) return i + 1;
  return 0;
}

// markmatch as a compiled gap table and a walk over lower-cased copies.
inline std::int32_t markmatch(std::string pattern, std::string line) {
  if (trim(line).empty()) return 0;
  if (trim(pattern).empty()) return 0;
  pattern = lower(pattern);
  line = trim(lower(line));

  std::vector<std::string> segments;
  std::vector<std::int32_t> gaps;  // grows as needed
  int flag = 0;
  std::string rest = pattern;
  std::size_t i = 0;
  while (!rest.empty()) {
    std::size_t p = rest.size() + 1;
    for (std::size_t k = 0; k < rest.size(); ++k)
      if (rest[k] == '%' || rest[k] == '?') {
        p = k + 1;
        break;
      }
    if (p > 1) segments.push_back(rest.substr(0, p - 1));
    if (p == 1) flag = 1;
    rest.erase(0, p - 1);
    if (gaps.size() <= i) gaps.resize(i + 1, 0);
    gaps[i] = 0;
    std::size_t walked = 0;
    while (walked < rest.size() && (rest[walked] == '?' || rest[walked] == '%')) {
      if (gaps[i] != -1) gaps[i] += 1;
      if (rest[walked] == '%') gaps[i] = -1;
      ++walked;
    }
    if (gaps[i] == -1) gaps[i] = 0;
    rest.erase(0, walked);
    ++i;
  }

  const std::size_t n = segments.size();
  if (n == 0) return 0;
  for (std::size_t j = 0; j < n; ++j) {
    const std::size_t pos = pos_char(line, segments[j]);
    if (j == 0 && flag == 0 && pos != 1) return 0;
    if (j == 0 && flag == 1) {
      if (pos < 2) return 0;
      if (gaps[0] > 0 && pos > static_cast<std::size_t>(gaps[0]) + 1) return 0;
    }
    if (j > 0) {
      const std::int32_t g = gaps[j - 1 + flag];
      if (g > 0 && pos > static_cast<std::size_t>(g) + 1) return 0;
    }
    if (pos == 0) return 0;
    line.erase(0, pos - 1 + segments[j].size());
  }
  return 1;
}

inline std::int32_t numcheck(std::string sep, std::string line, unsigned char mode) {
  sep = lower(sep);
  line = lower(line);
  std::string examined = line;
  if (!sep.empty())
    if (const std::size_t at = pos_char(line, sep)) examined = line.substr(0, at - 1);
  if (mode == 1) {
    for (unsigned char c : examined)
      if (c < 0x30 || c > 0x39) return 0;
    return 1;
  }
  static const std::string numerals =
      "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE";
  std::size_t k = 0;
  while (k < examined.size()) {
    const unsigned char c = static_cast<unsigned char>(examined[k]);
    const std::size_t len = (c >= 0x81 && c <= 0xFE && k + 1 < examined.size()) ? 2 : 1;
    const std::string ch = examined.substr(k, len);
    bool found = false;
    if (len == 2)
      for (std::size_t m = 0; m < numerals.size(); m += 2)
        if (numerals.substr(m, 2) == ch) found = true;
    if (!found) return 0;
    k += len;
  }
  return 1;
}

inline std::int32_t mark3match(std::string rules, std::string line) {
  rules = lower(rules);
  line = lower(line);
  if (trim(line).empty() || trim(rules).empty()) return 0;
  auto rule_text = [&](std::size_t start0) {
    const std::string from = rules.substr(start0);
    const std::size_t end = pos_char(from, "//");
    return end ? from.substr(0, end - 1) : from;
  };
  if (std::size_t k = pos_char(rules, "\xB5\xDA%\xB2\xBF\xB7\xD6"))  // 第%部分
    if (markmatch(rule_text(k - 1), line) == 1) return 1;
  if (std::size_t k = pos_plain(rules, "\xB5\xDA%\xBD\xDA"))  // 第%节
    if (markmatch(rule_text(k - 1), line) == 1) return 1;
  if (std::size_t k = pos_plain(rules, "\xC4\xBF%\xC2\xBC"))  // 目%录
    if (markmatch(rule_text(k - 1), line) == 1) return 1;
  if (std::size_t k = pos_plain(rules, "\xB0\xA2\xC0\xAD\xB2\xAE\xCA\xFD\xD7\xD6"))  // 阿拉伯数字
    if (numcheck(rule_text(k - 1 + 10), line, 1) == 1) return 1;
  if (std::size_t k = pos_plain(rules, "\xBA\xBA\xD7\xD6\xCA\xFD\xD7\xD6"))  // 汉字数字
    if (numcheck(rule_text(k - 1 + 8), line, 2) == 1) return 1;
  // Then every rule between "//" that holds none of the five keywords, as a pattern.
  static const char* keywords[] = {"\xB5\xDA%\xB2\xBF\xB7\xD6", "\xB5\xDA%\xBD\xDA",
                                   "\xC4\xBF%\xC2\xBC", "\xB0\xA2\xC0\xAD\xB2\xAE\xCA\xFD\xD7\xD6",
                                   "\xBA\xBA\xD7\xD6\xCA\xFD\xD7\xD6"};
  std::string rest = rules;
  for (;;) {
    const std::size_t end = pos_char(rest, "//");
    const std::string rule = end ? rest.substr(0, end - 1) : rest;
    bool keyword = false;
    for (const char* kw : keywords)
      if (pos_plain(rule, kw)) keyword = true;
    if (!keyword && markmatch(rule, line) == 1) return 1;
    if (!end) break;
    rest.erase(0, end + 1);
  }
  return 0;
}

// chntonum, two bytes at a time. The running total wraps modulo 2^32 like the engine's.
inline std::int32_t chntonum(std::string_view num) {
  static const char* digits[10] = {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD", "\xCB\xC4",
                                   "\xCE\xE5", "\xC1\xF9", "\xC6\xDF", "\xB0\xCB", "\xBE\xC5"};
  static const char* units[4] = {"\xCA\xAE", "\xB0\xD9", "\xC7\xA7", "\xCD\xF2"};
  static const std::uint32_t mult[4] = {10, 100, 1000, 10000};
  const std::size_t len = num.size();
  auto copy2 = [&](std::size_t pos) {  // Copy(s, pos, 2), 1-based
    return pos <= len ? std::string(num.substr(pos - 1, 2)) : std::string();
  };
  std::uint32_t total = 0;
  std::size_t pos = 1;
  if (copy2(1) == units[0]) {
    total = 10;
    pos = 3;
  }
  while (pos < len) {
    std::uint32_t digit = 0, m = 1;
    std::string two = copy2(pos);
    std::size_t idx = 0;
    bool matched = false;
    while (idx < 10) {
      if (two == digits[idx]) {
        if (idx >= 1) {
          digit = static_cast<std::uint32_t>(idx);
          matched = true;
          break;
        }
        pos += 2;
        two = copy2(pos);
      }
      ++idx;
    }
    if (!matched) return -1;
    std::size_t step = 2;
    if (pos < len) {
      pos += 2;
      two = copy2(pos);
      for (int u = 0; u < 4; ++u)
        if (two == units[u]) {
          m = mult[u];
          break;
        }
      if (four(num, pos - 1)) step = 4;  // a four-byte character behind the digit, whole
    }
    pos += step;
    total += digit * m;
  }
  return static_cast<std::int32_t>(total);
}

// repl_substr over lower-cased copies; the scan after an occurrence searches the rest of
// the text as a text of its own.
inline std::string repl_substr(std::string_view target, std::string_view repl,
                               std::string_view text) {
  if (text.empty()) return {};
  const std::string t = lower(target);
  const int limit = pos_char(lower(repl), t) ? 1 : 8;
  std::string s(text);
  int passes = 0;
  while (pos_char(lower(s), t) && passes < limit) {
    std::string out, rest = s;
    while (const std::size_t p = pos_char(lower(rest), t)) {
      out += rest.substr(0, p - 1);
      out += repl;
      rest.erase(0, p - 1 + t.size());
    }
    s = out + rest;
    ++passes;
  }
  return s;
}

inline std::string filetoright(std::string_view line) {
  std::string s = repl_substr("\xA1\xA1", "", line);
  s = repl_substr("\xA3\xBF", "", s);
  s = trim(s);
  if (std::size_t p = pos_plain(s, "?")) s.resize(p - 1);
  if (std::size_t p = pos_plain(s, ".")) s.resize(p - 1);
  if (std::size_t p = pos_plain(s, ",")) s.resize(p - 1);
  if (std::size_t p = pos_char(s, "\xA1\xA3")) s.resize(p - 1);
  s = trim(s);
  s = repl_substr("\t", "", s);
  s = repl_substr("*", "", s);
  s = repl_substr("/", "", s);
  s = repl_substr("\\", "", s);
  return s;
}

// Where bhtonum looks for a title's number: the 1-based positions of its first 第 and of
// the word that ends the number (章; else 节; else, in the chapter form, the first of 回 卷 部
// 集 册 篇 behind the 第, 部 not of 部分), and whether it is the chapter form. end is 0 when
// the title has no 第 or no such word.
struct NumberSpan {
  std::size_t p = 0, end = 0;
  bool chapter = true;
};

inline NumberSpan number_span(std::string_view title) {
  NumberSpan n;
  n.p = pos_char(title, "\xB5\xDA");                  // 第
  const std::size_t c = pos_char(title, "\xD5\xC2");  // 章
  const std::size_t s = pos_char(title, "\xBD\xDA");  // 节
  if (n.p == 0) return n;
  if (c > 0) {
    n.end = c;
  } else if (s > 0) {
    n.end = s;
    n.chapter = false;
  } else {
    static const char* const units[] = {"\xBB\xD8", "\xBE\xED", "\xB2\xBF",
                                        "\xBC\xAF", "\xB2\xE1", "\xC6\xAA"};
    const std::vector<bool> starts = char_starts(title);
    for (std::size_t i = n.p + 1; i + 1 < title.size() && !n.end; ++i) {
      if (!starts[i]) continue;
      for (const char* u : units)
        if (title.compare(i, 2, u) == 0 &&
            !(std::string_view(u) == "\xB2\xBF" && title.compare(i + 2, 2, "\xB7\xD6") == 0))
          n.end = i + 1;
    }
  }
  return n;
}

inline std::string bhtonum(std::string_view title) {
  const NumberSpan span = number_span(title);
  if (span.end == 0) return std::string(title);
  const std::size_t p = span.p, end = span.end;
  const bool chapter = span.chapter;
  const std::string prefix(title.substr(0, p + 1));
  const std::string suffix(title.substr(end - 1));
  const long count = static_cast<long>(end) - static_cast<long>(p) - 2;
  std::string numeral = count > 0 ? std::string(title.substr(p + 1, count)) : std::string();
  if (chapter) {
    numeral = repl_substr(" ", "", numeral);
    numeral = repl_substr("\xA1\xA1", "", numeral);
  }
  // Two or more of 〇 ○ 零 一 .. 九 alone: the digits one after another.
  std::int32_t n = -1;
  if (numeral.size() >= 4 && numeral.size() <= 16 && numeral.size() % 2 == 0) {
    static const char* const digits[] = {"\xC1\xE3", "\xD2\xBB", "\xB6\xFE", "\xC8\xFD",
                                         "\xCB\xC4", "\xCE\xE5", "\xC1\xF9", "\xC6\xDF",
                                         "\xB0\xCB", "\xBE\xC5"};
    n = 0;
    for (std::size_t i = 0; i < numeral.size() && n >= 0; i += 2) {
      int d =
          numeral.compare(i, 2, "\xA9\x96") == 0 || numeral.compare(i, 2, "\xA1\xF0") == 0 ? 0 : -1;
      for (int v = 0; v < 10 && d < 0; ++v)
        if (numeral.compare(i, 2, digits[v]) == 0) d = v;
      n = d < 0 ? -1 : n * 10 + d;
    }
  }
  if (n < 0) n = chntonum(numeral);
  if (n <= 0) return std::string(title);
  if (n >= 1000) return prefix + std::to_string(n) + suffix;
  const std::string digits = "000" + std::to_string(n);
  return prefix + digits.substr(digits.size() - 3) + suffix;
}

// The quick UTF-8 test, four-byte sequences (F0..F4 and three continuation bytes) included.
// A sequence cut off by the end of the buffer ends the scan with yes.
inline bool isutf8(std::string_view b) {
  auto cont = [&](std::size_t k) { return (static_cast<unsigned char>(b[k]) & 0xC0) == 0x80; };
  std::size_t i = 0;
  const std::size_t n = b.size();
  while (i < n) {
    const unsigned char c = static_cast<unsigned char>(b[i]);
    if (c <= 0x7F) {
      ++i;
    } else if (c <= 0xBF) {
      return false;
    } else if (c <= 0xDF) {
      if (i + 1 >= n) return true;
      if (!cont(i + 1)) return false;
      i += 2;
    } else if (c <= 0xEF) {
      if (i + 2 >= n) return true;
      if (!cont(i + 1) || !cont(i + 2)) return false;
      i += 3;
    } else if (c <= 0xF4) {
      if (i + 3 >= n) return true;
      if (!cont(i + 1) || !cont(i + 2) || !cont(i + 3)) return false;
      i += 4;
    } else {
      return false;
    }
  }
  return true;
}

// The line list: breaks at CR LF, lone CR and lone LF; no empty line for a break at the
// very end; zero bytes are text.
inline std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string cur;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(cur);
      cur.clear();
      open = false;
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      cur += c;
      open = true;
    }
  }
  if (open) lines.push_back(cur);
  return lines;
}

}  // namespace filefg::ref
