// The window's reading jobs as work for the worker thread, whatever toolkit starts them: the
// look at a newly chosen book (the hint under the marks), 自动识别's study of the book, and
// the reading the preview opens on (the rows to edit and the book's index). And the preview's
// words that no toolkit should spell on its own: a row's level and notes, the summary line,
// the row selected when the preview opens. Texts are UTF-8 unless named engine text.
#pragma once

#include <atomic>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "app/logic/controls.hpp"
#include "app/logic/plan_edit.hpp"
#include "plan/book_study.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"

namespace filefg::window {

// The hint under the marks for the book and marks of `in` (marks_hint): empty when mark 1 is
// empty or takes a line, when the book cannot be read, or when its plan finds no heading.
// Reads the book through fs; writes nothing.
std::string book_hint(const RunInputs& in, FileSystem& fs);

// 自动识别: the book studied with the marks a window can hold (the window has no case
// option, so only marks that work case-blind are proposed).
BookStudy autodetect_study(const std::filesystem::path& source, FileSystem& fs);

// Whether 自动识别's study still stands for the controls: the same book, and the marks it
// filled in, unchanged. The preview then opens on the book's heading plan.
bool study_holds(const ControlValues& studied, const ControlValues& now);

// What the preview opens on: the editor, or the message (engine text) why there is none, or
// neither when the reading was cancelled or the book could not be indexed.
struct PreviewMade {
  std::unique_ptr<PlanEditor> editor;
  std::string message;
};
// With a study, the rows of its heading plan; without one, the headings the marks of `in`
// take, or, where they take no line, the rows of the book's own heading plan. The book's index is
// read beside the marks, on a thread of its own.
PreviewMade make_preview(const RunInputs& in, std::shared_ptr<const BookStudy> study,
                         bool numbering, const std::atomic<bool>* cancel = nullptr);

// The preview's columns, in their order: 标题 级别 行 文件 行数 字数 提示.
inline constexpr std::size_t kPreviewColumns = 7;
std::string_view preview_column(std::size_t column);
// What a row shows in a column: its heading (trimmed), its level ("目录" for the contents'
// entry), its line (from 1), the file's name (its last part), its lines and characters
// (empty for a row left out or in the preamble), its notes.
std::string preview_cell(const PlanEditor& editor, std::size_t row, std::size_t column);
// What the plan and the edits tell of a row, in a few words each, joined by "，".
std::string row_notes(const EditRow& row, const RowShape& shape);
// A row shows grey: left out, or before the preamble's mark.
bool row_greyed(const PlanEditor& editor, std::size_t row);

// "N 个标题（保留 K 个），将写入 F 个文件：FOLDER".
std::string preview_summary(const PlanEditor& editor, std::string_view folder_utf8);

// The row selected when the preview opens: the first not in the preamble; kNoLine when the
// plan has no row.
std::size_t first_selected_row(const PlanEditor& editor);

// The level a heading added at a line takes: the selected row's (2 when none is selected or
// it is the contents' entry).
int added_level(const PlanEditor& editor, std::size_t selected_row);

// A line of the text shown around the selected heading: its number (from 1), right-aligned
// in six places, two blanks and the line (engine text in, UTF-8 out).
std::string text_line(std::size_t line, std::string_view engine_text);

// Lines shown before and after the selected heading.
inline constexpr std::size_t kTextBefore = 3, kTextAfter = 12;

}  // namespace filefg::window
