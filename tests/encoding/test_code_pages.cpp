// The code pages a book comes in besides GBK and Unicode, as the program reads them: Big5
// with its ETEN and Hong Kong extensions (plain Big5 exactly as before), and Windows-1252;
// the detector telling them from GBK on small fixtures and, when they are at hand, on the
// real books beside the project.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/decoder.hpp"
#include "encoding/detector.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/tables.hpp"
#include "encoding/utf8.hpp"
#include "gbk.hpp"
#include "platform/codepage.hpp"
#include "whole_book.hpp"

namespace filefg {
namespace {

using namespace std::string_literals;
using test::G;

std::string repeated(std::string_view s, int n) {
  std::string out;
  for (int k = 0; k < n; ++k) out += s;
  return out;
}

std::string as_utf8(std::string_view engine) {
  std::string out;
  engine_to_utf8(engine, out);
  return out;
}

// ---- Big5 ----------------------------------------------------------------------------------

// Pairs of every row of the extensions, and of plain Big5 beside them, with the characters
// iconv's BIG5-HKSCS (HKSCS-2008) and code page 950 give them.
TEST(Big5, EveryExtensionRowReadsAsItsCharacters) {
  const struct {
    const char* bytes;
    const char* utf8;
  } cases[] = {
      // Plain Big5, as code page 950 reads it (HKSCS reads the last four otherwise).
      {"\xA4\xA4", "中"},
      {"\xA1\x40", "\u3000"},
      {"\xA1\x45", "\u2027"},
      {"\xA1\xC2", "\u00AF"},
      {"\xA2\x41", "\u2215"},
      // ETEN: the seven characters and the box drawing of F9D6..F9FE.
      {"\xF9\xD6", "碁"},
      {"\xF9\xD7", "銹"},
      {"\xF9\xD8", "裏"},
      {"\xF9\xDC", "嫺"},
      {"\xF9\xDD", "╔"},
      {"\xF9\xF9", "═"},
      {"\xF9\xFE", "▓"},  // code page 950's, not HKSCS's ￭
      // ETEN in the rows code page 950 leaves to the user: symbols, kana, Cyrillic.
      {"\xC6\xA1", "①"},
      {"\xC6\xB5", "ⅰ"},
      {"\xC6\xBF", "丶"},
      {"\xC6\xE7", "ぁ"},
      {"\xC7\x7A", "ん"},
      {"\xC7\x7B", "ァ"},
      {"\xC7\xF2", "ヶ"},
      {"\xC7\xF3", "А"},
      {"\xC8\x75", "я"},
      {"\xC8\xA4", "𧘇"},
      {"\xC8\xD3", "℡"},
      {"\xC8\xD4", "゛"},
      // HKSCS, a pair of each row 87..A0 and FA..FE; characters beyond the BMP among them.
      {"\x87\x40", "䏰"},
      {"\x87\x62", "𣸆"},
      {"\x88\x48", "𠃍"},
      {"\x88\x68", "á"},
      {"\x89\xB1", "胶"},
      {"\x8A\x72", "𢵄"},
      {"\x8B\xCA", "彑"},
      {"\x8B\xFA", "𠂇"},
      {"\x8C\x69", "𢁾"},
      {"\x8D\xB4", "㭂"},
      {"\x8E\xA5", "𦻖"},
      {"\x8F\xB4", "螱"},
      {"\x90\x67", "𨘋"},
      {"\x91\xAF", "麪"},
      {"\x92\x65", "𨬓"},
      {"\x93\xB2", "搻"},
      {"\x94\x74", "𤴆"},
      {"\x95\xB8", "彍"},
      {"\x96\x74", "𩣱"},
      {"\x97\xBB", "鉟"},
      {"\x98\x60", "𧜶"},
      {"\x99\xB0", "苊"},
      {"\x9A\xCE", "𠱥"},
      {"\x9B\xB8", "㮾"},
      {"\x9C\x73", "𦨴"},
      {"\x9D\xCA", "吚"},
      {"\x9E\x79", "𡲢"},
      {"\x9F\xAE", "酙"},
      {"\xA0\xA1", "嵗"},
      {"\xA0\xFE", "𦉫"},
      {"\xFA\x40", "𠕇"},
      {"\xFA\xB7", "勅"},
      {"\xFB\x78", "𤉸"},
      {"\xFC\xAE", "担"},
      {"\xFD\x79", "𣶼"},
      {"\xFE\xC0", "癯"},
      {"\xFE\xFE", "秔"},
      // Two characters: a letter and its combining mark.
      {"\x88\x62", "\u00CA\u0304"},
      {"\x88\x64", "\u00CA\u030C"},
      {"\x88\xA3", "\u00EA\u0304"},
      {"\x88\xA5", "\u00EA\u030C"},
      // Pairs of the user's rows that no extension gives a character: the private-use
      // characters Windows reads them as.
      {"\x81\x40", "\uEEB8"},
      {"\x86\xFE", "\uF265"},
      {"\xC8\xA5", "\uF7EF"},
  };
  std::string all_bytes, all_utf8;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    const DecodedBook b = decode_book(std::string(c.bytes) + "\n", SourceEncoding::big5);
    EXPECT_EQ(b.text, utf8_to_engine(std::string(c.utf8) + "\n"));
    EXPECT_EQ(b.bad_bytes, 0u);
    EXPECT_EQ(as_utf8(b.text), std::string(c.utf8) + "\n");
    all_bytes += std::string(c.bytes) + "a";
    all_utf8 += std::string(c.utf8) + "a";
  }
  // All together, each behind an ASCII letter, as the fast runs meet them.
  const DecodedBook b = decode_book(all_bytes, SourceEncoding::big5);
  EXPECT_EQ(as_utf8(b.text), all_utf8);
  EXPECT_EQ(b.bad_bytes, 0u);
}

// A plain Big5 book reads as before the extension: every pair that the platform's code
// page 950 reads as a character of its own (not a private-use one) keeps that character.
TEST(Big5, PlainBig5ReadsAsCodePage950) {
  PlatformDecoder cp950(LegacyCodePage::big5);
  if (!cp950.ok()) GTEST_SKIP() << "no code page 950 here";
  std::size_t kept = 0;
  char32_t row[PlatformDecoder::kRowTrails];
  for (unsigned l = 0x81; l <= 0xFE; ++l) {
    cp950.decode_row(static_cast<unsigned char>(l), row);
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      const char32_t u = row[t - 0x40];
      if (u == 0 || is_private_use(u)) continue;
      ASSERT_EQ(big5_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t)), u)
          << std::hex << l << " " << t;
      ++kept;
    }
  }
  EXPECT_GT(kept, 13000u);  // plain Big5 and its ETEN pairs
}

