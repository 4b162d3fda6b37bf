// The plan of a book on disk: every small book of plan_cases.hpp read from a file in UTF-8
// and in GBK gives the plan it gives in memory, read in one pass or in two parts at once;
// one classic in each encoding the program reads gives one plan; a book that is missing, no
// file or unreadable in its second part says so.
#include <gtest/gtest.h>
#include <iconv.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "gbk.hpp"
#include "hosts.hpp"
#include "plan/book_plan.hpp"
#include "plan_cases.hpp"
#include "plan_told.hpp"
#include "platform/fs.hpp"

namespace filefg {
namespace {

using test::PlanBook;
using test::PlanCase;
using test::PlanLines;
using test::TempDir;

// UTF-8 text in another encoding, through iconv; fails the test when iconv cannot.
std::string encode(const std::string& utf8, const char* to) {
  iconv_t cd = iconv_open(to, "UTF-8");
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << to;
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(utf8.size() * 4 + 16, '\0');
  char* in = const_cast<char*>(utf8.data());
  char* o = out.data();
  std::size_t il = utf8.size(), ol = out.size();
  const std::size_t r = iconv(cd, &in, &il, &o, &ol);
  iconv_close(cd);
  EXPECT_NE(r, static_cast<std::size_t>(-1)) << to;
  out.resize(out.size() - ol);
  return out;
}

std::string joined(const PlanBook& b, const char* eol) {
  std::string out;
  for (const std::string& l : b.lines()) out += l + eol;
  return out;
}

PlanLines lines_of(const HeadingPlan& p) {
  PlanLines out;
  for (const PlanEntry& e : p.entries) out.push_back({e.line, e.level});
  return out;
}

class BookFiles : public ::testing::TestWithParam<PlanCase> {};

// The bytes 80..FF, for a search of any of them.
const std::string kHighBytes = [] {
  std::string s;
  for (int c = 0x80; c <= 0xFF; ++c) s += static_cast<char>(c);
  return s;
}();

TEST_P(BookFiles, ReadFromDiskInUtf8AndGbk) {
  const PlanBook b = GetParam().book();
  TempDir dir;
  struct Form {
    const char* name;
    std::string bytes;
    SourceEncoding expect;
  };
  const Form forms[] = {
      {"utf8.txt", joined(b, "\r\n"), SourceEncoding::utf8},
      {"gbk.txt", test::G(joined(b, "\n")), SourceEncoding::gbk},
  };
  for (const Form& f : forms) {
    test::write_bytes(dir / f.name, f.bytes);
    const BookPlan r = plan_for_book(dir / f.name, native_fs());
    ASSERT_EQ(r.status, RunStatus::done) << f.name;
    EXPECT_EQ(lines_of(r.plan), b.want()) << f.name;
    EXPECT_EQ(r.plan.summary.line_count, b.lines().size()) << f.name;
    // Read in parts at once (as a book of some megabytes is), the book gives the same.
    const BookPlan parts =
        plan_for_book(dir / f.name, native_fs(), SourceEncoding::automatic, {0, 3});
    ASSERT_EQ(parts.status, RunStatus::done) << f.name;
    EXPECT_EQ(test::told(parts.plan), test::told(r.plan)) << f.name;
    EXPECT_EQ(parts.encoding, r.encoding) << f.name;
    EXPECT_EQ(parts.zero_bytes, r.zero_bytes) << f.name;
    // A book all in ASCII reads as GBK and as UTF-8 alike.
    if (f.bytes.find_first_of(kHighBytes) != std::string::npos) {
      EXPECT_EQ(r.encoding, f.expect) << f.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Books, BookFiles, ::testing::ValuesIn(test::plan_cases()),
                         [](const ::testing::TestParamInfo<PlanCase>& i) {
                           return std::string(i.param.id);
                         });

TEST(BookPlan, OneClassicInEveryEncoding) {
  // Traditional characters, so that Big5 holds the book too.
  PlanBook b;
  b.line("《西遊記》").blank().head(1, "楔子");
  b.line(
      "　　詩曰：混沌未分天地亂，茫茫渺渺無人見。自從盤古破鴻濛，開闢從茲清濁辨，覆載群生仰至仁。");
  const char* titles[] = {"靈根育孕源流出　心性修持大道生", "悟徹菩提真妙理　斷魔歸本合元神",
                          "四海千山皆拱伏　九幽十類盡除名", "官封弼馬心何足　名注齊天意未寧"};
  const char* numbers[] = {"一", "二", "三", "四"};
  for (int n = 0; n < 4; ++n) {
    b.head(1, std::string("第") + numbers[n] + "回　" + titles[n]);
    for (int k = 0; k < 3; ++k)
      b.line(
          "　　蓋聞天地之數，有十二萬九千六百歲為一元。將一元分為十二會，乃子、丑、寅、卯、辰、巳、"
          "午、未、申、酉、戌、亥之十二支也。");
  }
  const std::string utf8 = joined(b, "\r\n");
  struct Form {
    const char* name;
    std::string bytes;
    SourceEncoding expect;
  };
  const Form forms[] = {
      {"utf-8", utf8, SourceEncoding::utf8},
      {"utf-8 with a byte-order mark", "\xEF\xBB\xBF" + utf8, SourceEncoding::utf8},
      {"gbk", encode(utf8, "GBK"), SourceEncoding::gbk},
      {"gb18030", encode(utf8, "GB18030"), SourceEncoding::gbk},
      {"big5", encode(utf8, "BIG5"), SourceEncoding::big5},
      {"utf-16le", "\xFF\xFE" + encode(utf8, "UTF-16LE"), SourceEncoding::utf16le},
      {"utf-16be", "\xFE\xFF" + encode(utf8, "UTF-16BE"), SourceEncoding::utf16be},
  };
  TempDir dir;
  for (const Form& f : forms) {
    test::write_bytes(dir / "book.txt", f.bytes);
    const BookPlan r = plan_for_book(dir / "book.txt", native_fs());
    ASSERT_EQ(r.status, RunStatus::done) << f.name;
    EXPECT_EQ(lines_of(r.plan), b.want()) << f.name;
    EXPECT_EQ(r.bad_bytes, 0u) << f.name;
    const BookPlan parts =
        plan_for_book(dir / "book.txt", native_fs(), SourceEncoding::automatic, {0, 2});
    EXPECT_EQ(test::told(parts.plan), test::told(r.plan)) << f.name << ", in two parts";
    EXPECT_EQ(parts.encoding, r.encoding) << f.name << ", in two parts";
    // GBK and GB18030 agree on these characters: the book reads as GBK.
    EXPECT_EQ(r.encoding, f.expect) << f.name;
    EXPECT_EQ(r.plan.entries[1].text, test::G(b.lines()[b.want()[1].first])) << f.name;
  }
  // An encoding given is the one read.
  test::write_bytes(dir / "book.txt", encode(utf8, "BIG5"));
  const BookPlan given = plan_for_book(dir / "book.txt", native_fs(), SourceEncoding::big5);
  EXPECT_EQ(lines_of(given.plan), b.want());
}

TEST(BookPlan, ABookThatCannotBeReadSaysWhy) {
  TempDir dir;
  const BookPlan missing = plan_for_book(dir / "none.txt", native_fs());
  EXPECT_EQ(missing.status, RunStatus::source_missing);
  EXPECT_EQ(missing.message, test::G("源文件不存在，请先选择源文件!"));
  const BookPlan folder = plan_for_book(dir.path(), native_fs());
  EXPECT_EQ(folder.status, RunStatus::source_not_regular);
  EXPECT_FALSE(folder.plan.has_headings());
  test::write_bytes(dir / "empty.txt", "");
  const BookPlan empty = plan_for_book(dir / "empty.txt", native_fs());
  EXPECT_EQ(empty.status, RunStatus::done);
  EXPECT_FALSE(empty.plan.has_headings());
  EXPECT_EQ(empty.plan.summary.line_count, 0u);
}

TEST(BookPlan, ZeroAndMalformedBytesAreCountedInEveryPart) {
  const PlanBook b = test::plan_case("law_code").book();
  std::string bytes = joined(b, "\n");
  bytes.insert(bytes.find('\n', bytes.size() / 3) + 1, std::string(1, '\0'));
  bytes.insert(bytes.rfind('\n'), std::string("\0\xFF", 2));  // in the last part
  TempDir dir;
  test::write_bytes(dir / "book.txt", bytes);
  const BookPlan one = plan_for_book(dir / "book.txt", native_fs(), SourceEncoding::utf8);
  ASSERT_EQ(one.status, RunStatus::done);
  EXPECT_EQ(one.zero_bytes, 2u);
  EXPECT_EQ(one.bad_bytes, 1u);
  const BookPlan parts = plan_for_book(dir / "book.txt", native_fs(), SourceEncoding::utf8, {0, 3});
  ASSERT_EQ(parts.status, RunStatus::done);
  EXPECT_EQ(parts.zero_bytes, one.zero_bytes);
  EXPECT_EQ(parts.bad_bytes, one.bad_bytes);
  EXPECT_EQ(test::told(parts.plan), test::told(one.plan));
}

// A book whose reads fail in its second half once it has been surveyed and its second part
// found, as a disk damaged there would: read in two parts, its plan says it cannot be read.
class DamagedBook : public InFile {
 public:
  DamagedBook(std::unique_ptr<InFile> in, std::uint64_t from) : in_(std::move(in)), from_(from) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n,
                      std::error_code& ec) override {
    if (reads_++ >= 2 && offset + n > from_) {
      ec = std::make_error_code(std::errc::io_error);
      return 0;
    }
    return in_->read_at(offset, buf, n, ec);
  }
  FileStamp stamp(std::error_code& ec) override { return in_->stamp(ec); }

 private:
  std::unique_ptr<InFile> in_;
  std::uint64_t from_;
  std::atomic<int> reads_{0};  // the two parts read at once
};

class DamagedFs : public FileSystem {
 public:
  explicit DamagedFs(std::uint64_t from) : from_(from) {}
  std::unique_ptr<InFile> open_read(const std::filesystem::path& p, std::error_code& ec) override {
    std::unique_ptr<InFile> in = FileSystem::open_read(p, ec);
    return in ? std::make_unique<DamagedBook>(std::move(in), from_) : nullptr;
  }

 private:
  std::uint64_t from_;
};

TEST(BookPlan, ABookUnreadableInItsSecondPartSaysSo) {
  const PlanBook b = test::plan_case("law_code").book();
  const std::string bytes = test::G(joined(b, "\r\n"));
  TempDir dir;
  test::write_bytes(dir / "book.txt", bytes);
  DamagedFs damaged(bytes.size() * 3 / 4);
  const BookPlan r = plan_for_book(dir / "book.txt", damaged, SourceEncoding::automatic, {0, 2});
  EXPECT_EQ(r.status, RunStatus::source_unreadable);
  EXPECT_TRUE(r.message.starts_with(test::G("无法读取源文件："))) << r.message;
  EXPECT_FALSE(r.plan.has_headings());
}

}  // namespace
}  // namespace filefg
