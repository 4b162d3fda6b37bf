// Engine text as the character data of an XML document in UTF-8. Every character is kept
// and escaped where XML needs it ("&", "<", ">"). The few characters XML 1.0 cannot hold
// are shown, not dropped: a zero byte and the C0 controls other than the tab (U+0000 ..
// U+001F) become their pictures U+2400 .. U+241F ("␀", "␁", ...), and the noncharacters
// U+FFFE and U+FFFF become U+FFFD. A line of the book never holds CR or LF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace filefg {

// Appends the UTF-8 form of already converted text, escaped as above.
void append_xml_escaped(std::string_view utf8, std::string& out);

// Converts engine text and appends it escaped. scratch is a buffer the caller keeps, so
// that no call allocates once it has grown (it is used only for text that needs escaping).
// The text should end on a character boundary (see xml_chunk_end).
void append_xml_text(std::string_view engine, std::string& out, std::string& scratch);

// The staged form of an XML document, as the EPUB builder hands it to the zip writer's
// threads: engine text, and between two kMarkupMark bytes markup that is already UTF-8
// (a line of the book never holds a CR). A staged part begins in the text.
inline constexpr char kMarkupMark = '\r';

// ASCII letters and bytes of longer characters of engine text: which script a text is
// mostly written in.
struct LetterCount {
  std::uint64_t latin = 0, other = 0;
};

// Appends the UTF-8 document a staged part stands for: its text converted and escaped as
// append_xml_text does, its markup as it is; gives the letters of its text.
LetterCount append_xml_staged(std::string_view staged, std::string& out, std::string& scratch);

// Where a part of engine text that begins at `from` and holds at most `most` bytes may
// end without cutting a character: a boundary after from (at least one character is
// taken), at most from + most unless the character at from is longer, or text.size().
std::size_t xml_chunk_end(std::string_view text, std::size_t from, std::size_t most) noexcept;

}  // namespace filefg
