// Suggested marks: small books in each heading style, written in GBK and in UTF-8, get the
// marks a careful user would type, and a run with them cuts the book at its headings; the
// heading numbers are read in every notation.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "encoding/cp936.hpp"
#include "gbk.hpp"
#include "heading/mark3.hpp"
#include "heading/markmatch.hpp"
#include "hosts.hpp"
#include "plan/suggest.hpp"
#include "plan/suggest_book.hpp"
#include "split/preview.hpp"
#include "split/splitter.hpp"
#include "text/bytes.hpp"

namespace filefg {
namespace {

using test::G;
using test::TempDir;

TEST(SuggestNumbers, EveryNotation) {
  struct Case {
    const char* text;
    long value;
  };
  // Chinese numbers cover positional forms (一百零五 is 105), digit-by-digit forms (一一五 is 115), ○ and
  // 〇 as zero, ASCII and full-width digits, and 万 (一万零一 is 10001). Text with no number gives -1.
  const Case chinese[] = {
      {"一", 1},           {"十", 10},     {"十二", 12},        {"二十", 20},  {"一百零五", 105},
      {"一百二十三", 123}, {"两千", 2000}, {"一一五", 115},     {"一○○", 100}, {"一〇一", 101},
      {"01", 1},           {"１２", 12},   {"一万零一", 10001}, {"第", -1},    {"", -1},
  };
  // Each Chinese number is converted to GBK before parsing, while the English cases are passed as
  // plain ASCII.
  for (const Case& c : chinese) EXPECT_EQ(detail::chinese_number(G(c.text)), c.value) << c.text;
  // English numbers are read from digits, Roman numerals in either case (xlii is 42), cardinal
  // words including hyphenated ones, and ordinals. Ordinary words such as "from" give -1.
  const Case english[] = {
      {"1", 1},           {"12", 12},        {"I", 1},        {"IV", 4},          {"XIV", 14},
      {"xlii", 42},       {"ONE", 1},        {"Fifteen", 15}, {"twenty-one", 21}, {"FIRST", 1},
      {"FOURTEENTH", 14}, {"twentieth", 20}, {"from", -1},    {"of", -1},         {"", -1},
  };
  for (const Case& c : english) EXPECT_EQ(detail::english_number(c.text), c.value) << c.text;
}

// A book: its lines in UTF-8, with the lines the right marks take (its headings, and the
// entries of a table of contents or a body line that the same marks take as well).
struct Book {
  std::vector<std::string> lines;
  // This vector runs parallel to lines: head and body each push to both vectors, so index i
  // describes lines[i].
  std::vector<bool> heading;
  void head(const std::string& l) {
    lines.push_back(l);
    heading.push_back(true);
  }
  void body(const std::string& l) {
    lines.push_back(l);
    heading.push_back(false);
  }
  void prose(bool english, int n = 3) {
    static const char* zh[] = {"话说天下大势，分久必合，合久必分。", "众人听了，各自散去。",
                               "次日天明，又上路了。", "这一日无话。"};
    static const char* en[] = {"It was a fine morning in the town.", "He went home at last.",
                               "Nobody said a word.", "The rain came down."};
    // Taking k % 4 keeps the index inside the four sentences when n is larger than 4.
    for (int k = 0; k < n; ++k) body((english ? en : zh)[k % 4]);
  }
};

// This covers 1 to 99 only, because d[n / 10] must be a single digit. For 12 it builds 十 followed
// by 二. For 20 it builds 二 followed by 十 and an empty units digit. For 0 it returns an empty
// string.
std::string zh_number(int n) {
  static const char* d[] = {"", "一", "二", "三", "四", "五", "六", "七", "八", "九"};
  if (n < 10) return d[n];
  if (n < 20) return std::string("十") + d[n % 10];
  return std::string(d[n / 10]) + "十" + d[n % 10];
}
// This is a plain table lookup, valid for 0 to 17.
std::string roman(int n) {
  static const char* r[] = {"",   "I", "II", "III", "IV",   "V",   "VI", "VII", "VIII",
                            "IX", "X", "XI", "XII", "XIII", "XIV", "XV", "XVI", "XVII"};
  return r[n];
}

struct StyleCase {
  const char* what;
  // The marks are the expected best proposal, written in UTF-8 and compared after conversion to
  // GBK.
  Book (*make)();
  const char *mark1, *mark2, *mark3;
};

// Two body lines (the title and a blank line) come first. Then there are n headings of the form
// before + 第 + numeral + unit + after, each followed by three prose lines.
Book chapters(const std::string& before, const std::string& unit, const std::string& after,
              int n = 12) {
  Book b;
  b.body("书名");
  b.body("");
  for (int k = 1; k <= n; ++k) {
    b.head(before + "第" + zh_number(k) + unit + after);
    b.prose(false);
  }
  return b;
}

const StyleCase kStyles[] = {
    {"第一回", [] { return chapters("", "回", "　甄士隐梦幻识通灵"); }, "第%回", "", ""},
    {"第01回",
     [] {
       Book b;
       for (int k = 1; k <= 12; ++k) {
         b.head("第" + std::string(k < 10 ? "0" : "") + std::to_string(k) + "回 标题");
         b.prose(false);
       }
       return b;
     },
     "第%回", "", ""},
    {"indented, with a prefix", [] { return chapters("　　正文 ", "回", "　开端"); },
     "　　正文 第%回", "", ""},
    {"上卷 / 下卷",
     [] {
       Book b;
       for (int k = 1; k <= 12; ++k) {
         b.head(std::string(k <= 6 ? "上卷 " : "下卷 ") + "第" + zh_number(k) + "回");
         b.prose(false);
       }
       return b;
     },
     "??卷 第%回", "", ""},
    {"《》目录 第一回", [] { return chapters("《》目录 ", "回", " 起"); }, "《》目录 第%回", "",
     ""},
    {"第一回：", [] { return chapters("", "回", "：标题"); }, "第%回", "", ""},
    {"第一○○回: ○ as zero",
     [] {
       Book b;
       // The numerals run from 95 to 106. Values under 100 use zh_number (九十五), and 100 onward are
       // written digit by digit with ○ as zero, such as 一○○ and 一○六.
       for (int k = 95; k <= 106; ++k) {
         const std::string num =
             k < 100 ? zh_number(k) : std::string("一○") + (k == 100 ? "○" : zh_number(k - 100));
         b.head("第" + num + "回 标题");
         b.prose(false);
       }
       return b;
     },
     "第%回", "", ""},
    {"第1章",
     [] {
       Book b;
       for (int k = 1; k <= 12; ++k) {
         b.head("第" + std::to_string(k) + "章 标题");
         b.prose(false);
       }
       return b;
     },
     "第%章", "", ""},
    {"Chapter 1",
     [] {
       Book b;
       for (int k = 1; k <= 12; ++k) {
         b.head("Chapter " + std::to_string(k));
         b.prose(true);
       }
       return b;
     },
     "Chapter %", "", ""},
    {"CHAPTER 1. Loomings.",
     [] {
       Book b;
       for (int k = 1; k <= 12; ++k) {
         b.head("CHAPTER " + std::to_string(k) + ". Loomings.");
         b.prose(true);
       }
       return b;
     },
     "CHAPTER %", "", ""},
    {"BOOK ONE: 1805 over CHAPTER I, a body line beginning with book",
     [] {
       Book b;
       static const char* n[] = {"ONE", "TWO", "THREE", "FOUR"};
       for (int v = 0; v < 4; ++v) {
         // Every chapter contains a body line starting with lowercase "book". The expected mark
         // "BOOK %:" with a colon keeps that line out, even though match_case stays false.
         b.head(std::string("BOOK ") + n[v] + ": 1805");
         b.body("");
         for (int k = 1; k <= 5; ++k) {
           b.head("CHAPTER " + roman(k));
           b.prose(true, 2);
           b.body("book from the high desk.");
           b.prose(true, 2);
         }
       }
       return b;
     },
     "BOOK %:", "CHAPTER %", ""},
    {"VOLUME / BOOK / CHAPTER",
     [] {
       Book b;
       static const char* vol[] = {"I.--FANTINE.", "II.--COSETTE", "III.--MARIUS"};
       static const char* book[] = {"FIRST--A JUST MAN", "SECOND--THE FALL", "THIRD--IN 1817"};
       for (int v = 0; v < 3; ++v) {
         b.head(std::string("VOLUME ") + vol[v]);
         for (int k = 0; k < 3; ++k) {
           b.head(std::string("BOOK ") + book[k]);
           for (int c = 1; c <= 4; ++c) {
             b.head("CHAPTER " + roman(c) + "--M. MYRIEL");
             b.prose(true);
           }
         }
       }
       return b;
     },
     "VOLUME %", "BOOK %", "CHAPTER %//"},
    {"第一卷 over 第一章 over 第一节",
     [] {
       Book b;
       int chapter = 0;
       for (int v = 1; v <= 3; ++v) {
         b.head("第" + zh_number(v) + "卷 风起");
         for (int c = 1; c <= 4; ++c) {
           b.head("第" + zh_number(++chapter) + "章 标题");
           b.prose(false);
           for (int s = 1; s <= 2; ++s) {
             b.head("第" + zh_number(s) + "节 小题");
             b.prose(false);
           }
         }
       }
       return b;
     },
     "第%卷", "第%章", "第%节//"},
    {"一、 sections under chapters",
     [] {
       Book b;
       for (int c = 1; c <= 6; ++c) {
         b.head("第" + zh_number(c) + "章 标题");
         b.prose(false);
         for (int s = 1; s <= 3; ++s) {
           b.head(zh_number(s) + "、小题");
           b.prose(false);
         }
       }
       return b;
     },
     "第%章", "", "汉字数字、//"},
    {"12、 sections under chapters",
     [] {
       Book b;
       for (int c = 1; c <= 6; ++c) {
         b.head("第" + zh_number(c) + "章 标题");
         b.prose(false);
         for (int s = 1; s <= 3; ++s) {
           b.head(std::to_string(s) + "、小题");
           b.prose(false);
         }
       }
       return b;
     },
     "第%章", "", "阿拉伯数字、//"},
    {"a table of contents repeats the headings",
     [] {
       Book b;
       b.body("目录");
       // The contents entries are recorded as headings too, since 第%章 takes them. They follow each
       // other with no line between, so none of them starts a piece.
       for (int k = 1; k <= 10; ++k) b.head("第" + zh_number(k) + "章 标题" + std::to_string(k));
       for (int k = 1; k <= 10; ++k) {
         b.head("第" + zh_number(k) + "章 标题" + std::to_string(k));
         b.prose(false);
       }
       return b;
     },
     "第%章", "", ""},
    {"a body line that begins like a heading",
     [] {
       Book b = chapters("", "回", "　标题");
       // This prose line is flagged as a heading because 第%回 takes it as well, and the cut check
       // expects a piece to start at it.
       b.head("第四回中既将薛家母子在荣府内寄居等事略已表明，此回则暂不能写矣。");
       b.prose(false);
       return b;
     },
     "第%回", "", ""},
};

void PrintTo(const StyleCase& c, std::ostream* os) {
  *os << c.what;
}

class Styles : public ::testing::TestWithParam<StyleCase> {};

TEST_P(Styles, SuggestedMarksCutAtTheHeadings) {
  const StyleCase& c = GetParam();
  const Book book = c.make();
  std::string utf8;
  // Lines are joined with CRLF, and the book is then written once as GBK and once as UTF-8.
  for (const std::string& l : book.lines) utf8 += l + "\r\n";
  for (bool as_gbk : {true, false}) {
    SCOPED_TRACE(as_gbk ? "GBK" : "UTF-8");
    TempDir dir;
    const auto source = dir / "book.txt";
    test::write_bytes(source, as_gbk ? G(utf8) : utf8);
    const BookSuggestion s = suggest_for_book(source, native_fs());
    ASSERT_EQ(s.status, RunStatus::done);
    ASSERT_FALSE(s.proposals.empty());
    const Suggestion& best = s.proposals[0];
    // The marks are compared with their GBK form even for the UTF-8 book, so proposals come back
    // in GBK whichever encoding the source uses.
    EXPECT_EQ(best.mark1, G(c.mark1));
    EXPECT_EQ(best.mark2, G(c.mark2));
    EXPECT_EQ(best.mark3, G(c.mark3));
    EXPECT_FALSE(best.match_case);

    // A run with the marks cuts where the headings are: the pieces begin at the start of
    // the book and at each heading line that follows two or more other lines since the
    // heading before it (a shorter piece is carried into the next one).
    RunInputs in;
    in.source = source;
    in.mark1 = best.mark1;
    in.mark2 = best.mark2;
    in.mark3 = best.mark3;
    const PreviewResult r = preview_split(in, false);
    ASSERT_EQ(r.status, RunStatus::done);
    // Preview line numbers start at 1, so the book's first line is 1 and heading index i becomes i
    // + 1.
    std::vector<std::size_t> want = {1}, got;
    std::size_t since = 0;
    for (std::size_t i = 0; i < book.lines.size(); ++i) {
      if (!book.heading[i]) {
        ++since;
        continue;
      }
      // Here is the trace for chapters(): 书名 and the blank line give since = 2 at the heading on
      // index 2, so 3 is pushed. Each later heading follows three prose lines. In the contents
      // case the entries come with since below 2, and the first real chapter follows the last
      // entry directly, so after 1 only the second and later chapters are expected.
      if (since >= 2 && i > 0) want.push_back(i + 1);
      since = 0;
    }
    for (const PreviewPiece& p : r.pieces) got.push_back(p.first_line);
    EXPECT_EQ(got, want);
  }
}

INSTANTIATE_TEST_SUITE_P(Books, Styles, ::testing::ValuesIn(kStyles));

// A suggestion only looks at the lines that may matter to a mark it can propose; any line
// such a mark takes must be among them, or the counts and the check by a run go wrong.
TEST(SuggestLines, EveryLineAProposedMarkTakesIsKept) {
  const char* lines[] = {
      "第一章 标题",
      "　　第三章 里的话",
      "上卷 第一回",
      "《》目录 第一回 起",
      "123456789012第一回",
      "1234567890123第一回",
      "正文 第01回",
      "、开头是顿号",
      "2024",
      "一二三",
      "十二、小题",
      "12、小题",
      "CHAPTER 1. Loomings.",
      "chapter ii",
      "Book of the law.",
      "VOLUME I.--FANTINE.",
      "PART ONE",
      "volume",
      "Chapterhouse",
      "第四回中既将薛家母子",
  };
  const char* marks[] = {"第%章",      "第%回",      "??卷 第%回",     "????????????第%回",
                         "　　第%章",  "正文 第%回", "《》目录 第%回", "Chapter %",
                         "CHAPTER %.", "BOOK %",     "VOLUME %",       "PART %"};
  const char* rules[] = {"阿拉伯数字、//", "汉字数字、//", "第%节//", "CHAPTER %//"};
  for (const char* raw : lines) {
    const std::string line = G(raw);
    bool taken = false;
    // A line counts as taken if any proposable mark or rule list matches it trimmed. The || stops
    // testing once one has matched.
    for (const char* m : marks) taken = taken || Pattern(G(m)).matches(trim(line));
    for (const char* r : rules) taken = taken || RuleList(G(r)).matches(trim(line));
    // Lines that no mark takes are not checked here in either direction.
    if (taken) {
      EXPECT_TRUE(may_matter(trim(line))) << raw;
    }
  }
  // Prose is turned away: that is what keeps a suggestion cheap on a big book.
  for (const char* raw : {"　　话说天下大势，分久必合。", "“你来了？”他问。",
                          "It was a fine morning.", "众人听了，各自散去。这是第一回的事。"})
    EXPECT_FALSE(may_matter(trim(G(raw)))) << raw;
}

// The check by a run sees the kept lines and at most two blanks for each run of others;
// it must find the pieces a run over the whole book writes.
TEST(SuggestLines, PieceStartsAreThoseOfTheWholeRun) {
  struct Case {
    const char* what;
    std::vector<const char*> book;
    Marks marks;
  };
  const Case cases[] = {
      {"gaps of 0 to 3 lines",
       {"第一章", "第二章", "正文", "第三章", "正文", "正文", "第四章", "正文", "正文", "正文",
        "第五章", "正文"},
       {G("第%章"), "", ""}},
      {"a preamble",
       {"书名", "作者", "////", "第一章", "正文", "正文", "第二章", "正文", "正文"},
       {G("第%章"), "", ""}},
      {"headings in the preamble are not headings",
       {"第一章", "正文", "正文", "////", "", "第一章", "正文", "正文", "第二章"},
       {G("第%章"), "", ""}},
      {"three levels, 目录 before the first volume",
       {"目录", "第一节", "正文", "正文", "第一卷", "第一章", "正文", "第一节", "正文", "正文",
        "第二节", "正文", "正文", "正文", "第二章", "第二卷", "正文", "正文", "第一节"},
       {G("第%卷"), G("第%章"), G("第%节//")}},
      {"a heading at the very end, after one line",
       {"第一章", "正文", "正文", "第二章", "正文", "第三章"},
       {G("第%章"), "", ""}},
      {"nothing but body lines", {"正文", "正文", "正文"}, {G("第%章"), "", ""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> gbk;
    for (const char* l : c.book) gbk.push_back(G(l));
    const std::vector<std::string_view> lines(gbk.begin(), gbk.end());

    test::RecordingHost host;
    test::MemorySink sink;
    split_book(lines, c.marks, host, sink);
    std::vector<std::size_t> want;
    // Preamble pieces are left out, because only the starts of non-preamble pieces are compared.
    for (const test::StoredPiece& p : sink.pieces)
      if (!p.preamble) want.push_back(p.first_line);

    // The largest size_t means no start mark has been seen yet, so only the first line containing
    // "////" ends the preamble.
    std::size_t preamble_end = static_cast<std::size_t>(-1);
    HeadingLineStore store;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const bool ends = preamble_end == static_cast<std::size_t>(-1) &&
                        lines[i].find("////") != std::string_view::npos;
      if (ends) preamble_end = i;
      // Every line is offered together with its index and whether it is the start mark. The store
      // decides which lines to keep.
      store.offer(i, lines[i], ends);
    }
    // piece_starts works only from the kept lines, the total line count and the preamble end, yet
    // it must give the same starts as the full split_book run above.
    EXPECT_EQ(detail::piece_starts(store.lines(lines.size()), preamble_end, c.marks), want);
  }
}

// Books without a heading style get no proposal, and nothing is written for them.
TEST(SuggestNothing, NoHeadingEmptyOrBinary) {
  // The binary case is given an explicit length of 14 because the bytes contain NULs, which would
  // end a string built from a plain char pointer. The last book has only one heading.
  const std::string cases[] = {
      "",
      G("只是一段文字。\r\n没有标题。\r\n"),
      std::string("\x00\x01\x02\xFF\xFE\x89PNG\r\n\x1A\n\x00\x00", 14),
      G("第一章 只有一个标题\r\n正文。\r\n正文。\r\n"),
  };
  for (const std::string& bytes : cases) {
    TempDir dir;
    const auto source = dir / "b.txt";
    test::write_bytes(source, bytes);
    const BookSuggestion s = suggest_for_book(source, native_fs());
    EXPECT_EQ(s.status, RunStatus::done);
    EXPECT_TRUE(s.proposals.empty());
    // The directory still holds only the book, so a suggestion writes no files of its own.
    EXPECT_EQ(test::read_tree(dir.path()).size(), 1u);  // the book alone
  }
  // A path that does not exist reports source_missing instead of done with an empty list.
  EXPECT_EQ(suggest_for_book(std::filesystem::path("/nonexistent/b.txt"), native_fs()).status,
            RunStatus::source_missing);
}

// The window cannot match case: a book whose marks need it gets case-blind ones there.
TEST(SuggestOptions, WithoutMatchCase) {
  Book b;
  for (int k = 1; k <= 6; ++k) {
    b.head("BOOK " + std::to_string(k));
    b.prose(true, 2);
    b.body("book of the law.");
    b.prose(true, 2);
  }
  std::vector<std::string> gbk;
  for (const auto& l : b.lines) gbk.push_back(G(l));
  const std::vector<std::string_view> lines(gbk.begin(), gbk.end());
  // With the default options, the best proposal relies on matching case to tell "BOOK 1" from
  // "book of the law.".
  const std::vector<Suggestion> free = suggest_marks(lines);
  ASSERT_FALSE(free.empty());
  EXPECT_EQ(free[0].mark1, "BOOK %");
  EXPECT_TRUE(free[0].match_case);
  // Passing SuggestOptions{false} rules out case matching, so the best proposal has match_case
  // off.
  const std::vector<Suggestion> blind = suggest_marks(lines, SuggestOptions{false});
  ASSERT_FALSE(blind.empty());
  EXPECT_FALSE(blind[0].match_case);
}

}  // namespace
}  // namespace filefg
