// The line list: a book cut into lines as views into one buffer.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace filefg {

// Breaks text at CR LF, at a lone CR and at a lone LF. A break at the very end adds no
// empty line; zero bytes are kept in their lines. The views point into `text`.
std::vector<std::string_view> split_lines(std::string_view text);

// split_lines over a text that is changed on the way: every `from` byte becomes `to` (never
// a line break; a `from` of NUL changes nothing). One pass over the bytes instead of two.
// When heads is given, it receives for each line the first byte of the line trimmed, "?"
// taken for a blank (0 for a line of blanks), taken while the line is still in the cache,
// so that a caller can sort lines by their first byte later without reading the text again.
std::vector<std::string_view> split_lines_replacing(std::string& text, char from, char to,
                                                    std::vector<unsigned char>* heads = nullptr);

// split_lines_replacing over the bytes [begin, end) of a larger buffer, the lines and
// heads replacing what the vectors held (their room is kept from call to call).
void split_range_replacing(char* begin, char* end, char from, char to,
                           std::vector<std::string_view>& lines,
                           std::vector<unsigned char>& heads);

// Appends every line followed by CR LF (the last one too).
void append_joined(std::string& out, std::span<const std::string_view> lines);
std::string join_lines(std::span<const std::string_view> lines);

}  // namespace filefg
