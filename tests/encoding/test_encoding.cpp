// The engine's text and the encodings of a book: every character has one form and reads
// back as itself; the detector tells the encodings apart; the decoder gives the same text
// whatever the blocks it is fed, and counts malformed bytes and zero bytes.
#include "encoding/detector.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "encoding/cp936.hpp"
#include "encoding/decoder.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/tables.hpp"
#include "encoding/utf8.hpp"
#include "gbk.hpp"
#include "whole_book.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;
using test::G;

std::string enc(char32_t cp) {
  std::string s;
  engine_append(s, cp);
  return s;
}

TEST(EngineText, EveryCharacterHasOneFormThatReadsBack) {
  for (char32_t cp = 1; cp < 0x110000; cp += (cp < 0x10000 ? 1 : 97)) {
    if (cp >= 0xD800 && cp <= 0xDFFF) continue;
    const std::string b = enc(cp);
    ASSERT_TRUE(b.size() == 1 || b.size() == 2 || b.size() == 4) << std::hex << std::uint32_t(cp);
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    char32_t back;
    ASSERT_EQ(engine_decode(p, p + b.size(), back), b.size()) << std::hex << std::uint32_t(cp);
    ASSERT_EQ(std::uint32_t(back), std::uint32_t(cp)) << std::hex << std::uint32_t(cp);
    if (b.size() == 4) {
      ASSERT_TRUE(is_four_byte(p)) << std::hex << std::uint32_t(cp);
    }
  }
}

TEST(EngineText, CodePage936CharactersKeepTheirBytes) {
  for (char32_t cp = 0x80; cp < 0x10000; ++cp) {
    const std::uint16_t g = cp936_encode(cp);
    if (g == 0) continue;
    const std::string want =
        g < 0x100 ? std::string(1, char(g)) : std::string{char(g >> 8), char(g & 0xFF)};
    ASSERT_EQ(enc(cp), want) << std::hex << std::uint32_t(cp);
  }
}

TEST(EngineText, OtherCharactersTakeTheirGb18030Form) {
  struct Case {
    char32_t cp;
    std::string bytes;
  };
  const Case cases[] = {
      {0x00A0, "\x81\x30\x84\x32"},   // no-break space
      {0x00E9, "\x81\x30\x85\x30"},   // é (code page 936 has it as A8 A6: checked below)
      {0x1F600, "\x94\x39\xFC\x36"},  // 😀
      {0x20000, "\x95\x32\x82\x36"},  // CJK extension B
      {0xFFFD, "\x84\x31\xA4\x37"},
  };
  for (const Case& c : cases) {
    if (cp936_encode(c.cp) != 0) continue;
    EXPECT_EQ(enc(c.cp), c.bytes) << std::hex << std::uint32_t(c.cp);
  }
}

TEST(EngineText, AsUtf8) {
  const std::string utf8 = "A\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80\xF0\xA0\x80\x80\0z"s;
  const std::string engine = utf8_to_engine(utf8);
  EXPECT_EQ(engine, "A" + enc(0xE9) + G("中") + enc(0x1F600) + enc(0x20000) + "\0z"s);
  std::string back;
  engine_to_utf8(engine, back);
  EXPECT_EQ(back, utf8);
}