// The Hong Kong extension the program carries is what the system's converter reads, where
// there is one, for every pair code page 950 gives no character of its own.
TEST(Big5, CarriedExtensionAgreesWithTheSystem) {
  PlatformDecoder hkscs(LegacyCodePage::big5_hkscs), cp950(LegacyCodePage::big5);
  if (!hkscs.ok() || !cp950.ok()) GTEST_SKIP() << "no BIG5-HKSCS converter here";
  std::size_t extended = 0;
  char32_t hk[PlatformDecoder::kRowTrails], own[PlatformDecoder::kRowTrails];
  for (unsigned l = 0x81; l <= 0xFE; ++l) {
    hkscs.decode_row(static_cast<unsigned char>(l), hk);
    cp950.decode_row(static_cast<unsigned char>(l), own);
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      const char32_t h = hk[t - 0x40], c = own[t - 0x40];
      if (h == 0 || (c != 0 && !is_private_use(c))) continue;
      ASSERT_EQ(big5_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t)), h)
          << std::hex << l << " " << t;
      ++extended;
    }
  }
  EXPECT_GT(extended, 4900u);
}

// ---- Windows-1252 --------------------------------------------------------------------------

TEST(Windows1252, EveryByteReadsAsWindowsReadsIt) {
  const struct {
    unsigned char byte;
    char16_t cp;
  } cases[] = {
      {0x00, 0x0000}, {0x41, 0x0041}, {0x7F, 0x007F}, {0x80, 0x20AC}, {0x81, 0x0081},
      {0x85, 0x2026}, {0x8A, 0x0160}, {0x8D, 0x008D}, {0x8F, 0x008F}, {0x90, 0x0090},
      {0x92, 0x2019}, {0x93, 0x201C}, {0x96, 0x2013}, {0x9D, 0x009D}, {0x9F, 0x0178},
      {0xA0, 0x00A0}, {0xA3, 0x00A3}, {0xE9, 0x00E9}, {0xEF, 0x00EF}, {0xFF, 0x00FF},
  };
  for (const auto& c : cases) EXPECT_EQ(windows1252_decode(c.byte), c.cp) << int(c.byte);
  // Every byte from A0 up is ISO-8859-1's, and so is every byte below 80.
  for (unsigned b = 0; b < 0x100; ++b) {
    if (b < 0x80 || b >= 0xA0) {
      EXPECT_EQ(windows1252_decode(static_cast<unsigned char>(b)), b);
    }
  }

  // The platform's converter agrees; iconv reads the five undefined bytes as nothing.
  PlatformDecoder cp1252(LegacyCodePage::windows1252);
  if (!cp1252.ok()) GTEST_SKIP() << "no code page 1252 here";
  for (unsigned b = 0x80; b < 0x100; ++b) {
    const char byte = static_cast<char>(b);
    const char32_t u = cp1252.decode(&byte, 1);
    const bool undefined = b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D;
    if (u == 0 && undefined) continue;
    EXPECT_EQ(u, windows1252_decode(static_cast<unsigned char>(b))) << std::hex << b;
  }
}

