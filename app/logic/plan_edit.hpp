// The preview's heading plan as the user edits it: one row per heading (its line, its
// level, kept or left out, what the plan tells of it), and for every row what follows from
// the rows as they stand: the file its lines go to (named as the run names it, numbering and
// " (2)" included), its lines and characters, and its place in the tree (卷 > 章 > 节). Every
// edit brings all of that up to date at once, without reading the book: the names come from
// the run's own decisions and writer fed the heading lines alone, with two blank lines
// standing for the text between them (all the decisions ask of it); the counts from the
// book's index. The kept rows are the plan a run by plan takes (RunInputs.plan), and the plan
// file of `filefg --headings`.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/logic/book_index.hpp"
#include "plan/heading_plan.hpp"
#include "plan/plan_file.hpp"
#include "platform/fs.hpp"
#include "split/plan_rows.hpp"
#include "split/run.hpp"

namespace filefg::window {

inline constexpr std::size_t kNoLine = static_cast<std::size_t>(-1);

struct EditRow {
  std::size_t line = 0;  // in the book, from 0
  int level = 1;         // 1, 2, 3, or kContentsLevel
  bool kept = true;      // the check box: a heading of the run, or left out
  unsigned flags = 0;    // PlanFlag bits, as the plan found them
  bool added = false;    // made a heading by the user (添加标题)
  std::string text;      // the heading line, engine text
};

// What follows for a row from the rows as they stand.
struct RowShape {
  // The file the row's lines go to, below the output folder, folders joined by "/", engine
  // text; empty for a row left out or lying in the preamble (before "////").
  std::string file;
  // Its heading has fewer than two lines after it before the next heading: its lines open
  // the next heading's file, which is named after that heading.
  bool carried = false;
  bool in_preamble = false;
  std::size_t lines = 0;    // from its line to the next kept heading (kept rows only)
  std::uint64_t chars = 0;  // the characters of those lines (0 without an index)
  int parent = -1;          // the row it lies under in the tree, -1 for the top
};

// The book the preview is about: what the names and counts need of it.
struct PreviewBook {
  std::filesystem::path source;
  std::filesystem::path output_folder;
  FileSystem* fs = nullptr;  // null: the real one
  std::size_t book_lines = 0;
  std::size_t preamble_end = kNoLine;  // the "////" line
  std::string preamble_end_text;
  // The book's first line holding a byte, when it lies before the first heading or in the
  // preamble: the name of the piece before the first heading, or of the preamble.
  std::size_t first_text_line = kNoLine;
  std::string first_text;
  std::shared_ptr<const BookIndex> index;  // null: no counts of characters, no text shown
};

class PlanEditor {
 public:
  PlanEditor(PreviewBook book, std::vector<EditRow> rows, bool numbering);

  std::size_t size() const { return rows_.size(); }
  const EditRow& row(std::size_t i) const { return rows_[i]; }
  const RowShape& shape(std::size_t i) const { return shapes_[i]; }
  const PreviewBook& book() const { return book_; }
  // The rows under `parent` (-1: the top), in book order.
  const std::vector<std::size_t>& children(int parent) const;
  // The row at this book line, or kNoLine.
  std::size_t row_at_line(std::size_t line) const;
  // Files the run by these rows writes (the preamble and the piece before the first heading
  // included).
  std::size_t files() const { return files_; }

  // Edits; each brings every shape up to date. A row index stays valid across them except
  // that add_heading inserts a row (in book order) and returns its index.
  void set_kept(std::size_t i, bool kept);
  void toggle(std::size_t i) { set_kept(i, !rows_[i].kept); }
  void set_level(std::size_t i, int level);  // 1, 2 or 3; keeps the row
  void set_contents(std::size_t i);          // the row becomes the table of contents' entry
  // The line becomes a heading of `level` (kept); a row already at that line is kept and
  // takes the level. Returns the row's index.
  std::size_t add_heading(std::size_t line, std::string text, int level);
  void set_numbering(bool numbering);
  bool numbering() const { return numbering_; }

  // The kept rows a run takes, in book order (rows in the preamble left out).
  std::shared_ptr<const PlanRows> run_rows() const;
  // The kept rows as a plan file's rows.
  std::vector<PlanFileRow> file_rows() const;

 private:
  void update();
  void name_pieces();

  PreviewBook book_;
  std::vector<EditRow> rows_;
  std::vector<RowShape> shapes_;
  std::vector<std::vector<std::size_t>> children_;  // [0] the top, [i + 1] under row i
  std::size_t files_ = 0;
  bool numbering_;
};

// The rows of a heading plan, every one kept.
std::vector<EditRow> rows_of_plan(const HeadingPlan& plan);

// The rows of a plan file read back; a row without its text takes its line from the index.
std::vector<EditRow> rows_of_file(const std::vector<PlanFileRow>& rows, const BookIndex* index);

// The rows a run by marks takes, and the book's preamble and line count, in one read of the
// book. status and message as the run would give them (a missing book, an empty mark 1).
struct MarkedRows {
  RunStatus status = RunStatus::done;
  std::string message;  // engine text
  std::size_t book_lines = 0;
  std::size_t preamble_end = kNoLine;
  std::vector<EditRow> rows;
};
MarkedRows rows_of_marks(const RunInputs& in, const std::atomic<bool>* cancel = nullptr);

// The book's facts for the preview: the preamble's mark line and the first line holding a
// byte, read through the index. first_heading: the line of the first row (kNoLine: none).
PreviewBook preview_book(const std::filesystem::path& source, FileSystem* fs,
                         std::shared_ptr<const BookIndex> index, std::size_t preamble_end,
                         std::size_t first_heading);

}  // namespace filefg::window
