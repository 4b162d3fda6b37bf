// UTF-8: the quick test the detector runs over whole blocks (with the four-byte characters
// it accepts), and the conversion into the engine's text, against slow one-character
// versions on known inputs, on every character and on random book-shaped buffers.
#include "encoding/utf8.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "encoding/engine_text.hpp"
#include "slow_utf8.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;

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

// The test takes Chinese text 32 bytes at a time, and the conversion five characters at a
// time: any byte at any offset of a Chinese run, across the block edges, must give the
// answer and the text the slow versions give.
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
      ASSERT_EQ(utf8_to_engine(s), slow::utf8_to_engine(s)) << at << " " << int{b};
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

struct Case {
  std::string in;
  std::string out;  // engine text, as UTF-8 where it is code page 936 text
  const char* what;
};

// Engine text of UTF-8 literals that code page 936 has, byte for byte.
const Case kToEngine[] = {
    {"", "", "empty"},
    {"plain ASCII, more than eight bytes", "plain ASCII, more than eight bytes", "ASCII"},
    {"\xE4\xB8\xAD\xE6\x96\x87", "\xD6\xD0\xCE\xC4", "two Chinese characters"},
    {"\xE2\x82\xAC", "\x80", "euro sign to the single byte 80"},
    {"\xC2\xB7", "\xA1\xA4", "middle dot"},
    {"\xE3\x80\x80", "\xA1\xA1", "full-width blank"},
    {"\xC2\xA0", "\x81\x30\x84\x32", "no-break space: its GB18030 form"},
    {"a\xE0\xB8\x81z", "a\x81\x32\xCE\x39z", "Thai U+0E01: its GB18030 form"},
    {"\xF0\x9F\x98\x80", "\x94\x39\xFC\x36", "emoji beyond the BMP"},
    {"ab\0cd"s, "ab\0cd"s, "zero bytes are kept"},
    {"\x80", "\x84\x31\xA4\x37", "stray continuation byte: U+FFFD"},
    {"\xC0\xAF", "\x84\x31\xA4\x37\x84\x31\xA4\x37", "overlong form: each byte malformed"},
    {"x\xE4\xB8", "x\x84\x31\xA4\x37\x84\x31\xA4\x37", "cut off by the end"},
    {"\xE4\xE4\xB8\xAD", "\x84\x31\xA4\x37\xD6\xD0", "a lead byte before a whole character"},
};

TEST(Utf8ToEngine, KnownInputs) {
  for (const Case& c : kToEngine) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8_to_engine(c.in), c.out);
    EXPECT_EQ(utf8_to_engine(c.in), slow::utf8_to_engine(c.in));
  }
}

// Every character in one long valid buffer, each converted alone and all together.
TEST(Utf8ToEngine, EveryCharacterAgreesWithTheOneCharacterRoad) {
  std::string all;
  for (char32_t cp = 1; cp < 0x110000; cp += cp < 0x10000 ? 1 : 97) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    append_utf8(all, cp);
  }
  EXPECT_EQ(utf8_to_engine(all), slow::utf8_to_engine(all));
}

// Book-shaped buffers reach the block steps (five Chinese characters, 16 ASCII bytes) and
// meet other characters and spoilt bytes at any point of them; converted in parts of any
// size, a character cut by a part's end waits for the next part.
TEST(Utf8ToEngine, AgreesWithTheOneCharacterRoadOnBookShapedBuffers) {
  std::mt19937 rng(20);
  for (int i = 0; i < 3000; ++i) {
    const std::string in = slow::book_like(rng);
    const std::string want = slow::utf8_to_engine(in);
    ASSERT_EQ(utf8_to_engine(in), want) << testing::PrintToString(in);
    std::string parts;
    DecodeCounts counts;
    std::size_t at = 0;
    std::uniform_int_distribution<std::size_t> cut(1, 40);
    std::string carry;
    while (at < in.size()) {
      const std::size_t n = std::min(cut(rng), in.size() - at);
      carry.append(in, at, n);
      at += n;
      const std::size_t taken =
          utf8_to_engine_append(carry.data(), carry.size(), at == in.size(), parts, counts);
      carry.erase(0, taken);
    }
    ASSERT_TRUE(carry.empty());
    ASSERT_EQ(parts, want) << testing::PrintToString(in);
  }
}

}  // namespace
}  // namespace filefg
