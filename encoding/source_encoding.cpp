// The encodings a book may come in, by name, and their byte-order marks.
#include "encoding/source_encoding.hpp"

#include <string>

namespace filefg {

// Each named encoding has a case, so the empty name after the switch is reached only by a value
// cast from an integer outside the enumeration.
std::string_view encoding_name(SourceEncoding e) noexcept {
  switch (e) {
    case SourceEncoding::automatic:
      return "auto";
    case SourceEncoding::gbk:
      return "GBK";
    case SourceEncoding::gb18030:
      return "GB18030";
    case SourceEncoding::big5:
      return "Big5";
    case SourceEncoding::utf8:
      return "UTF-8";
    case SourceEncoding::utf16le:
      return "UTF-16LE";
    case SourceEncoding::utf16be:
      return "UTF-16BE";
  }
  return "";
}

std::optional<SourceEncoding> parse_source_encoding(std::string_view name) noexcept {
  std::string lower;
  // Only A to Z are lowered, by adding 32; other bytes stay as they are, so "UTF-8" matches
  // "utf-8" but no non-ASCII spelling is folded.
  for (char c : name) lower.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c));
  struct Name {
    std::string_view text;
    SourceEncoding e;
  };
  // The table is scanned in order and the first exact match wins; "cp936" and "utf8" are second
  // names for gbk and utf8.
  static constexpr Name kNames[] = {
      {"auto", SourceEncoding::automatic},   {"gbk", SourceEncoding::gbk},
      {"cp936", SourceEncoding::gbk},        {"gb18030", SourceEncoding::gb18030},
      {"big5", SourceEncoding::big5},        {"utf-8", SourceEncoding::utf8},
      {"utf8", SourceEncoding::utf8},        {"utf-16le", SourceEncoding::utf16le},
      {"utf-16be", SourceEncoding::utf16be},
  };
  for (const Name& n : kNames)
    if (lower == n.text) return n.e;
  return std::nullopt;
}

std::size_t bom_length(SourceEncoding e, std::string_view head) noexcept {
  // A head shorter than the mark gives a shorter substring that never equals it, so the result is
  // 0; for example, a lone "\xFF" for utf16le gives 0.
  auto starts = [&](std::string_view bom) { return head.substr(0, bom.size()) == bom; };
  switch (e) {
    case SourceEncoding::utf8:
      return starts("\xEF\xBB\xBF") ? 3 : 0;
    case SourceEncoding::utf16le:
      return starts("\xFF\xFE") ? 2 : 0;
    case SourceEncoding::utf16be:
      return starts("\xFE\xFF") ? 2 : 0;
    case SourceEncoding::gb18030:
      // GB18030 is a form of Unicode too: U+FEFF first is its mark.
      return starts("\x84\x31\x95\x33") ? 4 : 0;
    // automatic, gbk and big5 have no mark and always give 0.
    default:
      return 0;
  }
}

}  // namespace filefg
