// The book read in blocks and never held whole. A first pass over the blocks finds what
// the run must know before it starts (the encoding, the line count, the line that ends
// the preamble) and notes a checksum of every block; a second pass decodes the blocks into
// the engine's text and hands the lines on one by one. A block that no longer matches its
// checksum, a file that got shorter or longer, or one whose size or modification time
// moved, ends the second pass as changed before any line of the changed block is handed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "encoding/detector.hpp"
#include "platform/fs.hpp"

namespace filefg {

// Bytes read at a time: enough that the calls cost little, and few enough that the block
// stays in the processor's cache while the system copies it in and the lines are found in
// it. Reading a book in 64 KiB blocks took less than half the time of 1 or 2 MiB blocks on
// the development machine (20 ms against 54 ms per 100 MiB from the page cache).
inline constexpr std::size_t kBookBlock = 64u << 10;

// How far the first pass reads. whole: the book to its end. head: its first megabyte or so,
// enough to tell the encoding of most books, and the preamble's end of those whose "////"
// comes early; the second pass then learns the rest on its way, and asks for the book to be
// read again (StreamStatus::restart) where the head misled the survey. Most books are read
// once that way.
enum class SurveyReach { whole, head };

// Bytes a survey of the head reads at least: the sample the encoding detector decides on.
inline constexpr std::size_t kSurveyHead = 1u << 20;

// What the first pass found.
struct BookSurvey {
  FileStamp stamp;                                // the file when the first pass began
  std::uint64_t bytes = 0;                        // bytes read
  SourceEncoding encoding = SourceEncoding::gbk;  // GBK: taken byte for byte
  std::size_t bom = 0;                            // bytes of a byte-order mark to skip
  std::size_t line_count = 0;                     // lines, as split_lines counts them
  std::size_t zero_bytes = 0;  // zero bytes of the text (of the decoded text for UTF-16)
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  std::size_t preamble_end = npos;  // index of the first line holding "////", or npos
  // The longest line that runs over the end of a block, in bytes of the book (0 when none
  // does): the second pass makes room for it once. A line inside one block is shorter than a
  // block.
  std::uint64_t long_line = 0;
  std::vector<std::uint64_t> checks;  // one checksum per block
  // True when the first pass read every block. Otherwise it read the first checks.size()
  // blocks: line_count, zero_bytes and long_line are those of that head, bytes is the size
  // of the file, and preamble_end is known only when it lies in the head.
  bool whole = true;
  // The encoding cannot change with more bytes: it was given, a byte-order mark told it, or
  // the detector had decided. When not, `detector` holds the detector as the head left it.
  bool settled = true;
  std::shared_ptr<const EncodingDetector> detector;
};

enum class StreamStatus {
  ok,
  unreadable,  // a read failed; ec holds the reason
  changed,     // the file is not what the first pass read
  // The head the first pass read misled it (a "////" or an encoding it did not see): what
  // the second pass handed on must be dropped, and the book surveyed whole.
  restart,
};

// The first pass.
// The encoding is detected (encoding/detector.hpp) unless `requested` names one. A survey of
// the head reads on while the line in progress is long, so that the second pass knows how
// much room a long line takes; a book of one long line is read whole.
StreamStatus survey_book(InFile& in, BookSurvey& survey, std::error_code& ec,
                         SourceEncoding requested = SourceEncoding::automatic,
                         SurveyReach reach = SurveyReach::whole);

// What the second pass met on the way.
struct StreamReport {
  std::size_t bad_bytes = 0;
  std::size_t first_bad_line = 0;  // the line (from 1) of the first malformed byte; 0: none
  std::size_t zero_bytes = 0;      // of the whole text, whatever the survey read
  std::size_t line_count = 0;      // lines handed on
};

// Receives the lines of the second pass.
class LineReceiver {
 public:
  virtual ~LineReceiver() = default;
  // One line of the book, in the engine's text, as it stands (every "?" and zero byte
  // kept); head is its first byte once trimmed, "?" taken for a blank (0 for a line of
  // blanks); crlf tells that the two bytes behind the
  // view are CR LF. The view lives until block_ends() has returned. False ends the pass.
  virtual bool line(std::string_view text, unsigned char head, bool crlf) = 0;
  // After a survey of the head: the number of lines the book is now thought to have, told
  // before the lines of each block; exact before the last block's. Enough for a progress.
  virtual void expect_lines(std::size_t /*count*/) {}
  // The views handed on so far are about to go: called after the lines of each block, and
  // before a pass that stops early returns. last: the book's last line was handed on, and
  // its view lives until this returns.
  virtual void block_ends(bool /*last*/) {}
  // Whether the receiver tells the preamble from the body: if not, a "////" beyond the
  // surveyed head changes nothing for it and needs no restart.
  virtual bool needs_preamble() const { return true; }
};

// The second pass: every line of the book, in order. Returns ok
// when the receiver stopped the pass, too.
StreamStatus stream_book(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                         std::error_code& ec, StreamReport* report = nullptr);

// The lines of the bytes [begin, end) of the book alone, as stream_book hands them on: both
// at the start of a line (end may be survey.bytes, the end of the book), for a survey that
// is settled (its encoding cannot change) and a receiver that needs no preamble, in any
// encoding but UTF-16. A part that begins the book is checked against the survey's
// checksums, every part against the file's stamp when it ends; the report counts the part's
// own lines, malformed and zero bytes (first_bad_line from the part's first line). Two
// parts of one book may be read at once, from two threads, with one InFile.
StreamStatus stream_part(InFile& in, const BookSurvey& survey, LineReceiver& receiver,
                         std::uint64_t begin, std::uint64_t end, std::error_code& ec,
                         StreamReport* report = nullptr);

}  // namespace filefg
