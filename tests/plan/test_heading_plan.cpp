// The heading plan over the small books of plan_cases.hpp, each asserting the exact plan a
// careful editor makes; the flags the window is told; the text kept; streaming.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "gbk.hpp"
#include "plan/heading_plan.hpp"
#include "plan_books.hpp"
#include "plan_cases.hpp"
#include "plan_told.hpp"

namespace filefg {
namespace {

using test::G;
using test::plan_case;
using test::PlanBook;
using test::PlanCase;
using test::PlanLines;
using test::roman;
using test::told;
using test::zh;

PlanLines lines_of(const HeadingPlan& p) {
  PlanLines out;
  for (const PlanEntry& e : p.entries) out.push_back({e.line, e.level});
  return out;
}

HeadingPlan plan_gbk(const PlanBook& b) {
  std::vector<std::string> engine;
  for (const std::string& l : b.lines()) engine.push_back(G(l));
  std::vector<std::string_view> views(engine.begin(), engine.end());
  return plan_of(views);
}

const PlanEntry* entry_at(const HeadingPlan& p, std::size_t line) {
  for (const PlanEntry& e : p.entries)
    if (e.line == line) return &e;
  return nullptr;
}

class PlanBooks : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanBooks, TheEditorsPlan) {
  const PlanBook b = GetParam().book();
  const HeadingPlan p = plan_gbk(b);
  EXPECT_EQ(lines_of(p), b.want()) << GetParam().what;
  EXPECT_EQ(p.summary.line_count, b.lines().size());
  // The counts agree with the entries, and each level's example is its first entry.
  for (int l = 0; l <= 3; ++l) {
    std::size_t n = 0;
    const PlanEntry* first = nullptr;
    for (const PlanEntry& e : p.entries)
      if (e.level == l && n++ == 0) first = &e;
    EXPECT_EQ(p.summary.levels[static_cast<std::size_t>(l)].count, n) << l;
    if (first) {
      EXPECT_FALSE(p.summary.levels[static_cast<std::size_t>(l)].example.empty());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Books, PlanBooks, ::testing::ValuesIn(test::plan_cases()),
                         [](const ::testing::TestParamInfo<PlanCase>& i) {
                           return std::string(i.param.id);
                         });

// The flags the window shows, on the books that earn them.
TEST(PlanFlags, WhatTheWindowIsTold) {
  {
    const PlanBook b = plan_case("chapter_twice").book();  // a chapter twice
    const HeadingPlan p = plan_gbk(b);
    std::size_t same = 0;
    for (const PlanEntry& e : p.entries) same += (e.flags & kSameNumber) ? 1 : 0;
    EXPECT_EQ(same, 1u);
  }
  {
    const PlanBook b = plan_case("web_repeats").book();  // headings written twice
    const HeadingPlan p = plan_gbk(b);
    for (const PlanEntry& e : p.entries) EXPECT_TRUE(e.flags & kRepeatKept) << e.line;
  }
  {
    const PlanBook b = plan_case("glued_numeral").book();  // a numeral glued to its paragraph's end
    const HeadingPlan p = plan_gbk(b);
    const PlanEntry* e = entry_at(p, b.want()[3].first);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->flags & (kGluedBefore | kFillsGap), kGluedBefore | kFillsGap);
    EXPECT_EQ(e->number, 4);
    EXPECT_EQ(e->heading, G("四"));
    EXPECT_EQ(e->text, G(b.lines()[e->line]));
  }
  {
    const PlanBook b = plan_case("gap_filled").book();  // gaps filled by near shapes
    const HeadingPlan p = plan_gbk(b);
    std::size_t filled = 0;
    for (const PlanEntry& e : p.entries) {
      filled += (e.flags & kFillsGap) ? 1 : 0;
      EXPECT_FALSE(e.flags & kGapBefore) << e.line;
    }
    EXPECT_EQ(filled, 2u);
  }
  {
    const PlanBook b = plan_case("parts_beside_chapters").book();  // unnumbered parts
    const HeadingPlan p = plan_gbk(b);
    std::size_t named = 0;
    for (const PlanEntry& e : p.entries) named += (e.flags & kUnnumbered) ? 1 : 0;
    EXPECT_EQ(named, 4u);
  }
}

TEST(PlanFlags, AGapIsToldWhereNothingFillsIt) {
  PlanBook b;
  for (int n : {1, 2, 3, 5, 6}) b.head(1, "第" + zh(n) + "章 某事").prose(3);
  const HeadingPlan p = plan_gbk(b);
  ASSERT_EQ(lines_of(p), b.want());
  for (const PlanEntry& e : p.entries)
    EXPECT_EQ((e.flags & kGapBefore) != 0, e.number == 5) << e.number;
}

TEST(PlanText, EntriesKeepTheLineAsItStands) {
  // Zero bytes and "?" stay in the text; a very long line is cut and says so.
  const std::string zero = G("第二章 入山") + std::string(1, '\0');
  std::vector<std::string> book = {G("第一章?开端"), G("　　正文一段，很长很长的一段话。"), zero,
                                   G("　　正文二段，很长很长的一段话。")};
  const std::string long_title = G("第三章 ") + std::string(3000, 'x');
  book.push_back(long_title);
  book.push_back(G("　　正文三段，很长很长的一段话。"));
  std::vector<std::string_view> views(book.begin(), book.end());
  const HeadingPlan p = plan_of(views);
  ASSERT_EQ(p.entries.size(), 3u);
  EXPECT_EQ(p.entries[0].text, G("第一章?开端"));
  EXPECT_EQ(p.entries[1].text, zero);
  EXPECT_EQ(p.entries[2].text.size(), kPlanTextBytes);
  EXPECT_TRUE(p.entries[2].flags & kCut);
  EXPECT_TRUE(p.entries[2].flags & kRunsOn);
}

// Books of random lines made of heading pieces, prose, marks, halves of double-byte
// characters, zero bytes and "?": the plan stays consistent with the book.
TEST(PlanRobustness, RandomBooksGiveConsistentPlans) {
  const std::vector<std::string> pieces = {
      G("第"),
      G("一"),
      G("十"),
      G("百"),
      G("章"),
      G("回"),
      G("卷"),
      G("节"),
      G("、"),
      G("。"),
      G("，"),
      G("　"),
      " ",
      "?",
      std::string(1, '\0'),
      "\xB5",
      "\xA1",
      "\x81\x30",
      "CHAPTER ",
      "I",
      "V",
      ".",
      "#",
      "1",
      "2",
      G("楔子"),
      G("目录"),
      G("（"),
      G("）"),
      G("正文"),
      G("话说天下大势"),
      "\r",
      "\t",
      G("●"),
      G("第一章 开端"),
      "Book the First",
  };
  std::mt19937 rng(12345);
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> book;
    const int lines = 1 + static_cast<int>(rng() % 60);
    for (int l = 0; l < lines; ++l) {
      std::string line;
      const int n = static_cast<int>(rng() % 8);
      for (int k = 0; k < n; ++k) line += pieces[rng() % pieces.size()];
      if (rng() % 5 == 0) line += std::string(rng() % 300, static_cast<char>('a' + rng() % 3));
      book.push_back(line);
    }
    std::vector<std::string_view> views(book.begin(), book.end());
    const HeadingPlan p = plan_of(views);
    std::size_t last = 0;
    for (std::size_t k = 0; k < p.entries.size(); ++k) {
      const PlanEntry& e = p.entries[k];
      ASSERT_LT(e.line, book.size());
      if (k > 0) {
        EXPECT_GT(e.line, last);
      }
      last = e.line;
      EXPECT_TRUE(e.level >= kContentsLevel && e.level <= 3);
      EXPECT_TRUE(book[e.line].starts_with(e.text)) << round;
      EXPECT_EQ(e.text.size() < book[e.line].size(), (e.flags & kCut) != 0) << round;
    }
    EXPECT_EQ(p.summary.line_count, book.size());
  }
}

// The plan of a book read as two parts at once: lines [0, at) to one builder, [at, n) to a
// builder that waits for its first candidate, the lines it skipped to the first, then the
// two joined.
HeadingPlan plan_in_two(const std::vector<std::string_view>& lines, std::size_t at) {
  HeadingPlanBuilder head, tail;
  tail.start_at_first_candidate();
  for (std::size_t i = 0; i < at; ++i) head.line(i, lines[i]);
  for (std::size_t i = at; i < lines.size(); ++i) tail.line(i - at, lines[i]);
  for (std::size_t k = 0; k < tail.skipped_lines(); ++k) head.line(at + k, lines[at + k]);
  head.append(std::move(tail), at);
  return head.finish(lines.size());
}

// Wherever the second part begins (in a chapter's text, on a heading, right after a heading
// glued to the end of its line, on a short line between blanks, in a table of contents,
// with no heading after it), the two parts give the plan of the book read in one.
TEST(PlanStreaming, TwoPartsJoinedGiveThePlanOfTheBookReadInOne) {
  std::vector<std::vector<std::string>> books;
  for (const PlanCase& c : test::plan_cases()) {
    const PlanBook book = c.book();
    std::vector<std::string> engine;
    for (const std::string& l : book.lines()) engine.push_back(G(l));
    books.push_back(std::move(engine));
  }
  // Random books in the shapes the plan decides on: a contents list of some of the chapter
  // titles, chapters numbered in sequence by a heading word, a bare numeral on its own line
  // or one glued to the end of the paragraph before (now and then followed at once by the
  // next heading), unnumbered parts, short titles between blanks, lists, repeats and prose.
  std::mt19937 rng(2026);
  for (int round = 0; round < 150; ++round) {
    std::vector<std::string> book;
    const auto add = [&](const std::string& utf8) { book.push_back(G(utf8)); };
    const int chapters = 2 + static_cast<int>(rng() % 9);
    std::vector<unsigned> kinds;
    for (int n = 0; n <= chapters; ++n) kinds.push_back(rng() % 7);
    const auto title = [&](int n) {
      return kinds[n] == 3 ? "题名" + zh(n) : "第" + zh(n) + "章 某事" + zh(n);
    };
    if (rng() % 3 == 0) {
      add("目录");
      for (int n = 1; n <= chapters; ++n)
        if (rng() % 4 != 0) add(title(n));
      add("");
    }
    if (rng() % 4 == 0) add("楔子");
    for (int n = 1; n <= chapters; ++n) {
      switch (kinds[n]) {
        case 0:
          add(zh(n));
          break;
        case 1:
          add("　　他回到屋里，一夜没有睡着，直到天亮。" + zh(n));
          if (rng() % 2 == 0) add("第" + zh(n + 1) + "章 某事" + zh(n + 1));
          break;
        case 2:
          add(zh(n) + "、某事");
          break;
        case 3:  // a title the contents names, alone between blanks
          add("");
          add(title(n));
          add("");
          for (int k = 0; k < 3; ++k) add("　　话说天下大势，分久必合，合久必分。");
          break;
        default:
          add(title(n));
          if (rng() % 5 == 0) add(title(n));  // written twice
      }
      const int body = static_cast<int>(rng() % 7);
      for (int k = 0; k < body; ++k) {
        switch (rng() % 6) {
          case 0:
            add("");
            break;
          case 1:
            add("短题" + zh(k));
            add("");
            break;
          case 2:
            add("（" + zh(k + 1) + "）列出的一项");
            break;
          default:
            add("　　话说天下大势，分久必合，合久必分。" + std::string(rng() % 120, 'x') + "。");
        }
      }
    }
    if (rng() % 3 == 0) add("尾声");
    if (rng() % 3 == 0) add("　　全书完。" + zh(chapters + 1));
    books.push_back(std::move(book));
  }
  for (std::size_t b = 0; b < books.size(); ++b) {
    const std::vector<std::string_view> views(books[b].begin(), books[b].end());
    const std::string want = told(plan_of(views));
    // Every line of a small book; of the long one (thousands of lines), its first and last
    // lines and every 61st, which fall on every kind of line of its chapters in turn.
    const std::size_t n = views.size();
    for (std::size_t at = 0; at <= n; at += (n <= 400 || at < 50 || at + 50 > n) ? 1 : 61)
      ASSERT_EQ(told(plan_in_two(views, at)), want)
          << (b < test::plan_cases().size() ? test::plan_cases()[b].id : "random book")
          << ", second part from line " << at;
  }
}

TEST(PlanStreaming, TheBuilderGivesThePlanOfTheWholeBook) {
  // Fed line by line from copies that die at once, the builder keeps what it needs.
  const PlanBook b = plan_case("law_code").book();
  HeadingPlanBuilder builder;
  for (std::size_t i = 0; i < b.lines().size(); ++i) {
    std::string copy = G(b.lines()[i]);
    builder.line(i, copy);
    copy.assign(copy.size(), 'x');
  }
  const HeadingPlan p = builder.finish(b.lines().size());
  EXPECT_EQ(lines_of(p), b.want());
  EXPECT_EQ(p.entries[1].text, G(b.lines()[p.entries[1].line]));
}

}  // namespace
}  // namespace filefg