// Engine text goes to UTF-8 several Chinese characters at a time and a part at a time: a
// long text drawn at random from pieces (runs of pairs, pairs of two-byte and three-byte
// UTF-8, the euro sign's single byte, four-byte forms, bytes that are no character, ASCII
// runs) reads as its pieces' UTF-8 joined, wherever the runs and the parts end.
TEST(EngineText, AsUtf8PieceByPiece) {
  const struct {
    std::string text, utf8;
  } pieces[] = {
      {G("话说天下大势"), "话说天下大势"},
      {G("中"), "中"},
      {G("\xC3\xA9"), "\xC3\xA9"},    // é, two bytes in UTF-8
      {"\x80", "\xE2\x82\xAC"},       // the euro sign
      {enc(0x0E01), "\xE0\xB8\x81"},  // a four-byte form
      {enc(0x1F600), "\xF0\x9F\x98\x80"},
      {"\xFF", "\xEF\xBF\xBD"},
      {"\x81\n", "\xEF\xBF\xBD\n"},  // a lead byte without a trail byte
      {std::string(13, 'x'), std::string(13, 'x')},
      {"\r\n", "\r\n"},
      {"\0"s, "\0"s},
  };
  std::mt19937 rng(65001);
  std::string text, want;
  while (text.size() < 20000) {
    const auto& p = pieces[rng() % std::size(pieces)];
    text += p.text;
    want += p.utf8;
  }
  std::string got = "kept";
  engine_to_utf8(text, got);
  EXPECT_EQ(got, "kept" + want);
}

// The decoders' tables hold, for every code point and every two bytes, what engine_encode
// and big5_decode_pair say, with the length engine_form_length reads from them.
TEST(EngineText, FormTablesAgreeWithTheEncoder) {
  auto check = [](std::uint32_t form, std::string_view want) {
    unsigned char b[4];
    std::memcpy(b, &form, 4);
    const std::size_t n = engine_form_length(form);
    return n == want.size() && std::string_view(reinterpret_cast<char*>(b), n) == want &&
           std::all_of(b + n, b + 4, [](unsigned char x) { return x == 0; });
  };
  const std::uint32_t* bmp = engine_bmp_forms();
  for (char32_t cp = 0; cp < 0x10000; ++cp)
    ASSERT_TRUE(check(bmp[cp], cp == 0 ? "\0"s : enc(cp))) << std::hex << unsigned(cp);
  const std::uint32_t* big5 = big5_pair_forms();
  for (unsigned l = 0; l < 0x100; ++l)
    for (unsigned t = 0; t < 0x100; ++t) {
      const char16_t u =
          big5_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));
      const std::uint32_t form = big5[(l << 8) | t];
      if (u == 0)
        ASSERT_EQ(form, 0u) << std::hex << l << " " << t;
      else
        ASSERT_TRUE(check(form, enc(u))) << std::hex << l << " " << t;
    }
}

// A small book that holds what code page 936 lacks: Latin letters with accents, an emoji,
// a character of CJK extension B, a no-break space; and "?".
const std::string kBook =
    "第一回 宴桃園豪傑三結義\n話說天下大勢，分久必合？合久必分?\r\n"
    "VOLUME I Façade \xF0\x9F\x98\x80 Ève\n\xF0\xA0\x80\x80 and\xC2\xA0nbsp\n"
    "第二回 張翼德怒鞭督郵\n這是第二回的正文，他們說了很多話。\n";

// The same texts in GB18030 and Big5, as iconv gives them.
const std::string kBookGb18030 =
    "\xB5\xDA\xD2\xBB\xBB\xD8\x20\xD1\xE7\xCC\xD2\x88\x40\xBA\xC0\x82\xDC\xC8"
    "\xFD\xBD\x59\xC1\x78\x0A\xD4\x92\xD5\x66\xCC\xEC\xCF\xC2\xB4\xF3\x84\xDD"
    "\xA3\xAC\xB7\xD6\xBE\xC3\xB1\xD8\xBA\xCF\xA3\xBF\xBA\xCF\xBE\xC3\xB1\xD8"
    "\xB7\xD6\x3F\x0D\x0A\x56\x4F\x4C\x55\x4D\x45\x20\x49\x20\x46\x61\x81\x30"
    "\x8A\x34\x61\x64\x65\x20\x94\x39\xFC\x36\x20\x81\x30\x87\x36\x76\x65\x0A"
    "\x95\x32\x82\x36\x20\x61\x6E\x64\x81\x30\x84\x32\x6E\x62\x73\x70\x0A\xB5"
    "\xDA\xB6\xFE\xBB\xD8\x20\x8F\x88\xD2\xED\xB5\xC2\xC5\xAD\xB1\xDE\xB6\xBD"
    "\xE0\x5D\x0A\xDF\x40\xCA\xC7\xB5\xDA\xB6\xFE\xBB\xD8\xB5\xC4\xD5\xFD\xCE"
    "\xC4\xA3\xAC\xCB\xFB\x82\x83\xD5\x66\xC1\xCB\xBA\xDC\xB6\xE0\xD4\x92\xA1"
    "\xA3\x0A";
