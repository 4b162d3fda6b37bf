// A heading plan as a text file: what `filefg --plan` prints and `filefg --headings` reads,
// and what the window's 保存方案 and 打开方案 write and read. A user edits it by hand:
// deletes rows, changes levels, adds rows for lines the plan missed.
//
// The file is UTF-8 (a byte-order mark, UTF-16 with its mark, or GBK as a Windows editor
// may save it are read too). Lines beginning with "#" are comments and blank lines are
// skipped; every other line is one row:
//
//     <line in the book, from 1> TAB <level: 1, 2, 3, or C> TAB <the line as it stood>
//
// Blanks may stand for the tabs. Only the line number and the level are read; the text
// tells, when it no longer matches its line, that the book was edited since the plan was
// made (a warning, not an error). Rows may come in any order; the same line twice at one
// level counts once.
#pragma once

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "encoding/source_encoding.hpp"
#include "plan/heading_plan.hpp"
#include "platform/fs.hpp"
#include "split/plan_rows.hpp"
#include "split/run.hpp"

namespace filefg {

struct PlanFileRow {
  std::size_t line = 0;       // in the book, from 0
  int level = 1;              // 1, 2, 3, or kContentsLevel
  std::string text;           // the line as the plan saw it (engine text); may be empty
  std::size_t file_line = 0;  // where the row stands in the plan file, from 1; 0: not read
};

// What the comment lines at the top of a written plan say.
struct PlanFileHeader {
  std::string book;      // the book's path, UTF-8
  std::string encoding;  // its encoding's name
  std::size_t book_lines = 0;
  // Further comment lines, UTF-8, without their "# ".
  std::vector<std::string> notes;
};

// The rows of a plan as the detector made them.
std::vector<PlanFileRow> plan_file_rows(const HeadingPlan& plan);

// The plan file of these rows, UTF-8 with LF line ends: the header as comments (with the
// count of each level), then one row per line. A text's tabs, line breaks and other
// control characters are written as blanks, so that every row stays one line.
std::string plan_file_text(const std::vector<PlanFileRow>& rows, const PlanFileHeader& header);

enum class PlanFileError {
  none,
  unreadable,  // the file cannot be read (error_text: the system's reason)
  empty,       // no byte, or only comments and blank lines: no row
  binary,      // a zero byte or other control bytes: not a text file
  bad_row,     // a line that is neither a comment nor "<number> <level>"
  bad_line,    // the line number is 0 or too large
  bad_level,   // the level is not 1, 2, 3 or C
  repeated,    // one book line given two different levels
  past_end,    // a row names a line the book does not have
};

struct PlanFile {
  PlanFileError error = PlanFileError::none;
  std::size_t error_line = 0;     // the plan file's line at fault, from 1
  std::string error_text;         // that line (engine text, cut short), or the system's reason
  std::size_t book_lines = 0;     // for past_end: the lines the book has
  std::vector<PlanFileRow> rows;  // in book order, one per line
};

// Reads a plan file's bytes. Nothing else is looked at: a row past the book's end is found
// by check_plan_file.
PlanFile parse_plan_file(std::string_view bytes);

// Reads the plan file at `path` (error unreadable when it cannot be read).
PlanFile read_plan_file(const std::filesystem::path& path, FileSystem& fs);

// What the user is told of a plan file that failed, engine text, naming the file's line;
// empty for none.
std::string plan_file_message(const PlanFile& file);

// The rows as the run takes them.
std::shared_ptr<const PlanRows> plan_rows(const std::vector<PlanFileRow>& rows);

// A plan file held against its book, which is read once as the run reads it.
struct PlanCheck {
  RunStatus status = RunStatus::done;  // a book that cannot be read, else done
  std::string message;                 // engine text; empty on done
  std::size_t book_lines = 0;
  // The first row past the end (an index into the rows); npos when every row has its line.
  std::size_t past_end = static_cast<std::size_t>(-1);
  // Rows whose text no longer matches their line (indices into the rows, in order): the
  // book was edited since the plan was made.
  std::vector<std::size_t> changed;
};
PlanCheck check_plan_file(const PlanFile& file, const std::filesystem::path& source, FileSystem& fs,
                          SourceEncoding encoding = SourceEncoding::automatic);

// The same check fed line by line by a reader of the book (the run, whose host sees every
// body line), so that a run by a plan file reads its book once. Lines come in book order
// from any first line on; rows before the first line fed (a preamble, which a run by plan
// leaves whole) are not held. A line numbered lower than the last one begins the book again
// (a run that had to read it anew).
class PlanFileChecker {
 public:
  explicit PlanFileChecker(const std::vector<PlanFileRow>& rows) : rows_(&rows) {}
  void line(std::size_t index, std::string_view text) {
    // Most lines of a book are no row and follow the line before: they only count.
    if (index == lines_ && index < next_line_) {
      lines_ = index + 1;
      return;
    }
    line_at_row(index, text);
  }
  bool any() const noexcept { return fed_; }  // whether a line came at all
  // What the lines fed say, the book taken to end after the last of them.
  PlanCheck result() const;

 private:
  void line_at_row(std::size_t index, std::string_view text);

  const std::vector<PlanFileRow>* rows_;
  std::size_t next_ = 0;       // the next row to hold
  std::size_t next_line_ = 0;  // its line; the largest index when no row is left (0 at first)
  std::size_t lines_ = 0;      // the last line's index + 1
  bool fed_ = false;
  std::vector<std::size_t> changed_;
};

// Whether a book line still reads as a row's text: blanks and control characters aside, the
// text (which may be cut short) begins the line.
bool line_matches_row(std::string_view line, std::string_view text) noexcept;

}  // namespace filefg
