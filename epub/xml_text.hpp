// Engine text as the character data of an XML document in UTF-8. Every character is kept
// and escaped where XML needs it ("&", "<", ">"). The few characters XML 1.0 cannot hold
// are shown, not dropped: a zero byte and the C0 controls other than the tab (U+0000 ..
// U+001F) become their pictures U+2400 .. U+241F ("␀", "␁", ...), and the noncharacters
// U+FFFE and U+FFFF become U+FFFD. A line of the book never holds CR or LF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace filefg {

// Appends the UTF-8 form of already converted text, escaped as above.
void append_xml_escaped(std::string_view utf8, std::string& out);

// Converts engine text and appends it escaped. scratch is a buffer the caller keeps, so
// that no call allocates once it has grown. The text should end on a character boundary
// (see xml_chunk_end).
void append_xml_text(std::string_view engine, std::string& out, std::string& scratch);

// Where a part of engine text that begins at `from` and holds at most `most` bytes may
// end without cutting a character: a boundary after from (at least one character is
// taken), at most from + most unless the character at from is longer, or text.size().
std::size_t xml_chunk_end(std::string_view text, std::size_t from, std::size_t most) noexcept;

}  // namespace filefg