const std::string kTraditionalBig5 =
    "\xB2\xC4\xA4\x40\xA6\x5E\x20\xAE\x62\xAE\xE7\xB6\xE9\xBB\xA8\xB3\xC7\xA4"
    "\x54\xB5\xB2\xB8\x71\x0A\xB8\xDC\xBB\xA1\xA4\xD1\xA4\x55\xA4\x6A\xB6\xD5"
    "\xA1\x41\xA4\xC0\xA4\x5B\xA5\xB2\xA6\x58\xA1\x43\x0A";
const std::string kLongerBig5 =
    "\xB2\xC4\xA4\x40\xA6\x5E\x20\xAE\x62\xAE\xE7\xB6\xE9\xBB\xA8\xB3\xC7\xA4"
    "\x54\xB5\xB2\xB8\x71\x0A\xB8\xDC\xBB\xA1\xA4\xD1\xA4\x55\xA4\x6A\xB6\xD5"
    "\xA1\x41\xA4\xC0\xA4\x5B\xA5\xB2\xA6\x58\xA1\x41\xA6\x58\xA4\x5B\xA5\xB2"
    "\xA4\xC0\xA1\x43\x0A\xB3\x6F\xAC\x4F\xB2\xC4\xA4\x47\xA6\x5E\xAA\xBA\xA5"
    "\xBF\xA4\xE5\xA1\x41\xA5\x4C\xAD\xCC\xBB\xA1\xA4\x46\xAB\xDC\xA6\x68\xB8"
    "\xDC\xA1\x43\xA7\xDA\xAD\xCC\xA4\x5D\xA4\xA3\xAA\xBE\xB9\x44\xA1\x43\x0A";

