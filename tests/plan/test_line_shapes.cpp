// One line read as a heading shape: a table of lines with the shape, number and prose
// verdict they must get, and the quick look that must never turn away a line that has a
// shape.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gbk.hpp"
#include "plan/line_shapes.hpp"

namespace filefg::plan {
namespace {

using test::G;

struct ShapeCase {
  const char* line;  // UTF-8
  Kind kind;
  long number;
  bool prose = false;
};

// A line as the builder hands it on: blanks at the start skipped.
std::string_view left_trimmed(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size()) {
    if (is_blank_or_question(static_cast<unsigned char>(s[i])))
      ++i;
    else if (s.compare(i, 2, "\xA1\xA1") == 0)
      i += 2;
    else
      break;
  }
  return std::string_view(s).substr(i);
}

const ShapeCase kShapes[] = {
    // Chinese heading words after 第.
    {"第一回　宴桃园豪杰三结义　斩黄巾英雄首立功", Kind::unit, 1},
    {"第一回：宴桃園豪傑三結義，斬黃巾英雄首立功", Kind::unit, 1},  // a couplet with "，"
    {"第一一九回中乡魁宝玉却尘缘", Kind::unit, 119},
    {"第四回中既将薛家母子在荣府内寄居等事略已表明，此回则暂不能写矣．", Kind::unit, 4, true},
    {"第一零四回　　醉金剛小鰍生大浪　痴公子余痛触前情 話說賈雨村剛欲過渡，見岸邊", Kind::unit,
     104},
    {"第1章 开端", Kind::unit, 1},
    {"第001章 开端", Kind::unit, 1},
    {"第 12 章 开端", Kind::unit, 12},
    {"第一百二十三章", Kind::unit, 123},
    {"第两百零一章 回家", Kind::unit, 201},
    {"第一○回 午夜响寒潮", Kind::unit, 10},
    {"第一卷 风起", Kind::unit, 1},
    {"第三册", Kind::unit, 3},
    {"第一编 总则", Kind::unit, 1},
    {"第二分编 合同", Kind::unit, 2},
    {"第五节 附则", Kind::unit, 5},
    {"第一部分 概述", Kind::unit, 1},
    {"第十話 再会", Kind::unit, 10},
    {"卷一 春", Kind::unit, 1},
    {"●第一篇 总论", Kind::unit, 1},
    {"◎第一章 先秦", Kind::unit, 1},
    {"正文 第一章 开端", Kind::unit, 1},
    {"上卷 第三回 相逢", Kind::unit, 3},
    {"【第一章】开端", Kind::unit, 1},
    {"《青禾》第三章 回家", Kind::unit, 3},
    {"青禾 第三章 回家", Kind::unit, 3},
    {"## 第一章 管辖", Kind::unit, 1},
    {"第一章?开端", Kind::unit, 1},  // a "?" reads as a blank
    // Lines that begin like a heading and are none.
    {"第二天，她被调离了发射部。", Kind::none, -1},
    {"第六十四条，中华民国宪法未施行以前，本法所定之第一届国民大会之职权。", Kind::none, -1},
    {"第一百二十四 条采用刑讯逼供方法使被告人作出供述", Kind::none, -1},
    {"第一条 人民法院直接受理的自诉案件包括：", Kind::none, -1},
    {"第一回合他就输了。", Kind::none, -1},
    {"第三集团军开到了城下。", Kind::none, -1},
    {"第二节课上老师来了。", Kind::none, -1},
    {"第一次潮头无路可出，自相凝结。", Kind::none, -1},
    {"他说第一章写得好。", Kind::none, -1},
    // English heading words.
    {"CHAPTER IV", Kind::english, 4},
    {"CHAPTER I--M. MYRIEL", Kind::english, 1},
    {"Chapter 12. The End", Kind::english, 12},
    {"BOOK FIRST--A JUST MAN", Kind::english, 1},
    {"BOOK ONE: 1805", Kind::english, 1},
    {"Book the First", Kind::english, 1},
    {"THE SECOND BOOK", Kind::english, 2},
    {"PART TWENTY-ONE", Kind::english, 21},
    {"VOLUME III--MARIUS.", Kind::english, 3},
    {"chapter of sounds.", Kind::none, -1},
    {"Book one of the series was sold out.", Kind::none, -1},
    {"Chapter7", Kind::none, -1},
    // Lists, brackets, bare numbers, numbered titles.
    {"一、总则", Kind::list, 1},
    {"十二、标题", Kind::list, 12},
    {"58、标题", Kind::list, 58},
    {"1. Introduction", Kind::list, 1},
    {"3）结果", Kind::list, 3},
    {"（一）管辖", Kind::paren, 1},
    {"(12) items", Kind::paren, 12},
    {"一", Kind::bare, 1},
    {"二十四", Kind::bare, 24},
    {"12", Kind::bare, 12},
    {"XII", Kind::bare, 12},
    {"XII.", Kind::list, 12},
    {"ONE", Kind::bare, 1},
    {"001 初入江湖", Kind::numbered, 1},
    {"二十三章 标题", Kind::no_di, 23},
    {"第二十三 标题", Kind::no_unit, 23},
    {"姜、沈二人忙急赶上，一看。", Kind::none, -1},
    {"一个人走在路上。", Kind::none, -1},
    {"十分好看。", Kind::none, -1},
    {"2023年的冬天来了。", Kind::none, -1},
    {"1.5 million", Kind::none, -1},
    {"M. Madeleine did not reply.", Kind::none, -1},
    {"I went home.", Kind::none, -1},
    // The number at the end.
    {"原学第一", Kind::suffix, 1},
    {"序种姓上第十七", Kind::suffix, 17},
    {"别录甲第六十一(杨颜钱)", Kind::suffix, 61},
    {"我们来了一点平安的睡意。八", Kind::glued_end, 8},
    {"“你走吧！”十八", Kind::glued_end, 18},
    // Unnumbered parts, contents, Markdown.
    {"楔子", Kind::special, -1},
    {"序章 开始", Kind::special, -1},
    {"番外一 旧事", Kind::special, 1},
    {"尾声", Kind::special, -1},
    {"完本感言", Kind::special, -1},
    {"附录：年表", Kind::special, -1},
    {"附則", Kind::special, -1},
    {"附　则", Kind::special, -1},
    {"楔 子", Kind::special, -1},
    {"尾　声渐近，众人散去。", Kind::none, -1},
    {"PROLOGUE", Kind::special, -1},
    {"Epilogue", Kind::special, -1},
    {"FIRST EPILOGUE: 1813 - 20", Kind::special, 1},
    {"FOOTNOTES: 1 (return) [ Patois of the French Alps: chat de maraude, the rascally cat.",
     Kind::special, -1, true},
    {"序言中说的话很多。", Kind::none, -1},
    {"引起了大家的注意。", Kind::none, -1},
    {"conclusion: a refusal. Marius stiffened himself in advance.", Kind::none, -1},
    {"目录", Kind::contents, -1},
    {"目　录", Kind::contents, -1},
    {"CONTENTS", Kind::contents, -1},
    {"Table of Contents", Kind::contents, -1},
    {"# 最高人民法院关于适用的解释", Kind::markdown, -1},
    {"一个寻常的段落，没有什么标题。", Kind::none, -1},
};

TEST(LineShapes, EachLineGetsItsShape) {
  for (const ShapeCase& c : kShapes) {
    const std::string line = G(c.line);
    const LineShape s = read_shape(trim_line(line));
    EXPECT_EQ(s.kind, c.kind) << c.line;
    EXPECT_EQ(s.number, c.number) << c.line;
    if (c.kind != Kind::none) {
      EXPECT_EQ(s.prose, c.prose) << c.line;
    }
  }
}

TEST(LineShapes, TheQuickLookKeepsEveryShape) {
  // Each line with a shape, as it stands and indented by blanks of either width.
  for (const ShapeCase& c : kShapes) {
    for (const char* indent : {"", "  ", "　　", " 　?"}) {
      const std::string line = G(std::string(indent) + c.line);
      const std::string_view left = left_trimmed(line);
      const bool shaped = read_shape(trim_line(line)).kind != Kind::none;
      if (shaped) {
        EXPECT_TRUE(may_have_shape(left)) << indent << c.line;
      }
    }
  }
  // Paragraphs of prose are turned away by the look alone.
  for (const char* prose :
       {"　　他回头看了看，众人都笑了。", "　　一个人走在路上。", "The rain came down.",
        "　　“好。”他说。", "　　十分好看的一天，就这样过去了。"}) {
    const std::string line = G(prose);
    EXPECT_FALSE(may_have_shape(left_trimmed(line))) << prose;
  }
}

TEST(LineShapes, ShapesOfOneLevelShareAKey) {
  auto key = [](const char* l) { return read_shape(trim_line(G(l))).key(); };
  EXPECT_EQ(key("第1回 甲"), key("第一○回 乙"));
  EXPECT_EQ(key("第1章"), key("第一百二十三章 丙"));
  EXPECT_EQ(key("第一節"), key("第二节"));  // traditional and simplified
  EXPECT_EQ(key("一、甲"), key("11、乙"));
  EXPECT_EQ(key("CHAPTER I"), key("Chapter 2"));
  EXPECT_EQ(key("## 第一章"), key("第二章"));  // Markdown is told apart by its "#" count
  EXPECT_NE(key("第一章"), key("第一节"));
  EXPECT_NE(key("一、甲"), key("1. 乙"));
  EXPECT_NE(key("I. A"), key("1. B"));
  EXPECT_EQ(read_shape(trim_line(G("### 第一节 一般规定"))).markdown, 3);
}

TEST(LineShapes, TrimmingReadsQuestionMarksAndWideBlanksAsBlanks) {
  EXPECT_EQ(trim_line(G("　? 第一章 ?　")), G("第一章"));
  EXPECT_EQ(trim_line(G("\t甲　乙\r")), G("甲　乙"));
  EXPECT_EQ(trim_line(G("　　")), "");
  EXPECT_EQ(trim_line(""), "");
}

}  // namespace
}  // namespace filefg::plan
