// Code page 936 tables: known byte pairs both ways, the private-use pairs as Windows reads
// them on every platform, characters the code page lacks, lead bytes without a trail byte,
// characters beyond the BMP, and round trips of the whole table.
#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "platform/codepage.hpp"

#include <gtest/gtest.h>

#include <string>

namespace filefg {
namespace {

struct Known {
  char32_t cp;
  const char* bytes;
  const char* what;
};

// Windows' answers, which differ from GB2312 and GB18030 on the first two.
const Known kKnown[] = {
    {0x20AC, "\x80", "euro sign on the single byte 80"},
    {0x00B7, "\xA1\xA4", "middle dot"},
    {0x4E2D, "\xD6\xD0", "zhong"},
    {0x6587, "\xCE\xC4", "wen"},
    {0x3000, "\xA1\xA1", "full-width blank"},
    {0x2014, "\xA1\xAA", "em dash"},
    {0x2015, "\xA8\x44", "horizontal bar (GBK extension)"},
    {0x4E02, "\x81\x40", "first pair of the GBK extension"},
    {0x9FA5, "\xFD\x9B", "last unified ideograph of GBK"},
    {0xFA29, "\xFE\x4F", "compatibility ideograph"},
    {0x3007, "\xA9\x96", "ideographic zero"},
    {0x9F44, "\xF7\xFE", "last character of GB2312"},
    {0x9F8D, "\xFD\x88", "traditional form in the GBK extension"},
    {U'A', "A", "ASCII"},
    {U'~', "~", "ASCII tilde"},
};

TEST(Cp936, KnownCharactersBothWays) {
  for (const Known& k : kKnown) {
    SCOPED_TRACE(k.what);
    const std::string bytes = k.bytes;
    std::uint16_t expect =
        bytes.size() == 1 ? static_cast<unsigned char>(bytes[0])
                          : static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[0]) << 8 |
                                                       static_cast<unsigned char>(bytes[1]));
    EXPECT_EQ(cp936_encode(k.cp), expect);
    const std::u16string wide(1, static_cast<char16_t>(k.cp));
    EXPECT_EQ(wide_to_cp936(wide), bytes);
    EXPECT_EQ(shown_utf16(bytes), wide);
    if (bytes.size() == 2)
      EXPECT_EQ(cp936_decode_pair(bytes[0], bytes[1]), static_cast<char16_t>(k.cp));
    else
      EXPECT_EQ(cp936_decode_byte(bytes[0]), static_cast<char16_t>(k.cp));
  }
}

// Pairs that Windows reads as private-use characters, which glibc's CP936 leaves unmapped:
// the first and last of the user-defined rows, and cells GBK leaves empty, among them those
// that newer GB18030 editions give to real characters (FE 6D: U+9FB8 there).
const Known kPrivate[] = {
    {0xE000, "\xAA\xA1", "first user-defined pair"},
    {0xE233, "\xAF\xFE", "last pair of the rows AA..AF"},
    {0xE234, "\xF8\xA1", "first pair of the rows F8..FE"},
    {0xE4C5, "\xFE\xFE", "last pair of the code page"},
    {0xE4C6, "\xA1\x40", "first pair of the rows A1..A7 below A1"},
    {0xE765, "\xA7\xA0", "last pair of the rows A1..A7 below A1"},
    {0xE76C, "\xA2\xE3", "an empty cell of the symbols"},
    {0xE78D, "\xA6\xD9", "a vertical form in GB18030 (U+FE10)"},
    {0xE7C7, "\xA8\xBC", "a Latin letter in GB18030 (U+1E3F)"},
    {0xE7E7, "\xA9\x89", "an ideographic description character in GB18030"},
    {0xE810, "\xD7\xFA", "after the last character of row D7"},
    {0xE815, "\xFE\x50", "a radical in GB18030 (U+2E81)"},
    {0xE832, "\xFE\x6D", "an ideograph in GB18030 2005 and later (U+9FB8)"},
    {0xE864, "\xFE\xA0", "last of the cells FE 50..A0"},
};

TEST(Cp936, PrivateUsePairsAsWindowsReadsThem) {
  for (const Known& k : kPrivate) {
    SCOPED_TRACE(k.what);
    const std::string bytes = k.bytes;
    EXPECT_EQ(cp936_decode_pair(bytes[0], bytes[1]), static_cast<char16_t>(k.cp));
    EXPECT_EQ(cp936_encode(k.cp),
              static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]));
    // The engine's text keeps the pair for the character, and the file written in GBK too.
    std::string engine;
    engine_append(engine, k.cp);
    EXPECT_EQ(engine, bytes);
    EXPECT_EQ(shown_utf16(bytes), std::u16string(1, static_cast<char16_t>(k.cp)));
  }
}

// The table agrees with the platform's converter on every pair the converter reads; the
// pairs only the table reads are private-use ones (all of them where the converter is
// glibc's, none where it is Windows' own).
TEST(Cp936, AgreesWithThePlatformsConverter) {
  PlatformDecoder platform(LegacyCodePage::gbk);
  if (!platform.ok()) GTEST_SKIP() << "no code page 936 converter here";
  char32_t row[PlatformDecoder::kRowTrails];
  int added = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    platform.decode_row(static_cast<unsigned char>(lead), row);
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const char32_t theirs = row[trail - 0x40];
      const char16_t ours = cp936_decode_pair(lead, trail);
      if (theirs != 0 && theirs < 0x10000) {
        ASSERT_EQ(ours, theirs) << std::hex << lead << trail;
      } else if (ours != 0) {
        ASSERT_TRUE(ours >= 0xE000 && ours <= 0xF8FF) << std::hex << lead << trail;
        ++added;
      }
    }
  }
  EXPECT_TRUE(added == 0 || added == 2149) << added;  // Windows' 2149 private-use pairs
}

