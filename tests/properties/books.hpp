// Random books for the property tests: heading-like and body lines in code page 936, the
// marks of the window's drop-down lists and random patterns, line endings and encodings.
// Every generator draws from a std::mt19937 seeded by the test, so a failure repeats.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "encoding/cp936.hpp"
#include "gbk.hpp"

namespace filefg::test {

class BookGen {
 public:
  explicit BookGen(std::uint32_t seed) : rng_(seed) {}

  std::mt19937& rng() { return rng_; }
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool chance(int percent) { return pick(100) < percent; }

  // A Chinese numeral as books write them: 一 .. 九千九百九十九, 十二, 一百零五.
  std::string chinese_number(int n) {
    static const char* d[] = {"零", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
    if (n < 10) return G(d[n]);
    if (n < 20) return G("十") + (n % 10 ? G(d[n % 10]) : "");
    std::string s;
    const int th = n / 1000, h = n / 100 % 10, t = n / 10 % 10, o = n % 10;
    if (th) s += G(d[th]) + G("千");
    if (h)
      s += G(d[h]) + G("百");
    else if (th && (t || o))
      s += G("零");
    if (t)
      s += G(d[t]) + G("十");
    else if ((th || h) && o)
      s += G("零");
    if (o) s += G(d[o]);
    return s;
  }

  std::string number() {
    const int n = 1 + pick(chance(80) ? 60 : 3000);
    return chance(70) ? chinese_number(n) : std::to_string(n);
  }

  // One character of text: ASCII, a common Chinese character, any double-byte pair of
  // the code page's ranges (0x5C and letters as trail bytes included), or a lone byte.
  std::string text_char() {
    static const std::vector<std::string> common = [] {
      std::vector<std::string> v;
      const std::string s =
          G("天下大势分久必合话说当年一日无事次亦众人散去全书完开端结局起因经过风"
            "起云涌归途上下部分节章卷编目录，。：！“”　？");
      for (std::size_t i = 0; i + 1 < s.size(); i += 2) v.push_back(s.substr(i, 2));
      return v;
    }();
    const int k = pick(100);
    if (k < 35) return std::string(1, static_cast<char>(0x20 + pick(0x5F)));  // ASCII
    if (k < 85) return common[static_cast<std::size_t>(pick(static_cast<int>(common.size())))];
    if (k < 97) {
      std::string pair(1, static_cast<char>(0x81 + pick(0x7E)));
      int t = 0x40 + pick(0xBF);
      if (t == 0x7F) t = 0x5C;
      pair += static_cast<char>(t);
      return pair;
    }
    return std::string(1, static_cast<char>(0x80 + pick(0x80)));  // a lone high byte
  }

  std::string text(int max_chars) {
    std::string s;
    for (int n = pick(max_chars + 1); n > 0; --n) s += text_char();
    return s;
  }

  // A line of the book: headings of every kind, their near misses and body text. Lines
  // hold no CR, LF or NUL; at most about 60 bytes, so every name fits a file system.
  std::string line() {
    switch (pick(20)) {
      case 0:
        return G("第") + number() + G("卷") + maybe_title();
      case 1:
        return G("第") + number() + G("编") + maybe_title();
      case 2:
      case 3:
        return G("第") + number() + G("章") + maybe_title();
      case 4:
        return G("第") + number() + G("节") + maybe_title();
      case 5:
        return G("第") + number() + G("部分") + maybe_title();
      case 6: {
        static const char* c[] = {"目录", "目 录", "　目录　", " 目录", "总目录"};
        return G(c[pick(5)]);
      }
      case 7:
        return (chance(50) ? std::to_string(1 + pick(99)) : number()) + G("、") + text(6);
      case 8:
        return std::string(chance(50) ? "BOOK " : "Book ") + std::to_string(pick(30));
      case 9:
        return std::to_string(1 + pick(12)) + G("月") + std::to_string(1 + pick(31)) + G("日") +
               text(4);
      case 10:
        return std::string(static_cast<std::size_t>(pick(4)), ' ');  // blank or empty
      case 11:
        return "";
      case 12:
        return text(3) + "////" + text(3);
      case 13: {  // "?" bytes and control bytes among the text
        std::string s = text(8);
        const int n = 1 + pick(3);
        for (int i = 0; i < n; ++i) {
          const int b = chance(40) ? '?' : chance(50) ? 1 + pick(8) : 0x0B + pick(0x15);
          s.insert(static_cast<std::size_t>(pick(static_cast<int>(s.size()) + 1)), 1,
                   static_cast<char>(b == '\r' || b == '\n' ? '\t' : b));
        }
        return s;
      }
      case 14:
        return std::string(" \t") + G("第") + number() + G("章") + " \t";
      default:
        return text(20);
    }
  }

  std::vector<std::string> book(int max_lines) {
    std::vector<std::string> lines;
    for (int n = pick(max_lines + 1); n > 0; --n) lines.push_back(line());
    return lines;
  }

  // Marks: mostly from the window's lists, sometimes empty, sometimes a random pattern.
  std::string mark1() {
    static const char* list[] = {"第%卷", "第%编", "第%节", "第%章", "??月??日%"};
    return chance(85) ? G(list[pick(5)]) : pattern();
  }
  std::string mark2() {
    static const char* list[] = {"第%节", "第%章", " ", ""};
    return chance(85) ? G(list[pick(4)]) : pattern();
  }
  std::string mark3() {
    static const char* list[] = {
        "第%节", "第%部分", "第%节//第%部分//",          "第%部分//第%节//",
        "",      "目%录//", "阿拉伯数字、//汉字数字、//"};
    return chance(85) ? G(list[pick(7)]) : pattern() + "//" + pattern();
  }
  std::string pattern() {
    static const char* piece[] = {"第", "章", "卷", "节", "部分", "%",  "?",          "??",
                                  " ",  "a",  "B",  "、", "目",   "录", "阿拉伯数字", "汉字数字"};
    std::string p;
    for (int n = 1 + pick(4); n > 0; --n) p += G(piece[pick(16)]);
    return p;
  }

  // The lines joined with random line ends: CR LF, LF, CR or a mix. A CR is never
  // followed by an empty line ended by LF (that would read as one CR LF), and a last
  // empty line always gets its break, so the book splits back into the same lines.
  std::string join(const std::vector<std::string>& lines) {
    static const char* ends[] = {"\r\n", "\n", "\r"};
    const int style = pick(4);  // 0..2: one kind throughout; 3: mixed
    std::string out, prev;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      std::string end = ends[style == 3 ? pick(3) : style];
      if (prev == "\r" && lines[i].empty() && end == "\n") end = "\r";
      out += lines[i];
      const bool last = i + 1 == lines.size();
      if (!last || lines[i].empty() || chance(50))
        out += end;
      else
        end.clear();
      prev = end;
    }
    return out;
  }

 private:
  std::string maybe_title() {
    if (chance(30)) return "";
    return (chance(70) ? " " : "") + text(8);
  }

  std::mt19937 rng_;
};

}  // namespace filefg::test
