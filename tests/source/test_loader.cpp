// The source loader: the UTF-8 scan (with the four-byte characters it accepts), the
// no-break-space rewrite, the conversion of a file's bytes for each kind of file, and the
// load itself: missing, folder, empty, unreadable and a read that goes through the given
// file system once.
#include "source/loader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "gbk.hpp"
#include "hosts.hpp"
#include "slow_loader.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;
using test::G;

bool scan(const std::string& s) {
  return isutf8(s.data(), static_cast<std::int64_t>(s.size()));
}

struct ScanCase {
  std::string in;
  bool utf8;
  const char* what;
};

const ScanCase kScan[] = {
    {"", true, "empty buffer"},
    {"plain ASCII text, longer than eight bytes", true, "ASCII"},
    {"a\0b"s, true, "zero bytes are ASCII"},
    {"\xE4\xB8\xAD\xE6\x96\x87", true, "two Chinese characters"},
    {"\xD6\xD0\xCE\xC4", false, "GBK: D6 followed by D0"},
    {"\x80", false, "continuation byte first"},
    {"ab\xBF", false, "continuation byte where a character begins"},
    {"\xC3\x41", false, "two-byte lead without continuation"},
    {"abc\xC3", true, "two-byte lead as the last byte"},
    {"abc\xE4", true, "three-byte lead as the last byte"},
    {"abc\xE4\x41", true, "three-byte lead, one byte left, whatever it is"},
    {"abc\xE4\xB8\x41", false, "three-byte lead, third byte not a continuation"},
    {"abc\xE4\x41\xB8", false, "three-byte lead, second byte not a continuation"},
    {"\xC0\xAF\xED\xA0\x80", true, "overlong forms and encoded surrogates pass"},
    {"\xF0\x9F\x98\x80", true, "four-byte character"},
    {"a\xF0\x9F\x98\x80z\xF4\x8F\xBF\xBF", true, "four-byte characters among ASCII"},
    {"\xF0\x41\x98\x80", false, "four-byte lead, second byte not a continuation"},
    {"\xF0\x9F\x41\x80", false, "four-byte lead, third byte not a continuation"},
    {"\xF0\x9F\x98\x41", false, "four-byte lead, fourth byte not a continuation"},
    {"a\xF0", true, "four-byte lead as the last byte"},
    {"a\xF0\x9F\x98", true, "four-byte lead, two bytes left"},
    {"\xF5\x80\x80\x80", false, "F5 never begins a character"},
    {"\xFF\xFE"
     "a\0"s,
     false, "UTF-16 byte-order mark"},
    {"\xEF\xBB\xBF", true, "a byte-order mark alone scans as UTF-8"},
};

TEST(IsUtf8, Table) {
  for (const ScanCase& c : kScan) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(scan(c.in), c.utf8);
  }
}

// The ASCII step takes eight bytes at a time; a bad byte at any offset, in any alignment,
// must still be seen, and a good ending after a run must still count.
TEST(IsUtf8, BadByteAtEveryOffsetOfAnAsciiRun) {
  for (std::size_t len = 1; len <= 40; ++len)
    for (std::size_t at = 0; at < len; ++at) {
      std::string s(len, 'a');
      s[at] = '\x80';
      EXPECT_FALSE(scan(s)) << len << " " << at;
      s[at] = '\xC3';  // a two-byte lead: fine as the last byte only
      EXPECT_EQ(scan(s), at + 1 == len) << len << " " << at;
    }
}

// The scan takes Chinese text 32 bytes at a time, and the conversion of a book without a
// mark starts before the scan has answered: any byte at any offset of a Chinese run,
// across the block edges, must give the scan's answer and the load's bytes as the slow
// versions do (a bad byte late in the run: every byte put back).
TEST(IsUtf8, AnyByteAtEveryOffsetOfAChineseRun) {
  std::string run;
  for (int i = 0; i < 40; ++i) run += i % 13 == 12 ? "\n" : "\xE4\xB8\xAD";
  const unsigned char kBytes[] = {0x00, 0x0A, 0x41, 0x80, 0xA0, 0xBF, 0xC2,
                                  0xC3, 0xDF, 0xE4, 0xF0, 0xF4, 0xF5, 0xFF};
  for (std::size_t at = 0; at < run.size(); ++at)
    for (const unsigned char b : kBytes) {
      std::string s = run;
      s[at] = static_cast<char>(b);
      ASSERT_EQ(scan(s), slow::isutf8(s)) << at << " " << int{b};
      ASSERT_EQ(decode_source(s), slow::decode(s)) << at << " " << int{b};
      s.resize(at + 1);  // and the run cut off just after it
      ASSERT_EQ(scan(s), slow::isutf8(s)) << at << " " << int{b} << " cut";
    }
}

