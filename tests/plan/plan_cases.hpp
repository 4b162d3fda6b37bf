// The small books of the plan's tests, one for each way real books defeat a list of rules:
// levels that nest, prose that begins like a heading, titles with commas, tables of
// contents, headings written twice, unnumbered parts, numbers that change style, headings
// glued to their paragraphs. Each book carries the plan a careful editor makes of it.
#pragma once

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "plan_books.hpp"

namespace filefg::test {

// One book for the parameterized tests: id names the case and is looked up by plan_case, what says
// which trap the book sets, and book builds a fresh PlanBook on every call, so each test gets its
// own lines and expected plan and never shares the prose_ counter.
struct PlanCase {
  const char* id;
  const char* what;
  std::function<PlanBook()> book;
};

// Google Test finds this overload by argument-dependent lookup when it prints a failing parameter;
// only the id is printed, so the message stays one word rather than showing the std::function.
inline void PrintTo(const PlanCase& c, std::ostream* os) {
  *os << c.id;
}

// The table is a function-local static, built once on the first call and alive to the end of the
// program, so the returned reference stays valid; every id here must differ, since plan_case
// returns the first match.
inline const std::vector<PlanCase>& plan_cases() {
  static const std::vector<PlanCase> cases = {
      {"law_code",
       "a law code of 编, 章 and 节, its articles no headings, its contents one C entry",
       [] {
         PlanBook b;
         b.line("中华人民共和国某某法").line("（二〇二〇年五月二十八日通过）").blank();
         b.head(0, "目　录").line("第一编　总则").line("第一章　基本规定").line("第二章　自然人");
         b.line("第一节　民事权利能力")
             .line("第二节　监护")
             .line("第二编　物权")
             .line("第一章　通则");
         b.line("第二章　所有权")
             .line("第一节　一般规定")
             .line("第二节　共有")
             .line("附　则")
             .blank();
         // Levels nest 编 1, 章 2, 节 3; the 第N条 article lines between them are plain lines, however
         // much they start like a heading.
         b.head(1, "第一编　总则").head(2, "第一章　基本规定");
         b.line(
             "第一条　为了保护民事主体的合法权益，调整民事关系，维护社会和经济秩序，适应中国特色社"
             "会主义发展要求，制定本法。");
         b.line(
             "第二条　民法调整平等主体的自然人、法人和非法人组织之间的人身关系和财产关系，依照本法"
             "办理。");
         b.head(2, "第二章　自然人").head(3, "第一节　民事权利能力");
         b.line(
             "第三条　自然人从出生时起到死亡时止，具有民事权利能力，依法享有民事权利，承担民事义务"
             "。");
         b.head(3, "第二节　监护");
         b.line(
             "第四条　父母对未成年子女负有抚养、教育和保护的义务，成年子女对父母负有赡养的义务。");
         b.head(1, "第二编　物权").head(2, "第一章　通则");
         b.line("第五条　因物的归属和利用产生的民事关系，适用本编，法律另有规定的，依照其规定。");
         b.head(2, "第二章　所有权").head(3, "第一节　一般规定");
         b.line("第六条　所有权人对自己的不动产或者动产，依法享有占有、使用、收益和处分的权利。");
         b.head(3, "第二节　共有");
         b.line("第七条　不动产或者动产可以由两个以上组织、个人共有，共有包括按份共有和共同共有。");
         b.head(1, "附　则");
         b.line("第八条　本法自二〇二一年一月一日起施行，有关的法律和规定同时废止，以本法为准。");
         return b;
       }},
      {"ce_over_zhang", "a book of 册 over 章, its chapters numbered on through the 册",
       [] {
         PlanBook b;
         b.line("青禾山记").line("作者：某人").blank();
         // The chapter counter is not reset per 册, so 第二册 is followed by 第四章 and the book ends at
         // 第九章.
         int chapter = 1;
         for (int ce = 1; ce <= 3; ++ce) {
           b.head(1, "第" + zh(ce) + "册");
           for (int k = 0; k < 3; ++k, ++chapter)
             b.head(2, "第" + zh(chapter) + "章　无题").prose(3);
         }
         return b;
       }},
      {"pian_over_zhang", "a history of ●第N篇 over ◎第N章, its chapters restarting in each 篇",
       [] {
         PlanBook b;
         // Here k restarts at 1 in each 篇, so the same chapter heading text appears three times,
         // each time a level-2 entry.
         for (int pian = 1; pian <= 3; ++pian) {
           b.head(1, "●第" + zh(pian) + "篇　上古").prose(1);
           for (int k = 1; k <= 3; ++k) b.head(2, "◎第" + zh(k) + "章　诸子").prose(3);
         }
         return b;
       }},
      {"prose_like_headings", "prose that begins like a heading is no heading",
       [] {
         PlanBook b;
         for (int n = 1; n <= 6; ++n) {
           b.head(1, "第" + zh(n) + "回　某甲某乙");
           b.prose(2);
           // The traps are inserted after each chapter's first two paragraphs: 第四回中 inside chapter
           // 5, 第二天 inside chapter 2, 第六十四条 inside chapter 3, all added by line() so none is
           // expected.
           if (n == 5)
             b.line("第四回中既将薛家母子在荣府内寄居等事略已表明，此回则暂不能写矣．如今且说");
           if (n == 2) b.line("第二天，她被调离了发射部，到了一个没有人认识她的地方。");
           if (n == 3) b.line("第六十四条，中华民国宪法未施行以前，本法所定之职权由国民政府行使。");
           b.prose(2);
         }
         return b;
       }},
      {"couplet_commas", "couplet titles with a comma are headings",
       [] {
         PlanBook b;
         const char* couplets[] = {
             "宴桃園豪傑三結義，斬黃巾英雄首立功", "張翼德怒鞭督郵，何國舅謀誅宦豎",
             "議溫明董卓叱丁原，饋金珠李肅說呂布", "廢漢帝陳留踐位，謀董賊孟德獻刀",
             "發矯詔諸鎮應曹公，破關兵三英戰呂布"};
         // Each title puts a full-width comma between the two halves of its couplet after the 第N回：
         // prefix.
         for (int n = 1; n <= 5; ++n) b.head(1, "第" + zh(n) + "回：" + couplets[n - 1]).prose(3);
         return b;
       }},
      {"contents_titled", "a table of contents at the top is one C entry, on its 目录 line",
       [] {
         PlanBook b;
         b.line("《青禾》").blank().head(0, "目录").blank();
         const char* titles[] = {"开端", "入山", "遇雨", "夜话", "下山", "归来"};
         for (int n = 1; n <= 6; ++n) b.line(std::string("第") + zh(n) + "章　" + titles[n - 1]);
         b.blank(2);
         for (int n = 1; n <= 6; ++n)
           b.head(1, std::string("第") + zh(n) + "章　" + titles[n - 1]).prose(3);
         return b;
       }},
      {"contents_untitled",
       "a table of contents with no title line is one C entry, on its first entry",
       [] {
         PlanBook b;
         b.line("《青禾》").blank();
         const char* titles[] = {"开端", "入山", "遇雨", "夜话", "下山"};
         for (int n = 1; n <= 5; ++n) {
           // With no title line, the first contents entry itself is the level-0 entry at index 2;
           // entries two to five are plain lines, and the body's chapter one follows the blank at
           // index 8.
           if (n == 1)
             b.head(0, "第一章 开端");
           else
             b.line(std::string("第") + zh(n) + "章 " + titles[n - 1]);
         }
         b.blank();
         for (int n = 1; n <= 5; ++n)
           b.head(1, std::string("第") + zh(n) + "章 " + titles[n - 1]).prose(3);
         return b;
       }},
      {"contents_english",
       "an indented English contents is one C entry, and its entries no headings",
       [] {
         PlanBook b;
         b.line("THE TALE OF THE TOWN").blank().head(0, "CONTENTS").blank();
         const char* titles[] = {"THE MARKET", "THE BAKER", "THE CHURCH", "THE HILLS"};
         // Contents entries are indented four spaces and each is followed by a blank, while the
         // body's chapters start at the margin and are the level-1 entries.
         for (int n = 1; n <= 4; ++n)
           b.line("    CHAPTER " + roman(n) + ". " + titles[n - 1]).blank();
         b.blank(3);
         for (int n = 1; n <= 4; ++n)
           b.head(1, "CHAPTER " + roman(n) + ". " + titles[n - 1]).blank().english(3);
         return b;
       }},
      {"web_repeats", "a heading written again a few lines below itself counts once",
       [] {
         PlanBook b;
         for (int n = 1; n <= 5; ++n) {
           // Only the first copy is expected: the same text comes again three lines below, after a
           // site line and a navigation line.
           b.head(1, "第" + zh(n) + "章 风起");
           b.line("本书来自 www.example.com 最新章节");
           b.line("上一章　目录　下一章");
           b.line("第" + zh(n) + "章 风起");
           b.prose(3);
         }
         return b;
       }},
      {"chapter_twice", "a chapter the book holds twice stays twice",
       [] {
         PlanBook b;
         for (int n = 1; n <= 5; ++n) {
           b.head(1, "第" + zh(n) + "回　某甲某乙").prose(4);
           // The second 第三回 follows four paragraphs of prose, and both copies are expected as
           // level-1 entries.
           if (n == 3) b.head(1, "第三回　某甲某乙").prose(4);
         }
         return b;
       }},
      {"parts_beside_chapters", "unnumbered parts beside chapters: 楔子, 番外, 尾声, 后记",
       [] {
         PlanBook b;
         b.line("青禾山记").blank().head(1, "楔子").prose(2);
         for (int n = 1; n <= 4; ++n) b.head(1, "第" + zh(n) + "章　某事").prose(3);
         // 番外一, 尾声 and 后记 sit at level 1 beside the numbered chapters, as 楔子 does before them.
         b.head(1, "番外一　旧事").prose(2).head(1, "尾声").prose(2).head(1, "后记").prose(2);
         return b;
       }},
      {"parts_in_volumes",
       "unnumbered parts inside volumes: a 楔子 opens the first volume, a 后记 closes the book",
       [] {
         PlanBook b;
         // No prose separates a 卷 from its first child, and 楔子 is level 2 inside the first volume;
         // the second volume numbers its chapters on from 4.
         b.head(1, "第一卷　风起").head(2, "楔子").prose(2);
         for (int n = 1; n <= 3; ++n) b.head(2, "第" + zh(n) + "章　某事").prose(3);
         b.head(1, "第二卷　云涌");
         for (int n = 4; n <= 6; ++n) b.head(2, "第" + zh(n) + "章　某事").prose(3);
         // 尾声 stays inside the second volume at level 2, while 后记 climbs back to level 1.
         b.head(2, "尾声").prose(2).head(1, "后记").prose(2);
         return b;
       }},
      {"web_novel",
       "a web novel: 作品相关 with its 感言, volumes, chapters numbered on, 上架感言 and 完本感言",
       [] {
         PlanBook b;
         b.head(1, "作品相关").head(2, "新书感言").prose(2);
         b.head(1, "第一卷 少年");
         // std::to_string gives Arabic digits, so the headings read 第1章 to 第8章, numbered on across
         // the two volumes.
         for (int n = 1; n <= 4; ++n) b.head(2, "第" + std::to_string(n) + "章 某事").prose(3);
         b.head(2, "上架感言").prose(2);
         b.head(1, "第二卷 青年");
         for (int n = 5; n <= 8; ++n) b.head(2, "第" + std::to_string(n) + "章 某事").prose(3);
         b.head(2, "完本感言").prose(2);
         return b;
       }},
      {"dun_lists", "chapters numbered 一、 to 十、 and then 11、 onward; 姜、沈 is no number",
       [] {
         PlanBook b;
         for (int n = 1; n <= 14; ++n) {
           // For n up to 10 the number is a Chinese numeral and from 11 a digit string, so 十、 is
           // followed by 11、.
           const std::string num = n <= 10 ? zh(n) : std::to_string(n);
           b.head(1, num + "、某事").prose(2);
           // The sentence after chapter 7's second paragraph starts with a name joined by 、 and is
           // not a heading.
           if (n == 7) b.line("姜、沈二人忙急赶上，一看，原来是一条小路。");
           b.prose(1);
         }
         return b;
       }},
      {"style_change_hui",
       "numbers that change style: 第1回 to 第9回, then 第一○回 and 第一一回 digit by digit",
       [] {
         PlanBook b;
         b.head(1, "引子").prose(2);
         for (int n = 1; n <= 9; ++n) b.head(1, "第" + std::to_string(n) + "回 某事").prose(2);
         // These are spelled digit by digit with ○, not with zh, which would give 十 and 十一.
         b.head(1, "第一○回 某事")
             .prose(2)
             .head(1, "第一一回 某事")
             .prose(2)
             .head(1, "第一二回 某事")
             .prose(2);
         return b;
       }},
      {"style_change_zhang",
       "numbers that change style: 第1章, 第002章, 第三章 and 第两百零一章 in one book",
       [] {
         PlanBook b;
         // Plain digits, zero-padded digits and Chinese numerals alternate, all at level 1, and
         // the book ends with 第6章 to 第8章 in digits.
         b.head(1, "第1章 开端")
             .prose(2)
             .head(1, "第002章 入山")
             .prose(2)
             .head(1, "第三章 遇雨")
             .prose(2);
         b.head(1, "第004章 夜话").prose(2).head(1, "第五章 下山").prose(2);
         for (int n = 6; n <= 8; ++n) b.head(1, "第" + std::to_string(n) + "章 某事").prose(2);
         return b;
       }},
      {"glued_numeral",
       "chapters numbered by a bare numeral, two glued to the end of the paragraph before, the "
       "book's last chapter one of them",
       [] {
         PlanBook b;
         b.line("《骆驼》").line("作者：某人").blank();
         for (int n = 1; n <= 6; ++n) {
           // For chapters 4 and 6 the numeral is appended to the last paragraph line of the
           // chapter before, which is no entry; the entry expected is the indented paragraph two
           // lines on, after the blank.
           if (n == 4 || n == 6) {
             b.line("　　他回到屋里，一夜没有睡着，直到天亮才来了一点平安的睡意。" + zh(n)).blank();
             b.head(1, "　　第二天一早，他又拉着车出去了，街上的人还不多，风很冷。");
           } else {
             // Chapters 1, 2, 3 and 5 are headed by the bare numeral alone on its line, for
             // example 五.
             b.head(1, zh(n)).blank();
           }
           b.prose(3);
         }
         return b;
       }},
      {"gap_filled", "a gap in the numbers is filled by a heading missing its heading word",
       [] {
         PlanBook b;
         for (int n = 1; n <= 6; ++n) {
           // Chapter 3 lacks 章 and chapter 5 is written 五、, yet both are expected at level 1
           // between regular 第N章 neighbours.
           if (n == 3)
             b.head(1, "第三　遇雨");
           else if (n == 5)
             b.head(1, "五、下山");
           else
             b.head(1, "第" + zh(n) + "章　某事");
           b.prose(3);
         }
         return b;
       }},
      {"bare_sections", "sections numbered by a bare numeral inside chapters",
       [] {
         PlanBook b;
         for (int n = 1; n <= 3; ++n) {
           b.head(1, "第" + zh(n) + "章　某事").prose(1);
           // Sections are bare numerals 一 to 三 at level 2, restarting under each chapter.
           for (int k = 1; k <= 3; ++k) b.head(2, zh(k)).prose(2);
         }
         return b;
       }},
      {"lists_no_level", "numbered paragraphs and lists inside chapters are no level",
       [] {
         PlanBook b;
         for (int n = 1; n <= 4; ++n) {
           b.head(1, "第" + zh(n) + "章　某事").prose(2);
           // Arabic numbered items and （一） style items inside chapters are plain lines, not a
           // further level.
           b.line("1. 第一件事。").line("2. 第二件事。").line("3. 第三件事。");
           b.line("（一）管辖").line("（二）回避");
           b.prose(2);
         }
         return b;
       }},
      {"english_parts",
       "English: a PROLOGUE, PART ONE and PART TWO with chapters restarting, an EPILOGUE",
       [] {
         PlanBook b;
         // PROLOGUE, each PART and EPILOGUE are level 1; english() with its default writes ten
         // lines, two paragraphs of four lines each followed by a blank.
         b.line("THE TALE OF THE TOWN").blank().head(1, "PROLOGUE").blank().english();
         for (int part = 1; part <= 2; ++part) {
           b.head(1, part == 1 ? "PART ONE" : "PART TWO").blank();
           for (int c = 1; c <= 3; ++c) b.head(2, "CHAPTER " + roman(c)).blank().english(3);
         }
         b.head(1, "EPILOGUE").blank().english();
         return b;
       }},
      {"english_roman",
       "English: Roman numerals alone on a line, and a sentence that begins with chapter",
       [] {
         PlanBook b;
         b.line("A SMALL BOOK").blank();
         for (int c = 1; c <= 6; ++c) {
           b.head(1, roman(c) + ".").blank().english(2);
           // The extra line after chapter 3 starts with the word chapter in lower case and is no
           // heading.
           if (c == 3) b.line("chapter of sounds. The bells rang on, and nobody listened.").blank();
         }
         return b;
       }},
      {"english_licence",
       "English: Chapter 1 and on, the licence's Section 1 to Section 3 after the end",
       [] {
         PlanBook b;
         for (int c = 1; c <= 5; ++c) b.head(1, "Chapter " + std::to_string(c)).blank().english(3);
         b.line("*** END OF THE BOOK ***").blank();
         // The Section lines after the end marker are plain lines, not a further run of headings.
         for (int s = 1; s <= 3; ++s)
           b.line("Section " + std::to_string(s) + ". Terms of use").blank().english(1);
         return b;
       }},
      {"markdown",
       "Markdown: ## chapters over ### sections that only some chapters have, # the title",
       [] {
         PlanBook b;
         // The single-# title line and the HTML comment are not entries; ## is level 1 and ###
         // level 2.
         b.line("# 最高人民法院关于适用某法的解释").blank().line("<!-- INFO END -->").blank();
         for (int c = 1; c <= 5; ++c) {
           b.head(1, "## 第" + zh(c) + "章 某事").blank().prose(2);
           // Only chapters 2 and 4 have sections, numbered 第一节 and 第二节 afresh each time.
           if (c == 2 || c == 4)
             for (int s = 1; s <= 2; ++s) b.head(2, "### 第" + zh(s) + "节 某事").blank().prose(2);
         }
         return b;
       }},
      {"suffix_essays",
       "essays numbered at the end of their titles, under bare numerals, with a 目录 first",
       [] {
         PlanBook b;
         // 目录 is at index 2 at level 0; each contents line is followed by two blanks, so the six
         // take indexes 5 to 22 and the body starts with 一 at index 25.
         b.line("《訄书》").blank().head(0, "目录").blank(2);
         const char* titles[] = {"原学", "订孔", "儒墨", "儒道", "儒法", "儒侠"};
         for (int n = 1; n <= 6; ++n) b.line(std::string(titles[n - 1]) + "第" + zh(n)).blank(2);
         b.blank(2);
         for (int n = 1; n <= 6; ++n) {
           // Bare numerals 一, 二 and 三 open groups of two essays at level 1; the essays below carry
           // their number at the end of the title, like 原学第一, at level 2.
           if (n == 1) b.head(1, "一").blank(2);
           if (n == 3) b.head(1, "二").blank(2);
           if (n == 5) b.head(1, "三").blank(2);
           b.head(2, std::string(titles[n - 1]) + "第" + zh(n)).blank(2).prose(3);
         }
         return b;
       }},
      {"question_marks",
       "a \"?\" reads as a blank, and a heading may be indented by blanks of either width",
       [] {
         PlanBook b;
         // The heading after 第一章 uses a question mark in place of a blank, 第二章 is indented by two
         // full-width blanks, 第三章 by two ASCII spaces, and 第四章 uses two question marks.
         b.head(1, "第一章?开端").prose(2).head(1, "　　第二章　入山").prose(2);
         b.head(1, "  第三章 遇雨").prose(2).head(1, "第四章??夜话").prose(2);
         return b;
       }},
      {"no_headings", "a book of prose alone has no heading",
       [] {
         PlanBook b;
         // The expected plan is empty, including for the short line that starts with the numeral
         // 一.
         b.line("一本书").blank().prose(12).line("一个人走了。").prose(3);
         return b;
       }},
      {"web_novel_long",
       "a long web novel: 作品相关, seven volumes, 第1章 to 第1234章 numbered on, every heading "
       "copied twice around a site's links, 正文 before some, a 上架感言, 第一百五十章 among "
       "digits, a 完本感言 at the end",
       [] {
         PlanBook b;
         b.line("《青禾山记》").line("作者：某人").line("内容简介：").prose(1).blank();
         b.head(1, "作品相关").head(2, "新书感言").prose(1);
         for (int n = 1; n <= 1234; ++n) {
           // A volume opens when n % 200 == 1, that is at 1, 201 and on to 1201, so (n - 1) / 200
           // + 1 runs 1 to 7 and there are seven volumes.
           if (n % 200 == 1) b.head(1, "第" + zh((n - 1) / 200 + 1) + "卷 风起");
           // Only chapter 150 is written as zh(150), which yields 一百五十 since 50 goes through the n
           // >= 20 branch with an empty units digit.
           const std::string num = n == 150 ? zh(150) : std::to_string(n);
           // Every seventh chapter is prefixed by 正文, for example n = 7 gives 正文 第7章 某事.
           const std::string title = (n % 7 == 0 ? "正文 第" : "第") + num + "章 某事";
           // The expected entry is the first copy; the site line and the second copy of the title
           // after it are plain lines.
           b.head(2, title).line("本书来自 www.example.com 最新章节").line(title);
           b.prose(2);
           // 上架感言 follows chapter 100 at level 2, inside the first volume.
           if (n == 100) b.head(2, "上架感言").prose(1);
         }
         b.head(2, "完本感言").prose(1);
         return b;
       }},
      {"republican_serial",
       "a Republican serial: 楔子, 第一回 to 第十二回 with couplet titles, 第一○回 digit by digit, "
       "body lines that begin 第二座 and 第一次",
       [] {
         PlanBook b;
         b.line("《天山飞侠》").blank().head(1, "楔子").prose(2);
         for (int n = 1; n <= 12; ++n) {
           // Chapters 10 to 12 are written digit by digit with ○ and 一, the rest by zh.
           const std::string num = n == 10 ? "一○" : n == 11 ? "一一" : n == 12 ? "一二" : zh(n);
           b.head(1, "第" + num + "回　灯火灿长街，酒肆深宵惊怪客　冻云横大漠，冰天雪地驰飞橇");
           b.prose(2);
           // Body lines starting 第二座 and 第一次 follow chapters 5 and 9 and are not headings.
           if (n == 5) b.line("第二座峰前有一片四五亩大小平地，地势平坦。").prose(1);
           if (n == 9) b.line("第一次潮头无路可出，自相凝结，恰好送到岸边。").prose(1);
         }
         return b;
       }},
      {"classic_juan", "a classic in 卷 over 回: 卷之一 to 卷之三, 第一回 to 第六回 numbered on",
       [] {
         PlanBook b;
         for (int juan = 1; juan <= 3; ++juan) {
           b.head(1, "卷之" + zh(juan));
           for (int k = 1; k <= 2; ++k)
             b.head(2, "第" + zh((juan - 1) * 2 + k) + "回　某甲某乙").prose(3);
         }
         return b;
       }},
      {"english_words",
       "English: CHAPTER ONE to CHAPTER TWELVE in words, a PREFACE before them and an "
       "AFTERWORD after",
       [] {
         PlanBook b;
         const char* words[] = {"ONE",   "TWO",   "THREE", "FOUR", "FIVE",   "SIX",
                                "SEVEN", "EIGHT", "NINE",  "TEN",  "ELEVEN", "TWELVE"};
         b.line("A BOOK").blank().head(1, "PREFACE").blank().english(1);
         // PREFACE, the twelve CHAPTER word headings and AFTERWORD are all level 1.
         for (const char* w : words) b.head(1, std::string("CHAPTER ") + w).blank().english(2);
         b.head(1, "AFTERWORD").blank().english(1);
         return b;
       }},
      {"english_book_the_first",
       "English: Book the First—Recalled to Life over CHAPTER I. The Period, chapters restarting",
       [] {
         PlanBook b;
         const char* books[] = {"First—Recalled to Life", "Second—the Golden Thread",
                                "Third—the Track of a Storm"};
         for (int k = 0; k < 3; ++k) {
           b.head(1, std::string("Book the ") + books[k]).blank();
           for (int c = 1; c <= 4; ++c)
             b.head(2, "CHAPTER " + roman(c) + ". The Period").blank().english(2);
         }
         return b;
       }},
      {"number_words_alone", "English: chapters headed by a number word alone on its line",
       [] {
         PlanBook b;
         const char* words[] = {"ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX"};
         b.line("A BOOK").blank();
         // Each number word alone on its line is a level-1 entry.
         for (const char* w : words) b.head(1, w).blank().english(2);
         return b;
       }},
      {"contents_per_volume",
       "each volume opens with a list of its chapters: one C entry each, the chapters once",
       [] {
         PlanBook b;
         for (int v = 1; v <= 3; ++v) {
           b.head(1, "第" + zh(v) + "卷　某地").blank();
           for (int k = 1; k <= 4; ++k) {
             const std::string h = "第" + zh((v - 1) * 4 + k) + "章　其" + zh(k);
             // In each volume only the first line of its chapter list is expected, as a level-0
             // entry, so the book has three; the listed chapters come again below the blank as the
             // level-2 entries.
             if (k == 1)
               b.head(0, h);
             else
               b.line(h);
           }
           b.blank();
           for (int k = 1; k <= 4; ++k)
             b.head(2, "第" + zh((v - 1) * 4 + k) + "章　其" + zh(k)).prose(3);
         }
         return b;
       }},
      {"law_plain", "a law in chapters with articles and a 附　则, no contents",
       [] {
         PlanBook b;
         b.line("某某管理条例").blank();
         for (int c = 1; c <= 5; ++c) {
           b.head(1, "第" + zh(c) + "章　某事");
           // Article numbers run on as (c - 1) * 3 + a, reaching 第十五条 in chapter 5; none of the
           // articles is an entry.
           for (int a = 1; a <= 3; ++a)
             b.line("第" + zh((c - 1) * 3 + a) +
                    "条　为了加强管理，保障安全，维护各方面的合法权益，根据有关法律的规定，结合本地"
                    "实际，制定本条例。");
         }
         b.head(1, "附　则")
             .line("第十六条　本条例自公布之日起施行，有关规定与本条例不一致的，以本条例为准。");
         return b;
       }},
  };
  return cases;
}

// The case of that id.
inline const PlanCase& plan_case(std::string_view id) {
  // A linear search comparing contents through std::string_view, not pointers; with duplicate ids
  // the first wins.
  for (const PlanCase& c : plan_cases())
    if (c.id == id) return c;
  // An unknown id throws, carrying the id as the message.
  throw std::out_of_range(std::string(id));
}

}  // namespace filefg::test
