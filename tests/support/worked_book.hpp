// The book of the worked runs, shared by the tests: a preamble, the start mark, a volume,
// two chapters and two sections. Lines are UTF-8; crlf() gives a file's bytes in code page
// 936, each line followed by CR LF; crlf_text() gives the line ends a run writes.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "gbk.hpp"

namespace filefg::test {

inline const std::vector<std::string> kWorkedBook = {"演义",
                                                     "作者：某人",
                                                     "////",
                                                     "第一卷 天下",
                                                     "第一章 开端",
                                                     "天下大势，分久必合。",
                                                     "合久必分。",
                                                     "第一节 起因",
                                                     "话说当年。",
                                                     "第二节 经过",
                                                     "一日无事。",
                                                     "次日亦无事。",
                                                     "第二章 结局。众人散去",
                                                     "众人散去。",
                                                     "全书完。"};

inline std::string crlf(const std::vector<std::string>& utf8_lines) {
  std::string s;
  for (const auto& l : utf8_lines) s += G(l) + "\r\n";
  return s;
}

inline std::string crlf(std::initializer_list<const char*> utf8_lines) {
  std::string s;
  for (const char* l : utf8_lines) s += G(l) + "\r\n";
  return s;
}

// text with every line break (CR LF, LF or CR) made CR LF, and one after the last line
// too, as a run writes it; every other byte ("?" and zero bytes too) kept.
inline std::string crlf_text(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      out += "\r\n";
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  if (!text.empty() && text.back() != '\r' && text.back() != '\n') out += "\r\n";
  return out;
}

}  // namespace filefg::test