TEST(IsUtf8, LengthIsTheBufferBound) {
  const std::string s = "abc\x80";
  EXPECT_TRUE(isutf8(s.data(), 3));
  EXPECT_FALSE(isutf8(s.data(), 4));
  EXPECT_TRUE(isutf8(s.data(), 0));
  EXPECT_TRUE(isutf8(s.data(), -1));
}

TEST(FixNbsp, ReplacesEveryPairC2A0) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"no pair", "no pair"},
      {"a\xC2\xA0"
       "b",
       "a&nbsp;b"},
      {"\xC2\xA0\xC2\xA0", "&nbsp;&nbsp;"},
      {"\xC2\xC2\xA0", "\xC2&nbsp;"},
      {"\xC2", "\xC2"},
      {"x\xC2", "x\xC2"},
      {"\xC2\xB7", "\xC2\xB7"},
      {"\xA0\xC2", "\xA0\xC2"},
      {"\xC2\0\xA0"s, "\xC2\0\xA0"s},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(fixnbsp(in), out) << testing::PrintToString(in);
}

const std::string kBom = "\xEF\xBB\xBF";

struct DecodeCase {
  std::string in;
  std::string out;
  const char* what;
};

const DecodeCase kDecode[] = {
    {"", "", "empty file: UTF-8, converts to nothing"},
    {kBom, "", "only the byte-order mark"},
    {kBom + "\xE4\xB8\xAD\xE6\x96\x87"s, "\xD6\xD0\xCE\xC4", "UTF-8 with the mark"},
    {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", "the same without the mark"},
    {"\xD6\xD0\xCE\xC4", "\xD6\xD0\xCE\xC4", "GBK comes back byte for byte"},
    {"line one\r\nline two\nthree\r", "line one\r\nline two\nthree\r", "ASCII, breaks kept"},
    {"a\xC2\xA0z", "a&nbsp;z", "UTF-8 no-break space"},
    {kBom + "\xC2\xA0"s, "&nbsp;", "no-break space after the mark"},
    {"\xC2\xB7", "\xA1\xA4", "middle dot is left alone and converted"},
    {"\xD6\xD0\xC2\xA0", "\xD6\xD0\xC2\xA0", "GBK bytes C2 A0 stay"},
    {"a\xF0\x9F\x98\x80z", "a?z", "four-byte character: UTF-8, one question mark"},
    {"\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xD6\xD0?", "Chinese and an emoji"},
    {"\xD6\xD0\xF0\x9F\x98\x80", "\xD6\xD0\xF0\x9F\x98\x80", "GBK with the same bytes"},
    {"abc\xC3", "abc?", "last byte C0..DF: UTF-8, cut-off character is ?"},
    {"abc\xE4", "abc?", "last byte E0..EF"},
    {"abc\xE4\x41", "abc?A", "last two bytes E0..EF and anything"},
    {"abc\xE4\xB8", "abc??", "last two bytes a cut-off character"},
    {"\xFF\xFE"
     "A\0B\0"s,
     "\xFF\xFE"
     "A\0B\0"s,
     "UTF-16 taken byte for byte"},
    {"ab\0cd"s, "ab", "UTF-8 with a zero byte ends before it"},
    {kBom + "ab\0\xE4\xB8\xAD"s, "ab", "zero byte after the mark"},
    {"\xD6\xD0\0\xCE\xC4"s, "\xD6\xD0\0\xCE\xC4"s, "GBK keeps its zero bytes"},
    {"\xE0\xB8\x81", "?", "U+0E01, which GBK lacks"},
    {kBom + "a\xFF\xD6\xD0z"s, "a???z", "malformed UTF-8 after the mark: ? per byte"},
    {kBom + "\xC2\xC2\xA0"s, "?&nbsp;", "lone C2 before a no-break space"},
    {"\xEF\xBB", "??", "two bytes of a mark are no mark"},
    {kBom + kBom + "x"s, "?x", "a second mark is U+FEFF, which GBK lacks"},
};

TEST(DecodeSource, EachKindOfFile) {
  for (const DecodeCase& c : kDecode) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(decode_source(c.in), c.out);
  }
}

// Every kind of file, shaped like a book, with and without the mark.
TEST(DecodeSource, AgreesWithTheStepsOnBookShapedBuffers) {
  std::mt19937 rng(936);
  for (int i = 0; i < 4000; ++i) {
    std::string in = slow::book_like(rng);
    if (i % 4 == 0) in = kBom + in;
    ASSERT_EQ(decode_source(in), slow::decode(in)) << testing::PrintToString(in);
  }
}

TEST(DecodeSource, ReadableCases) {
  EXPECT_EQ(decode_source("第一章 开始"), G("第一章 开始"));
  EXPECT_EQ(decode_source(G("第一章 开始")), G("第一章 开始"));
  EXPECT_EQ(decode_source(kBom + "€·　"s), "\x80\xA1\xA4\xA1\xA1");
}

