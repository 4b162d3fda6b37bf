// The book of the worked runs, shared by the tests: a preamble, the start mark, a volume,
// two chapters and two sections. Lines are UTF-8; crlf() gives a file's bytes in code page
// 936, each line followed by CR LF.
#pragma once

#include <initializer_list>
#include <string>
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

}  // namespace filefg::test