// UTF-16 of a UTF-8 text.
std::string utf16(std::string_view utf8, bool le) {
  std::string out;
  auto put = [&](char32_t u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    out += le ? std::string{lo, hi} : std::string{hi, lo};
  };
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = p + utf8.size();
  while (p < e) {
    char32_t cp;
    p += decode_utf8(p, e, cp);
    if (cp >= 0x10000) {
      put(0xD800 + ((cp - 0x10000) >> 10));
      put(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      put(cp);
    }
  }
  return out;
}

struct DetectCase {
  const char* what;
  std::string bytes;
  SourceEncoding want;
  std::size_t bom;
};

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

std::vector<DetectCase> detect_cases() {
  const std::string gbk =
      G("第一回 宴桃园豪杰三结义\n话说天下大势，分久必合，合久必分。\n"
        "这是第二回的正文，他们说了很多话。我们也不知道。\n");
  const std::string with_bad =
      "第一回 話說天下大勢，分久必合，合久必分。這是第二回的正文，"
      "他們說了很多話。我們也不知道。第一回 話說天下大勢，分久必合，"
      "合久必分。這是第二回的正文，他們說了很多話。\xFF我們也不知道。";
  return {
      {"empty", "", SourceEncoding::utf8, 0},
      {"ASCII", "plain text\r\n", SourceEncoding::utf8, 0},
      {"UTF-8 mark", "\xEF\xBB\xBFx", SourceEncoding::utf8, 3},
      {"UTF-16 LE mark",
       "\xFF\xFE"
       "x\0"s,
       SourceEncoding::utf16le, 2},
      {"UTF-16 BE mark", "\xFE\xFF\0x"s, SourceEncoding::utf16be, 2},
      {"GB18030 mark (U+FEFF)", "\x84\x31\x95\x33x", SourceEncoding::gb18030, 4},
      {"UTF-8", kBook, SourceEncoding::utf8, 0},
      {"UTF-8 with one bad byte", with_bad, SourceEncoding::utf8, 0},
      {"GBK", gbk, SourceEncoding::gbk, 0},
      {"GB18030 with four-byte characters", kBookGb18030, SourceEncoding::gb18030, 0},
      {"Big5", kLongerBig5, SourceEncoding::big5, 0},
      {"UTF-16 LE without a mark", utf16("chapter one\nline\n", true), SourceEncoding::utf16le, 0},
      // Long enough that the GBK reading alone may decide, and the Big5 one must not be
      // taken for GBK by that.
      {"GBK, a longer text", repeated(gbk, 12), SourceEncoding::gbk, 0},
      {"Big5, a longer text", repeated(kLongerBig5, 12), SourceEncoding::big5, 0},
  };
}

// Only the UTF-16 answers of the detector come from the first bytes alone.
TEST(Detect, Utf16FromTheFirstBytes) {
  for (const DetectCase& c : detect_cases()) {
    SCOPED_TRACE(c.what);
    const Detection d = detect_utf16(c.bytes);
    const bool wide = c.want == SourceEncoding::utf16le || c.want == SourceEncoding::utf16be;
    EXPECT_EQ(d.encoding, wide ? c.want : SourceEncoding::automatic);
    EXPECT_EQ(d.bom, wide ? c.bom : 0u);
  }
}

TEST(Detect, Table) {
  for (const DetectCase& c : detect_cases()) {
    SCOPED_TRACE(c.what);
    const Detection d = detect_encoding(c.bytes);
    EXPECT_EQ(d.encoding, c.want) << encoding_name(d.encoding);
    EXPECT_EQ(d.bom, c.bom);
  }
}

TEST(Detect, ManyBadBytesAreNotUtf8) {
  // Latin-1 accents among ASCII: every one malformed in UTF-8.
  std::string s;
  for (int i = 0; i < 200; ++i) s += "caf\xE9 na\xEFve ";
  EXPECT_NE(detect_encoding(s).encoding, SourceEncoding::utf8);
}

// Every encoding of the same book reads as the same engine text.
TEST(Decoder, EveryEncodingGivesTheSameText) {
  const std::string want = utf8_to_engine(kBook);
  struct Case {
    SourceEncoding e;
    std::string bytes;
  };
  const Case cases[] = {
      {SourceEncoding::utf8, kBook},
      {SourceEncoding::utf8, "\xEF\xBB\xBF" + kBook},
      {SourceEncoding::gb18030, kBookGb18030},
      {SourceEncoding::gb18030, "\x84\x31\x95\x33" + kBookGb18030},
      {SourceEncoding::utf16le, "\xFF\xFE" + utf16(kBook, true)},
      {SourceEncoding::utf16be, "\xFE\xFF" + utf16(kBook, false)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(encoding_name(c.e)));
    const DecodedBook auto_book = decode_book(c.bytes);
    EXPECT_EQ(auto_book.encoding, c.e);
    EXPECT_EQ(auto_book.text, want);
    EXPECT_EQ(decode_book(c.bytes, c.e).text, want);
    EXPECT_EQ(auto_book.bad_bytes, 0u);
  }
}

TEST(Decoder, Big5ReadsAsItsCharacters) {
  const std::string text = "第一回 宴桃園豪傑三結義\n話說天下大勢，分久必合。\n";
  const DecodedBook b = decode_book(kTraditionalBig5, SourceEncoding::big5);
  EXPECT_EQ(b.text, utf8_to_engine(text));
  EXPECT_EQ(b.bad_bytes, 0u);
}

// Fed in blocks of any size, the decoder gives what it gives for the whole book.
TEST(Decoder, BlockBoundariesChangeNothing) {
  const struct {
    SourceEncoding e;
    std::string bytes;
  } cases[] = {
      {SourceEncoding::utf8, kBook + "bad\xE4\xB8 \xFF end\xE4"},
      {SourceEncoding::gb18030, kBookGb18030 + "\x81\x30"},
      {SourceEncoding::big5, kTraditionalBig5 + "\xA4"},
      {SourceEncoding::utf16le, utf16(kBook, true) + "\x3D\xD8"},
      {SourceEncoding::utf16be, utf16(kBook, false) + "\0"s},
      {SourceEncoding::gbk, G("第一卷") + "\0\x81"s},
  };
  std::mt19937 rng(54936);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(encoding_name(c.e)));
    SourceDecoder whole(c.e);
    std::string want;
    whole.feed(c.bytes, want);
    whole.finish(want);
    for (int round = 0; round < 200; ++round) {
      SourceDecoder d(c.e);
      std::string got;
      for (std::size_t at = 0; at < c.bytes.size();) {
        const std::size_t n = round < 8 ? round + 1 : 1 + rng() % 12;
        d.feed(std::string_view(c.bytes).substr(at, n), got);
        at += n;
      }
      d.finish(got);
      ASSERT_EQ(got, want) << round;
      ASSERT_EQ(d.bad_bytes(), whole.bad_bytes());
      ASSERT_EQ(d.first_bad_offset(), whole.first_bad_offset());
      ASSERT_EQ(d.zero_bytes(), whole.zero_bytes());
    }
  }
}