TEST(Cp936, Utf8OfAnsiText) {
  EXPECT_EQ(shown_utf8("\xD6\xD0\xCE\xC4"), "中文");
  EXPECT_EQ(shown_utf8("a\x80\xA1\xA4 \xA1\xA1z"), "a€· 　z");
  EXPECT_EQ(shown_utf8(std::string("x\0y", 3)), std::string("x\0y", 3));
  EXPECT_EQ(shown_utf8(""), "");
}

TEST(Cp936, AsciiIsItself) {
  for (unsigned b = 1; b < 0x80; ++b) {
    EXPECT_EQ(cp936_decode_byte(static_cast<unsigned char>(b)), b);
    EXPECT_EQ(cp936_encode(b), b);
  }
}

// The encoder uses the exact table: characters the code page lacks become "?", even those
// with a look-alike that a best-fit encoder would pick.
TEST(Cp936, CharactersTheCodePageLacks) {
  const char16_t lacking[] = {
      0x30FB,  // katakana middle dot, looks like A1 A4
      0x0E01,  // Thai
      0xFFFD,  // replacement character
      0x00A0,  // no-break space
      0x0080,  // the C1 control, not the euro sign
      0xFF5F,  // fullwidth left white parenthesis
  };
  for (char16_t u : lacking) {
    SCOPED_TRACE(static_cast<unsigned>(u));
    EXPECT_EQ(cp936_encode(u), 0);
    EXPECT_EQ(wide_to_cp936(std::u16string(1, u)), "?");
  }
  EXPECT_EQ(wide_to_cp936(u"a\u0E01\u0E02b"), "a??b");
}

TEST(Cp936, UnmappedBytesDecodeToQuestionMark) {
  struct Case {
    std::string in;
    std::u16string out;
    const char* what;
  };
  // The pairs of the user-defined areas read as Windows reads them, private-use characters,
  // on every system (glibc's converter gives them none).
  const std::u16string a2e3 = u"\uE76C";
  const std::u16string fefe = u"\uE4C5";
  const Case cases[] = {
      {"\xA2\xE3", a2e3, "pair GB18030 has for the euro sign, one character"},
      {"\xFE\xFE", fefe, "the last pair of the table, in the user-defined area"},
      {"\xD6\x7F", u"?", "7F counts as a trail byte; the pair maps to nothing"},
      {"\x81\x30", u"?0", "lead byte before a non-trail byte is a character by itself"},
      {"a\xD6", u"a?", "lead byte at the end"},
      {"\xFF", u"?", "byte FF"},
      {"\xD6\xD0\xD6", u"中?", "whole pair, then a lone lead"},
      {"\xD6\xD6\xD0", u"种?", "the lead byte D6 D6 pairs first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(shown_utf16(c.in), c.out);
  }
  EXPECT_EQ(cp936_decode_pair(0xA2, 0xE3), a2e3[0]);
  EXPECT_EQ(cp936_decode_pair(0xD6, 0x30), 0);  // not a trail byte at all
  EXPECT_EQ(cp936_decode_byte(0xD6), 0);
}

TEST(Cp936, BeyondTheBmpIsOneQuestionMark) {
  EXPECT_EQ(wide_to_cp936(u"\U0001F600"), "?");  // emoji: one character, one "?"
  EXPECT_EQ(wide_to_cp936(u"a\U0001F600\U00020000b"), "a??b");
  EXPECT_EQ(cp936_encode(0x1F600), 0);
  // Lone surrogates, each one character.
  EXPECT_EQ(wide_to_cp936(std::u16string{0xD83D, u'a'}), "?a");
  EXPECT_EQ(wide_to_cp936(std::u16string{0xDE00, u'a'}), "?a");
  EXPECT_EQ(wide_to_cp936(std::u16string{0xD83D, 0xD83D, 0xDE00}), "??");
  EXPECT_EQ(wide_to_cp936(std::u16string{0xD83D}), "?");
}

// Every pair that maps comes back from its code point to the same two bytes, and every
// code point the encoder knows decodes back to itself (nothing one-way, no look-alikes).
TEST(Cp936, WholeTableRoundTrips) {
  int mapped = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead)
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      const char16_t u = cp936_decode_pair(lead, trail);
      if (u == 0) continue;
      ++mapped;
      ASSERT_EQ(cp936_encode(u), lead << 8 | trail) << std::hex << lead << trail;
      const std::string bytes{static_cast<char>(lead), static_cast<char>(trail)};
      ASSERT_EQ(wide_to_cp936(shown_utf16(bytes)), bytes);
    }
  EXPECT_GE(mapped, 21791);  // every GBK character is there
  for (char32_t u = 1; u < 0x10000; ++u) {
    const std::uint16_t g = cp936_encode(u);
    if (g == 0) continue;
    const char16_t back = g < 0x100 ? cp936_decode_byte(g) : cp936_decode_pair(g >> 8, g & 0xFF);
    ASSERT_EQ(back, u) << std::hex << static_cast<unsigned>(u);
  }
}

}  // namespace
}  // namespace filefg
