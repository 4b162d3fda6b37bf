// Small books for the plan's tests, written line by line in UTF-8 with the plan a careful
// editor would make of them: each heading is added with the level it must get.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace filefg::test {

// The plan as the tests compare it: (line index, level), level 0 for a table of contents.
using PlanLines = std::vector<std::pair<std::size_t, int>>;

class PlanBook {
 public:
  // A line the plan must hold at `level` (0: the first line of a table of contents).
  PlanBook& head(int level, const std::string& text) {
    want_.push_back({lines_.size(), level});
    lines_.push_back(text);
    return *this;
  }
  // A line that is no entry of the plan.
  PlanBook& line(const std::string& text) {
    lines_.push_back(text);
    return *this;
  }
  PlanBook& blank(int n = 1) {
    for (int k = 0; k < n; ++k) lines_.push_back("");
    return *this;
  }
  // Paragraphs of Chinese prose, each a long line, as novels have them.
  PlanBook& prose(int paragraphs = 3) {
    static const char* kClauses[] = {
        "话说天下大势，分久必合，合久必分，周末七国分争，并入于秦",
        "众人听了这一番话，都低下头来不言语，半晌才有人叹了一口气",
        "次日天还没有亮，他便收拾了行李，悄悄地出了城门往南去了",
        "这一日风和日丽，街上行人来来往往，卖花的挑着担子吆喝着",
        "她把那封信看了又看，终于放进抽屉里，锁上了，又坐了许久",
        "山路越走越窄，两旁的树林密得透不过光来，只听见鸟叫声",
    };
    for (int k = 0; k < paragraphs; ++k) {
      const int a = (prose_ + k) % 6, b = (prose_ + k + 2) % 6, c = (prose_ + k + 4) % 6;
      lines_.push_back(std::string("　　") + kClauses[a] + "；" + kClauses[b] + "，" + kClauses[c] +
                       "。");
    }
    prose_ += paragraphs;
    return *this;
  }
  // Paragraphs of English prose, wrapped at about seventy characters, a blank line after each.
  PlanBook& english(int paragraphs = 2) {
    static const char* kLines[] = {
        "It was a fine morning in the little town, and the market was full of",
        "people who had come down from the hills with their carts and their",
        "children. Nobody said a word about what had happened the night before,",
        "though everybody knew, and the baker kept looking at the church door.",
    };
    for (int k = 0; k < paragraphs; ++k) {
      for (const char* l : kLines) lines_.push_back(l);
      lines_.push_back("");
    }
    return *this;
  }
  const std::vector<std::string>& lines() const { return lines_; }
  const PlanLines& want() const { return want_; }

 private:
  std::vector<std::string> lines_;
  PlanLines want_;
  int prose_ = 0;
};

// Chinese numerals for 1..199, as books write them: 一, 十二, 二十三, 一百零五.
inline std::string zh(int n) {
  static const char* d[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  std::string s;
  if (n >= 100) {
    s += std::string(d[n / 100]) + "百";
    n %= 100;
    if (n > 0 && n < 10) return s + "零" + d[n];
    if (n >= 10 && n < 20) return s + "一十" + d[n % 10];
  }
  if (n >= 20) return s + d[n / 10] + "十" + d[n % 10];
  if (n >= 10) return s + "十" + d[n % 10];
  return s + d[n];
}

inline std::string roman(int n) {
  static const char* r[] = {"",     "I",  "II", "III", "IV",  "V",    "VI",  "VII",
                            "VIII", "IX", "X",  "XI",  "XII", "XIII", "XIV", "XV"};
  return r[n];
}

}  // namespace filefg::test