TEST(Decoder, CountsBadBytesAndZeroBytes) {
  struct Case {
    SourceEncoding e;
    std::string bytes;
    std::size_t bad, zeros;
    std::uint64_t first_bad;
  };
  const std::uint64_t none = static_cast<std::uint64_t>(-1);
  const Case cases[] = {
      {SourceEncoding::utf8,
       "ab\xFF"
       "c\xE4\xB8",
       3, 0, 2},
      {SourceEncoding::utf8, "\xE4\xB8\xAD\0\0x"s, 0, 2, none},
      {SourceEncoding::utf8, "\xE4\xB8\xAD\xEF\xBF\xBD", 0, 0, none},  // a real U+FFFD
      {SourceEncoding::utf16le, "a\0\0\xDCz\0"s, 1, 0, 1},
      {SourceEncoding::big5, "a\xFF", 1, 0, 1},
      {SourceEncoding::gb18030, "\xD6\xD0\xFF", 1, 0, 2},
      {SourceEncoding::gbk, "\xD6\xD0\0\xFF"s, 0, 1, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    const DecodedBook b = decode_book(c.bytes, c.e);
    EXPECT_EQ(b.bad_bytes, c.bad);
    EXPECT_EQ(b.zero_bytes, c.zeros);
    EXPECT_EQ(b.first_bad_offset, c.first_bad);
  }
}

// The Big5 and UTF-16 decoders take ASCII runs many bytes at a time and Chinese text
// several characters at a time. A book is made of pieces whose engine text is known on
// their own (each ends where the decoder starts afresh), drawn at random so that every
// kind of piece stands next to every other and across the edges of blocks and of the
// decoder's parts: it must read as its pieces joined, with their malformed and zero bytes.
struct Piece {
  std::string bytes;
  std::string text;  // engine text
  std::size_t bad = 0, zeros = 0;
};

std::vector<Piece> big5_pieces() {
  auto pair = [](unsigned lead, unsigned trail) {
    Piece p;
    p.bytes = {static_cast<char>(lead), static_cast<char>(trail)};
    p.text =
        enc(big5_decode_pair(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail)));
    return p;
  };
  std::vector<Piece> v = {
      {"a", "a"},
      {"\r\n", "\r\n"},
      {"////", "////"},
      {std::string(37, 'x'), std::string(37, 'x')},
      {"\0"s, "\0"s, 0, 1},
      {"\xFF", enc(kReplacementChar), 1},
      {"\x80", enc(kReplacementChar), 1},
      {"\xA4\n", enc(kReplacementChar) + "\n", 1},      // a lead byte without a trail byte
      {"\xA4\x7F", enc(kReplacementChar) + "\x7F", 1},  // 7F is no trail byte
      pair(0xA4, 0xA4),                                 // 中
      pair(0xA4, 0x40),                                 // 一, an ASCII-range trail byte
      pair(0xB8, 0x60),                                 // 節
      {kTraditionalBig5, utf8_to_engine("第一回 宴桃園豪傑三結義\n話說天下大勢，分久必合。\n")},
  };
  // A pair whose character takes a four-byte form, or one byte, in the engine's text, when
  // the platform's Big5 has one.
  bool four = false, one = false;
  for (unsigned l = 0x81; l <= 0xFE; ++l)
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      const char16_t u =
          big5_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));
      if (u == 0) continue;
      const std::size_t n = enc(u).size();
      if ((n == 4 && !four) || (n == 1 && !one)) v.push_back(pair(l, t));
      four = four || n == 4;
      one = one || n == 1;
    }
  return v;
}

