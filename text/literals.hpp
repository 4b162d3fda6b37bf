// The program's own texts as code page 936 bytes. Every text inside the engine is a GBK
// byte string, so its literals are written here once, byte for byte, with their reading.
#pragma once

#include <string_view>

namespace filefg::lit {

using namespace std::string_view_literals;

// The sv literal keeps every byte and the exact length, so each text is a constexpr view with no
// terminator counted; this suffix is 8 bytes, four double-byte characters.
inline constexpr std::string_view kOutputSuffix = "\xB7\xD6\xB8\xEE\xCA\xFD\xBE\xDD"sv;  // 分割数据
inline constexpr std::string_view kMsgSourceMissing =
    "\xD4\xB4\xCE\xC4\xBC\xFE\xB2\xBB\xB4\xE6\xD4\xDA\xA3\xAC\xC7\xEB\xCF\xC8\xD1\xA1\xD4\xF1\xD4\xB4\xCE\xC4\xBC\xFE!"sv;  // 源文件不存在，请先选择源文件!
// The literal is split before the "1" because a hex escape takes every hex digit after it, and
// "\xBE1" would be read as one out-of-range escape instead of a pair followed by an ASCII digit.
inline constexpr std::string_view kMsgMark1Empty =
    "\xCC\xD8\xD5\xF7\xB1\xEA\xD6\xBE"
    "1\xB2\xBB\xC4\xDC\xCE\xAA\xBF\xD5!"sv;  // 特征标志1不能为空!
inline constexpr std::string_view kMsgSourceUnreadable =
    "\xCE\xDE\xB7\xA8\xB6\xC1\xC8\xA1\xD4\xB4\xCE\xC4\xBC\xFE\xA3\xBA"sv;  // 无法读取源文件：
inline constexpr std::string_view kMsgSourceNotRegular =
    "\xD4\xB4\xCE\xC4\xBC\xFE\xB2\xBB\xCA\xC7\xC6\xD5\xCD\xA8\xCE\xC4\xBC\xFE\xA3\xBA"sv;  // 源文件不是普通文件：
inline constexpr std::string_view kMsgSourceChanged =
    "\xD4\xB4\xCE\xC4\xBC\xFE\xD4\xDA\xB4\xA6\xC0\xED\xD6\xD0\xB1\xBB\xD0\xDE\xB8\xC4"sv;  // 源文件在处理中被修改
inline constexpr std::string_view kMsgSourceInsideOutput =
    "\xD4\xB4\xCE\xC4\xBC\xFE\xCE\xBB\xD3\xDA\xCA\xE4\xB3\xF6\xCE\xC4\xBC\xFE\xBC\xD0\xD6\xD0\xA3\xBA"sv;  // 源文件位于输出文件夹中：
inline constexpr std::string_view kMsgOldTreeLeft =
    "\xD4\xAD\xC0\xB4\xB5\xC4\xCA\xE4\xB3\xF6\xCE\xDE\xB7\xA8\xC9\xBE\xB3\xFD\xA3\xAC\xC8\xD4\xD4\xDA\xA3\xBA"sv;  // 原来的输出无法删除，仍在：
inline constexpr std::string_view kMsgCannotWrite =
    "\xCE\xDE\xB7\xA8\xD0\xB4\xC8\xEB\xCE\xC4\xBC\xFE\xA3\xBA"sv;  // 无法写入文件：
// Its bytes are only ASCII blanks and brackets around one double-byte character, so a plain byte
// search for " (" or ")" can meet only the ASCII ones here.
inline constexpr std::string_view kOldCopy = " (\xBE\xC9)"sv;      //  (旧)
// Unlike kOldCopy it stops after the blank, leaving the closing bracket to follow whatever is
// written after it.
inline constexpr std::string_view kOldCopyN = " (\xBE\xC9 "sv;     //  (旧 , then a number and ")"
inline constexpr std::string_view kUntitled = "\xCE\xDE\xCC\xE2"sv;  // 无题
inline constexpr std::string_view kProgressStartMark =
    "\xD5\xFD\xD4\xDA\xB4\xA6\xC0\xED\xC6\xF0\xCA\xBC\xB1\xEA\xD6\xBE..."sv;  // 正在处理起始标志...
inline constexpr std::string_view kProgressBody =
    "\xD5\xFD\xD4\xDA\xB4\xA6\xC0\xED\xD5\xFD\xCE\xC4..."sv;          // 正在处理正文...
inline constexpr std::string_view kCaption = "\xCC\xE1\xCA\xBE"sv;    // 提示
// trim leaves this pair in place: both its bytes are above 20, and trim removes only bytes 00..20.
inline constexpr std::string_view kFullWidthSpace = "\xA1\xA1"sv;     // 　
// questions_as_blanks does not turn this pair into a blank: it looks only for the byte "?", and
// neither byte of this pair is that byte.
inline constexpr std::string_view kFullWidthQuestion = "\xA3\xBF"sv;  // ？
inline constexpr std::string_view kIdeographicStop = "\xA1\xA3"sv;    // 。
inline constexpr std::string_view kDi = "\xB5\xDA"sv;                 // 第
inline constexpr std::string_view kZhang = "\xD5\xC2"sv;              // 章
inline constexpr std::string_view kJie = "\xBD\xDA"sv;                // 节
inline constexpr std::string_view kMulu = "\xC4\xBF\xC2\xBC"sv;       // 目录
// The "%" byte is below 30, so it is never part of a longer character and a character-aware search
// meets it only as itself, between the two double-byte characters around it.
inline constexpr std::string_view kKeywordPart = "\xB5\xDA%\xB2\xBF\xB7\xD6"sv;  // 第%部分
inline constexpr std::string_view kKeywordSection = "\xB5\xDA%\xBD\xDA"sv;       // 第%节
inline constexpr std::string_view kKeywordContents = "\xC4\xBF%\xC2\xBC"sv;      // 目%录
inline constexpr std::string_view kKeywordArabic =
    "\xB0\xA2\xC0\xAD\xB2\xAE\xCA\xFD\xD7\xD6"sv;  // 阿拉伯数字
inline constexpr std::string_view kKeywordChinese =
    "\xBA\xBA\xD7\xD6\xCA\xFD\xD7\xD6"sv;  // 汉字数字
// Ten double-byte characters, 20 bytes, starting at one and with no zero.
inline constexpr std::string_view kNumeralSet =
    "\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5\xCA\xAE"sv;  // 一二三四五六七八九十
// In digit order from zero, so the character for digit d is bytes 2d and 2d+1: 3 is bytes 6 and 7.
inline constexpr std::string_view kDigits =
    "\xC1\xE3\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF\xB0\xCB\xBE\xC5"sv;  // 零一二三四五六七八九
inline constexpr std::string_view kShi = "\xCA\xAE"sv;                                     // 十
inline constexpr std::string_view kBai = "\xB0\xD9"sv;                                     // 百
inline constexpr std::string_view kQian = "\xC7\xA7"sv;                                    // 千
inline constexpr std::string_view kWan = "\xCD\xF2"sv;                                     // 万

}  // namespace filefg::lit