// A Latin book keeps every character in the engine's text (GBK's form where code page 936
// has it, GB18030's otherwise), and gives it back as UTF-8; no byte is malformed.
TEST(Windows1252, ALatinBookKeepsEveryCharacter) {
  const std::string bytes =
      "Adela\xEF"
      "da Ivanovna \x93"
      "caf\xE9\x94 \x96 na\xEFve \x80"
      "5 \xA3 \xFF \x81\x8D\x8F\x90\x9D\0\r\n"s;
  const std::string utf8 =
      "Adelaïda Ivanovna “café” – naïve €5 £ ÿ \u0081\u008D\u008F\u0090\u009D\0\r\n"s;
  const DecodedBook b = decode_book(bytes, SourceEncoding::windows1252);
  EXPECT_EQ(b.text, utf8_to_engine(utf8));
  EXPECT_EQ(as_utf8(b.text), utf8);
  EXPECT_EQ(b.bad_bytes, 0u);
  EXPECT_EQ(b.zero_bytes, 1u);
  // é is GBK's pair, € code page 936's single byte, ï a four-byte form.
  EXPECT_NE(b.text.find("caf\xA8\xA6"), std::string::npos);
  EXPECT_NE(b.text.find(" \x80"
                        "5"),
            std::string::npos);
  EXPECT_NE(b.text.find("Adela\x81\x30\x8A\x37"
                        "da"),
            std::string::npos);
}

// ---- Telling them apart --------------------------------------------------------------------

// A UTF-8 text in Windows-1252 (characters the code page lacks become "?").
std::string cp1252(std::string_view utf8) {
  static const std::vector<char> bytes = [] {
    std::vector<char> v(0x10000, '?');
    for (unsigned b = 0; b < 0x100; ++b)
      v[windows1252_decode(static_cast<unsigned char>(b))] = static_cast<char>(b);
    return v;
  }();
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = p + utf8.size();
  while (p < e) {
    char32_t cp;
    p += decode_utf8(p, e, cp);
    out += cp < 0x10000 ? bytes[cp] : '?';
  }
  return out;
}

// Cantonese in Big5 with the Hong Kong extension, as iconv's BIG5-HKSCS writes it: a
// quarter of its pairs lie in the extension's rows (哋 喺 嘢 嗰 嚟 咗 啲 嘅 𠝹 嚿).
const std::string kCantonese =
    "第一回 佢哋喺度食緊嘢\n我哋冇嘢做，你講乜嘢呀？佢話唔知嗰個人嚟咗未。"
    "啲細路哥噉樣嘈吵，佢哋嘅阿媽唔理。呢度係香港，𠝹開嚿嘢，畀佢哋食。\n";
const std::string kCantoneseHkscs =
    "\xB2\xC4\xA4\x40\xA6\x5E\x20\xCA\x5C\x92\x5D\x9D\xF6\xAB\xD7\xAD\xB9\xBA"
    "\xF2\x9D\xCF\x0A\xA7\xDA\x92\x5D\xC9\x4E\x9D\xCF\xB0\xB5\xA1\x41\xA7\x41"
    "\xC1\xBF\xC9\x41\x9D\xCF\xA7\x72\xA1\x48\xCA\x5C\xB8\xDC\xAD\xF8\xAA\xBE"
    "\x9D\xF5\xAD\xD3\xA4\x48\x91\xC1\x9D\xF7\xA5\xBC\xA1\x43\x9D\xF8\xB2\xD3"
    "\xB8\xF4\xAD\xF4\xE4\xFC\xBC\xCB\xB9\xCB\xA7\x6E\xA1\x41\xCA\x5C\x92\x5D"
    "\x9D\xEF\xAA\xFC\xB6\xFD\xAD\xF8\xB2\x7A\xA1\x43\xA9\x4F\xAB\xD7\xAB\x59"
    "\xAD\xBB\xB4\xE4\xA1\x41\x9B\xD0\xB6\x7D\x9D\xBD\x9D\xCF\xA1\x41\xCD\x71"
    "\xCA\x5C\x92\x5D\xAD\xB9\xA1\x43\x0A";

