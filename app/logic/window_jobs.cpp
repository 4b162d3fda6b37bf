// The reading jobs and the preview's words.
#include "app/logic/window_jobs.hpp"

#include <chrono>
#include <cstdio>
#include <thread>
#include <utility>
#include <vector>

#include "app/logic/advice.hpp"
#include "app/logic/book_index.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "plan/book_plan.hpp"
#include "plan/heading_plan.hpp"
#include "plan/mark_hits.hpp"
#include "text/bytes.hpp"

namespace filefg::window {

// Empty unless there is a source and a mark 1, the book could be read and mark 1 found no line;
// only then is the book's own heading plan made so marks_hint can set the marks' hits against it,
// and a failed plan gives no hint either.
std::string book_hint(const RunInputs& in, FileSystem& fs) {
  if (in.source.empty() || in.mark1.empty()) return {};
  const MarkHits hits =
      find_mark_hits(in.source, fs, Marks{in.mark1, in.mark2, in.mark3}, in.source_encoding);
  if (!hits.read || hits.mark1) return {};
  const BookPlan plan = plan_for_book(in.source, fs, in.source_encoding);
  if (plan.status != RunStatus::done) return {};
  return marks_hint(hits, plan.plan);
}

BookStudy autodetect_study(const std::filesystem::path& source, FileSystem& fs) {
  // The study reads the book in automatic encoding, whatever the window's encoding choice.
  return study_book(source, fs, SourceEncoding::automatic, SuggestOptions{false});
}

// A study stays usable while the source and the three marks are unchanged; other control values do
// not undo it.
bool study_holds(const ControlValues& studied, const ControlValues& now) {
  return studied.source == now.source && studied.mark1 == now.mark1 && studied.mark2 == now.mark2 &&
         studied.mark3 == now.mark3;
}

// Without a study, the marks are read on this thread while the index builds on another. The result
// has no editor when cancelled or without a usable index, and a message only when the marks'
// reading fails for a reason other than cancelling.
PreviewMade make_preview(const RunInputs& in, std::shared_ptr<const BookStudy> study,
                         bool numbering, const std::atomic<bool>* cancel) {
  PreviewMade made;
  FileSystem& fs = in.fs ? *in.fs : native_fs();
  std::vector<EditRow> rows;
  std::size_t preamble_end = kNoLine;
  std::shared_ptr<const BookIndex> index;
  if (study) {
    rows = rows_of_plan(study->plan);
    // The study's -1 and kNoLine are the same value; the check keeps kNoLine explicit.
    if (study->preamble_end != static_cast<std::size_t>(-1)) preamble_end = study->preamble_end;
    index = BookIndex::build(in.source, fs, study->encoding, cancel);
  } else {
    // The index is read on a thread of its own beside the marks' reading; it stops when the
    // job is cancelled or the marks' reading has failed.
    std::atomic<bool> stop{false}, indexed{false};
    // The lambda captures by reference, so the join below must come before any return to keep
    // stop, indexed and index alive.
    std::thread indexing([&] {
      index = BookIndex::build(in.source, fs, in.source_encoding, &stop);
      indexed = true;
    });
    MarkedRows m = rows_of_marks(in, cancel);
    // A failed reading of the marks stops the index early instead of waiting for a result that is
    // not used.
    if (m.status != RunStatus::done) stop = true;
    // The index thread watches only stop, so this loop polls every 5 ms and passes a cancel on to
    // it.
    while (!indexed) {
      if (cancel && cancel->load(std::memory_order_relaxed)) stop = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    indexing.join();
    if (m.status == RunStatus::cancelled) return made;
    if (m.status != RunStatus::done) {
      made.message = m.message;
      return made;
    }
    rows = std::move(m.rows);
    preamble_end = m.preamble_end;
    // An empty row list from the marks falls back to the book's heading plan; a failed plan leaves
    // the rows empty and the editor is still made.
    if (rows.empty()) {
      // The marks take no line: the book's own heading plan, if it finds any, is what there
      // is to edit.
      const BookPlan plan = plan_for_book(in.source, fs, in.source_encoding);
      if (plan.status == RunStatus::done) rows = rows_of_plan(plan.plan);
    }
  }
  // The study path also lands here, so a cancel during its index build, or an index that failed,
  // ends without an editor.
  if ((cancel && cancel->load()) || !index || !index->ok()) return made;
  // The first row's line lets preview_book tell whether the first text line lies before the first
  // heading.
  const std::size_t first = rows.empty() ? kNoLine : rows.front().line;
  made.editor = std::make_unique<PlanEditor>(
      preview_book(in.source, in.fs, index, preamble_end, first), std::move(rows), numbering);
  return made;
}

std::string_view preview_column(std::size_t column) {
  static constexpr std::string_view kNames[kPreviewColumns] = {"标题", "级别", "行",  "文件",
                                                               "行数", "字数", "提示"};
  // A column past the table gives an empty name.
  return column < kPreviewColumns ? kNames[column] : std::string_view();
}

// Words go in a fixed order (preamble, added, the flag words in table order, then the carry note
// for kept rows only) and are joined with a full-width comma: an added row flagged kRepeatKept
// reads "新加，重复".
std::string row_notes(const EditRow& r, const RowShape& s) {
  static constexpr std::pair<unsigned, std::string_view> kWords[] = {{kGapBefore, "前有缺号"},
                                                                     {kFillsGap, "补缺号"},
                                                                     {kRepeatKept, "重复"},
                                                                     {kSameNumber, "同号"},
                                                                     {kRestart, "重新编号"},
                                                                     {kUnnumbered, "无编号"},
                                                                     {kFromContents, "据目录"},
                                                                     {kGluedBefore, "标题在上行末"},
                                                                     {kRunsOn, "连正文"},
                                                                     {kProse, "像句子"},
                                                                     {kCut, "截短"}};
  std::vector<std::string_view> words;
  if (s.in_preamble) words.push_back("在起始标志前");
  if (r.added) words.push_back("新加");
  for (const auto& [bit, word] : kWords)
    if (r.flags & bit) words.push_back(word);
  if (r.kept && s.carried) words.push_back("行少，并入下一标题的文件");
  std::string out;
  for (std::string_view w : words) {
    if (!out.empty()) out += "，";
    out += w;
  }
  return out;
}

// The same rows whose line and character counts preview_cell leaves blank.
bool row_greyed(const PlanEditor& editor, std::size_t row) {
  return !editor.row(row).kept || editor.shape(row).in_preamble;
}

std::string preview_cell(const PlanEditor& editor, std::size_t i, std::size_t column) {
  const EditRow& r = editor.row(i);
  const RowShape& s = editor.shape(i);
  const bool counted = r.kept && !s.in_preamble;
  switch (column) {
    case 0:
      return shown_utf8(trim(r.text));
    case 1:
      return r.level == kContentsLevel ? std::string("目录") : std::to_string(r.level);
    case 2:
      // Lines are held from 0 and shown from 1.
      return std::to_string(r.line + 1);
    case 3: {
      // Only the last part of the path is shown: "卷一/第一章.txt" shows "第一章.txt"; a row without a
      // file shows nothing.
      const std::size_t slash = s.file.rfind('/');
      return shown_utf8(slash == std::string::npos ? std::string_view(s.file)
                                                   : std::string_view(s.file).substr(slash + 1));
    }
    case 4:
      return counted ? std::to_string(s.lines) : std::string();
    case 5:
      return counted ? std::to_string(s.chars) : std::string();
    case 6:
      return row_notes(r, s);
    default:
      return {};
  }
}

std::string preview_summary(const PlanEditor& editor, std::string_view folder_utf8) {
  std::size_t kept = 0;
  // Counts every row as a heading and the kept ones apart; the file count comes from the editor
  // and includes the preamble and the piece before the first heading.
  for (std::size_t i = 0; i < editor.size(); ++i) kept += editor.row(i).kept;
  return std::to_string(editor.size()) + " 个标题（保留 " + std::to_string(kept) +
         " 个），将写入 " + std::to_string(editor.files()) + " 个文件：" + std::string(folder_utf8);
}

// The first row outside the preamble; when every row lies in it, the last row, so the index stays
// in range; kNoLine only for an empty editor.
std::size_t first_selected_row(const PlanEditor& editor) {
  if (editor.size() == 0) return kNoLine;
  std::size_t first = 0;
  while (first + 1 < editor.size() && editor.shape(first).in_preamble) ++first;
  return first;
}

// A new heading takes the selected row's level, or 2 when nothing valid is selected or the
// selection is the table of contents' entry.
int added_level(const PlanEditor& editor, std::size_t selected) {
  if (selected == kNoLine || selected >= editor.size()) return 2;
  const int level = editor.row(selected).level;
  return level == kContentsLevel ? 2 : level;
}

std::string text_line(std::size_t line, std::string_view engine_text) {
  char number[32];
  std::snprintf(number, sizeof number, "%6zu  ", line + 1);
  return number + shown_utf8(engine_text);
}

}  // namespace filefg::window