// Pieces of UTF-16 text, from UTF-8 (units beyond what UTF-8 can say are given as units).
std::vector<Piece> utf16_pieces(bool le) {
  auto text = [&](std::string utf8) { return Piece{utf16(utf8, le), utf8_to_engine(utf8)}; };
  auto unit = [&](unsigned u) {
    const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    return le ? std::string{lo, hi} : std::string{hi, lo};
  };
  return {
      text("a"),
      text("\r\n"),
      text("////"),
      text(std::string(37, 'x')),
      text("話說天下大勢分久必合合久必分"),  // several characters at a time
      text("中"),
      text("\xC3\xA9"),          // é, a pair
      text("\xE2\x82\xAC"),      // the euro sign, the single byte 80
      text("\xE0\xB8\x81"),      // a Thai letter: a four-byte form
      text("\xF0\x9F\x98\x80"),  // a surrogate pair
      text("\xEF\xBF\xBD"),      // a real U+FFFD
      {unit(0), "\0"s, 0, 1},
      {unit(0xD83D) + unit('a'), enc(kReplacementChar) + "a", 1},  // a lone high surrogate
      {unit(0xDC00), enc(kReplacementChar), 1},                    // a lone low one
  };
}

TEST(Decoder, FastRunsMeetEveryOtherCharacter) {
  const struct {
    SourceEncoding e;
    std::vector<Piece> pieces;
  } cases[] = {
      {SourceEncoding::big5, big5_pieces()},
      {SourceEncoding::utf16le, utf16_pieces(true)},
      {SourceEncoding::utf16be, utf16_pieces(false)},
  };
  const std::uint64_t none = static_cast<std::uint64_t>(-1);
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(encoding_name(c.e)));
    std::mt19937 rng(950);
    std::string bytes, want;
    std::size_t bad = 0, zeros = 0;
    std::uint64_t first_bad = none;
    // About 70 KB: more than four of the decoder's parts.
    while (bytes.size() < 70000) {
      const Piece& p = c.pieces[rng() % c.pieces.size()];
      if (p.bad > 0 && first_bad == none)
        first_bad = want.size() + p.text.find(enc(kReplacementChar));
      bytes += p.bytes;
      want += p.text;
      bad += p.bad;
      zeros += p.zeros;
    }
    const std::size_t sizes[] = {0, 1, 2, 3, 5, 8, 15, 16, 17, 33, 4096, 16387, 65536};
    for (const std::size_t size : sizes) {
      SCOPED_TRACE(size);
      SourceDecoder d(c.e);
      std::string got;
      for (std::size_t at = 0; at < bytes.size();) {
        // 0: blocks of random sizes, from one byte to a few hundred.
        const std::size_t n = size > 0 ? size : 1 + rng() % 300;
        d.feed(std::string_view(bytes).substr(at, n), got);
        at += n;
      }
      d.finish(got);
      ASSERT_EQ(got, want);
      EXPECT_EQ(d.bad_bytes(), bad);
      EXPECT_EQ(d.zero_bytes(), zeros);
      EXPECT_EQ(d.first_bad_offset(), first_bad);
    }
  }
}