// Plain Big5, as iconv writes it: 第一回 話說天下大勢… (the text of test_encoding's Big5 case).
const std::string kPlainBig5 =
    "\xB2\xC4\xA4\x40\xA6\x5E\x20\xAE\x62\xAE\xE7\xB6\xE9\xBB\xA8\xB3\xC7\xA4"
    "\x54\xB5\xB2\xB8\x71\x0A\xB8\xDC\xBB\xA1\xA4\xD1\xA4\x55\xA4\x6A\xB6\xD5"
    "\xA1\x41\xA4\xC0\xA4\x5B\xA5\xB2\xA6\x58\xA1\x41\xA6\x58\xA4\x5B\xA5\xB2"
    "\xA4\xC0\xA1\x43\x0A\xB3\x6F\xAC\x4F\xB2\xC4\xA4\x47\xA6\x5E\xAA\xBA\xA5"
    "\xBF\xA4\xE5\xA1\x41\xA5\x4C\xAD\xCC\xBB\xA1\xA4\x46\xAB\xDC\xA6\x68\xB8"
    "\xDC\xA1\x43\xA7\xDA\xAD\xCC\xA4\x5D\xA4\xA3\xAA\xBE\xB9\x44\xA1\x43\x0A";

const std::string kFrench =
    "Le père Anselme était assis près de la fenêtre ; à côté de lui, sa fille lisait à voix "
    "haute. « Déjà ? » demanda-t-il. Elle répondit qu’elle préférait le thé au café, et "
    "qu’un garçon de la rue aperçut là-bas un bœuf égaré.\r\n";
const std::string kGerman =
    "Über den Häusern lag Schnee, und die Straße war ganz still. Müde Männer gingen nach "
    "Hause, während die Kinder fröhlich über die Brücke liefen.\r\n";
const std::string kEnglish =
    "“I don’t know,” said Adelaïda Ivanovna — and the naïve young man left the café at "
    "once… Fyodor’s “señor” was gone.\r\n";

struct DetectCase {
  const char* what;
  std::string bytes;
  SourceEncoding want;
};

std::vector<DetectCase> detect_cases() {
  const std::string gbk_chapter =
      G("第一回 宴桃园豪杰三结义\n话说天下大势，分久必合，合久必分。这是第二回的正文，"
        "他们说了很多话。我们也不知道。\n");
  // Traditional characters in GBK: most of them in the rows 81..A0, which the Hong Kong
  // extension of Big5 reads too.
  const std::string gbk_traditional =
      G("第一回 話說這個們時會對過來，為國後裏麼當還樣開從無與長兩問頭見雲兒聽將卻。\n"
        "這個人說：「我們從來沒有見過這樣的東西。」\n");
  return {
      // Latin books.
      {"French in Latin-1", repeated(cp1252(kFrench), 20), SourceEncoding::windows1252},
      {"German in Latin-1", repeated(cp1252(kGerman), 20), SourceEncoding::windows1252},
      {"English with curly quotes and dashes, Windows-1252", repeated(cp1252(kEnglish), 20),
       SourceEncoding::windows1252},
      {"one paragraph of French", cp1252(kFrench), SourceEncoding::windows1252},
      // Too few accented letters to tell: the old answer.
      {"seven accented letters",
       "caf\xE9 na\xEFve r\xE9sum\xE9 \xE9t\xE9 d\xE9ja and nothing more\r\n", SourceEncoding::gbk},
      // GBK, never Windows-1252 nor Big5.
      {"GBK, three characters", G("第一章"), SourceEncoding::gbk},
      {"GBK, two characters", G("你好"), SourceEncoding::gbk},
      {"GBK, two rare characters", G("麒麟"), SourceEncoding::gbk},
      {"GBK, two characters of the rows 81..A0", G("這個"), SourceEncoding::gbk},
      {"GBK, a line of words", G("中文 text 中文\r\n"), SourceEncoding::gbk},
      {"a GBK book with one Latin word", repeated(gbk_chapter, 6) + "Hello" + gbk_chapter,
       SourceEncoding::gbk},
      {"a GBK book with one accented word", repeated(gbk_chapter, 6) + G("café ") + gbk_chapter,
       SourceEncoding::gbk},
      {"English with a few Chinese words in GBK",
       repeated("The word " + G("中国") + " (Zh" + G("ō") + "nggu" + G("ó") +
                    ") means the middle country; " + G("北京") + " is its capital.\r\n",
                4),
       SourceEncoding::gbk},
      {"English with a rare Chinese word in GBK",
       repeated("The qilin (" + G("麒麟") + ") is a beast of legend.\r\n", 4), SourceEncoding::gbk},
      {"German with a few Chinese words, GB18030's forms for the letters GBK lacks",
       repeated(G(kGerman) + G("德国") + "\r\n", 4), SourceEncoding::gb18030},
      {"GBK, traditional characters", gbk_traditional, SourceEncoding::gbk},
      {"GBK, traditional characters, a longer text", repeated(gbk_traditional, 40),
       SourceEncoding::gbk},
      // Big5, plain and with the Hong Kong extension.
      {"Big5", kPlainBig5, SourceEncoding::big5},
      {"Big5, a longer text", repeated(kPlainBig5, 12), SourceEncoding::big5},
      {"Big5 with the Hong Kong extension", kCantoneseHkscs, SourceEncoding::big5},
      {"Big5 with the Hong Kong extension, a longer text", repeated(kCantoneseHkscs, 30),
       SourceEncoding::big5},
  };
}

