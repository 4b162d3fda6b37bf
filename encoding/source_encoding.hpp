// The encodings a book may come in: their names as the user sees and types them, and the
// byte-order marks they may begin with.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace filefg {

enum class SourceEncoding { automatic, gbk, gb18030, big5, utf8, utf16le, utf16be };

// The name the user sees and types: "GBK", "GB18030", "Big5", "UTF-8", "UTF-16LE",
// "UTF-16BE"; "auto" for automatic.
std::string_view encoding_name(SourceEncoding e) noexcept;

// The encoding a name stands for, ASCII case ignored ("auto", "gbk", "gb18030", "big5",
// "utf-8" or "utf8", "utf-16le", "utf-16be"); nothing for any other name.
std::optional<SourceEncoding> parse_source_encoding(std::string_view name) noexcept;

// The length of the byte-order mark the text of this encoding begins with, 0 when none.
std::size_t bom_length(SourceEncoding e, std::string_view head) noexcept;

}  // namespace filefg