TEST(SourceEncodingNames, ParseAndShow) {
  EXPECT_EQ(parse_source_encoding("auto"), SourceEncoding::automatic);
  EXPECT_EQ(parse_source_encoding("GBK"), SourceEncoding::gbk);
  EXPECT_EQ(parse_source_encoding("gb18030"), SourceEncoding::gb18030);
  EXPECT_EQ(parse_source_encoding("Big5"), SourceEncoding::big5);
  EXPECT_EQ(parse_source_encoding("utf-8"), SourceEncoding::utf8);
  EXPECT_EQ(parse_source_encoding("UTF-16LE"), SourceEncoding::utf16le);
  EXPECT_EQ(parse_source_encoding("utf-16be"), SourceEncoding::utf16be);
  EXPECT_EQ(parse_source_encoding("latin1"), std::nullopt);
  EXPECT_EQ(encoding_name(SourceEncoding::big5), "Big5");
}

// The detector fed in blocks of any size answers as when fed the book at once: characters
// cut by a block's end, malformed bytes beside the cut and the count that decides between
// UTF-8 with a few bad bytes and another encoding are carried across.
TEST(EncodingDetector, BlocksOfAnySizeGiveTheAnswerOfTheWholeBook) {
  const std::string han = "\xE5\x85\xB3";        // 关: three bytes
  const std::string emoji = "\xF0\x9F\x98\x80";  // four bytes
  auto repeat = [](const std::string& s, int n) {
    std::string r;
    for (int k = 0; k < n; ++k) r += s;
    return r;
  };
  // n characters of more than one byte and b malformed bytes spread among them, each behind
  // its share of characters.
  auto mixed = [&](int n, int b) {
    std::string r;
    for (int k = 0; k < n; ++k) {
      r += (k % 7 == 3) ? emoji : han;
      if (b > 0 && k % (n / b) == n / b - 1 && k / (n / b) < b) r += "\xFF";
      if (k % 11 == 0) r += "ab\r\n";
    }
    return r;
  };
  const struct {
    const char* what;
    std::string book;
  } cases[] = {
      {"well-formed", mixed(6400, 0)},
      {"one bad byte in 64 characters, and no more", mixed(6400, 100)},
      {"one bad byte too many", mixed(6400, 101)},
      {"given up early", repeat("\xFF\xFE", 300) + mixed(6400, 0)},
      {"bad bytes right behind cut characters", repeat(han + "\x85", 800)},
      {"lone lead bytes", repeat(han + "\xE5" + han + "\xF0\x9F", 700)},
      {"GBK", repeat("\xB5\xDA\xD2\xBB\xBB\xD8 abc\r\n", 3000)},
  };
  for (const auto& c : cases) {
    EncodingDetector whole;
    whole.feed(c.book);
    const Detection want = whole.result();
    for (std::size_t block : {3, 5, 16, 17, 31, 64, 1000, 65536}) {
      SCOPED_TRACE(std::string(c.what) + ", blocks of " + std::to_string(block));
      EncodingDetector d;
      for (std::size_t at = 0; at < c.book.size(); at += block)
        d.feed(std::string_view(c.book).substr(at, block));
      EXPECT_EQ(d.result().encoding, want.encoding);
      EXPECT_EQ(d.result().bom, want.bom);
    }
  }
  // The cases reach both answers.
  EncodingDetector few, many;
  few.feed(mixed(6400, 100));
  many.feed(mixed(6400, 101));
  EXPECT_EQ(few.result().encoding, SourceEncoding::utf8);
  EXPECT_NE(many.result().encoding, SourceEncoding::utf8);
}

}  // namespace
}  // namespace filefg
