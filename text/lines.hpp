// The line list: a book cut into lines as views into one buffer.
#pragma once

#include <string_view>
#include <vector>

namespace filefg {

// Breaks text at CR LF, at a lone CR and at a lone LF. A break at the very end adds no
// empty line; zero bytes are kept in their lines. The views point into `text`. When heads
// is given, it receives for each line the first byte of the line trimmed, "?" taken for a
// blank (0 for a line of blanks), taken while the line is still in the cache, so that a
// caller can sort lines by their first byte later without reading the text again.
std::vector<std::string_view> split_lines(std::string_view text,
                                          std::vector<unsigned char>* heads = nullptr);

// split_lines over the bytes [begin, end) of a larger buffer, the lines and heads replacing
// what the vectors held (their room is kept from call to call).
void split_range(const char* begin, const char* end, std::vector<std::string_view>& lines,
                 std::vector<unsigned char>& heads);

}  // namespace filefg