// A file system whose reads are counted, and can be made to fail or to serve bytes that
// are not on any disk.
class FakeFs : public FileSystem {
 public:
  bool exists = true;
  std::error_code fail;
  bool throw_on_read = false;
  std::string bytes;
  int reads = 0;

  bool file_exists(const std::filesystem::path&) override { return exists; }
  std::string read_file(const std::filesystem::path&, std::error_code& ec) override {
    ++reads;
    if (throw_on_read) throw std::bad_alloc();
    ec = fail;
    return ec ? std::string() : bytes;
  }
};

TEST(LoadSource, ReadsOnceThroughTheGivenFileSystem) {
  FakeFs fs;
  fs.bytes = "\xE4\xB8\xAD\xE6\x96\x87";
  const LoadResult r = loadsource("/nowhere/book.txt", fs);
  EXPECT_EQ(r.status, LoadStatus::ok);
  EXPECT_EQ(r.text, "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(fs.reads, 1);
}

TEST(LoadSource, FailuresAreToldApart) {
  struct FailCase {
    bool exists;
    std::errc error;
    bool throws;
    LoadStatus status;
    const char* what;
  };
  const FailCase cases[] = {
      {false, std::errc(), false, LoadStatus::missing, "nothing at the path"},
      {true, std::errc::io_error, false, LoadStatus::unreadable, "read error"},
      {true, std::errc::permission_denied, false, LoadStatus::unreadable, "access denied"},
      {true, std::errc::device_or_resource_busy, false, LoadStatus::unreadable, "held open"},
      {true, std::errc::no_such_file_or_directory, false, LoadStatus::missing,
       "removed between the test and the read"},
      {true, std::errc(), true, LoadStatus::unreadable, "memory exhausted while reading"},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFs fs;
    fs.exists = c.exists;
    fs.bytes = "text that must not come back";
    if (c.error != std::errc()) fs.fail = std::make_error_code(c.error);
    fs.throw_on_read = c.throws;
    const LoadResult r = loadsource("/book.txt", fs);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.text, "");
    EXPECT_EQ(fs.reads, c.exists ? 1 : 0);
  }
}

TEST(LoadSource, RealFiles) {
  test::TempDir dir;
  const auto empty = dir / "empty.txt";
  const auto gbk = dir / "gbk.txt";
  const auto utf8 = dir / "utf8.txt";
  const auto folder = dir / "folder.txt";
  test::write_bytes(empty, "");
  test::write_bytes(gbk, "\xD6\xD0\xCE\xC4\r\n\xC2\xA0");
  test::write_bytes(utf8, kBom + "\xE4\xB8\xAD\xC2\xA0\r\n"s);
  std::filesystem::create_directory(folder);

  LoadResult r = loadsource(empty, native_fs());
  EXPECT_EQ(r.status, LoadStatus::ok);
  EXPECT_EQ(r.text, "");

  r = loadsource(gbk, native_fs());
  EXPECT_EQ(r.status, LoadStatus::ok);
  EXPECT_EQ(r.text, "\xD6\xD0\xCE\xC4\r\n\xC2\xA0");

  // The no-break space, which code page 936 lacks, keeps its GB18030 form.
  r = loadsource(utf8, native_fs());
  EXPECT_EQ(r.status, LoadStatus::ok);
  EXPECT_EQ(r.text, "\xD6\xD0\x81\x30\x84\x32\r\n");
  EXPECT_EQ(r.encoding, SourceEncoding::utf8);

  EXPECT_EQ(loadsource(dir / "missing.txt", native_fs()).status, LoadStatus::missing);
  EXPECT_EQ(loadsource(folder, native_fs()).status, LoadStatus::missing);
  EXPECT_EQ(loadsource(folder, native_fs()).text, "");

  // A file system that claims the folder is a file: the read itself refuses it.
  struct FolderFs : FileSystem {
    bool file_exists(const std::filesystem::path&) override { return true; }
  } folder_fs;
  EXPECT_EQ(loadsource(folder, folder_fs).status, LoadStatus::missing);
}

TEST(FileIsUtf8, AnswersOneOrZero) {
  test::TempDir dir;
  test::write_bytes(dir / "u.txt", "\xE4\xB8\xAD\xF0\x9F\x98\x80");
  test::write_bytes(dir / "g.txt", "\xD6\xD0\xCE\xC4");
  test::write_bytes(dir / "e.txt", "");
  EXPECT_EQ(fileisutf8(dir / "u.txt", native_fs()), "1");
  EXPECT_EQ(fileisutf8(dir / "g.txt", native_fs()), "0");
  EXPECT_EQ(fileisutf8(dir / "e.txt", native_fs()), "1");
  EXPECT_EQ(fileisutf8(dir / "missing.txt", native_fs()), "0");
}

}  // namespace
}  // namespace filefg