TEST(DetectCodePages, Table) {
  for (const DetectCase& c : detect_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(encoding_name(detect_encoding(c.bytes).encoding), encoding_name(c.want));
  }
}

// Told Big5, the Cantonese book reads as its characters, every one.
TEST(DetectCodePages, TheHongKongBookReadsWhole) {
  const DecodedBook b = decode_book(repeated(kCantoneseHkscs, 30));
  EXPECT_EQ(b.encoding, SourceEncoding::big5);
  EXPECT_EQ(as_utf8(b.text), repeated(kCantonese, 30));
  EXPECT_EQ(b.bad_bytes, 0u);
}

// The real books beside the project, when FILEFG_CORPUS names their folder (the test
// setup does): each is told as before but the Latin-1 one, which was taken for GBK. The
// Chinese books among them, written in GBK (with GB18030's forms where GBK lacks a
// character), are GBK or GB18030; the English ones written in Windows-1252 are that.
std::string read_file(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(DetectCodePages, CorpusBooks) {
  const char* dir = std::getenv("FILEFG_CORPUS");
  if (!dir || !std::filesystem::is_directory(dir)) GTEST_SKIP() << "no corpus folder";
  const struct {
    const char* name;
    SourceEncoding want;
  } books[] = {
      {"gutenberg-karamazov-latin1.txt", SourceEncoding::windows1252},
      {"gutenberg-les-miserables.txt", SourceEncoding::utf8},
      {"gutenberg-war-and-peace.txt", SourceEncoding::utf8},
      {"hongloumeng-utf8.txt", SourceEncoding::utf8},
      {"law-xingsujieshi-utf8.md", SourceEncoding::utf8},
      {"luohuasheng-utf8.txt", SourceEncoding::utf8},
      {"luotuoxiangzi-gb18030.txt", SourceEncoding::gbk},  // its extra pairs are GBK's too
      {"qiushu-utf8.txt", SourceEncoding::utf8},
      {"sanguo-gbk.txt", SourceEncoding::gbk},
      {"tianshanfeixia-utf8.txt", SourceEncoding::utf8},
      {"xiyou-utf8.txt", SourceEncoding::utf8},
      {"yulihun-utf8.txt", SourceEncoding::utf8},
  };
  std::size_t found = 0;
  for (const auto& b : books) {
    const std::filesystem::path path = std::filesystem::path(dir) / b.name;
    if (!std::filesystem::is_regular_file(path)) continue;
    ++found;
    SCOPED_TRACE(b.name);
    const std::string bytes = read_file(path);
    const DecodedBook book = decode_book(bytes);
    EXPECT_EQ(encoding_name(book.encoding), encoding_name(b.want));
    EXPECT_EQ(book.bad_bytes, 0u);
    if (b.want != SourceEncoding::utf8) continue;
    const std::string_view text = std::string_view(book.text);
    const bool english = std::string_view(b.name).starts_with("gutenberg-");
    if (english) {
      EXPECT_EQ(detect_encoding(cp1252(as_utf8(text))).encoding, SourceEncoding::windows1252);
    } else {
      const SourceEncoding e = detect_encoding(book.text).encoding;
      EXPECT_TRUE(e == SourceEncoding::gbk || e == SourceEncoding::gb18030) << encoding_name(e);
    }
  }
  if (found == 0) GTEST_SKIP() << "none of the books in " << dir;
}

}  // namespace
}  // namespace filefg
