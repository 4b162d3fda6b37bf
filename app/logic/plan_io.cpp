// Saving and opening the plan file.
#include "app/logic/plan_io.hpp"

#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "text/literals.hpp"

namespace filefg::window {

// Fills the header from the editor's book (source path shown as UTF-8, line count, a note), turns
// only the kept rows from file_rows into the file's text, and writes it in one call; the empty
// string means success, otherwise the message names the path and the error.
std::string save_plan(const PlanEditor& editor, const std::filesystem::path& path, FileSystem& fs) {
  PlanFileHeader header;
  header.book = shown_utf8(cp936_path(editor.book().source));
  // Without an index the encoding name is left empty.
  header.encoding = editor.book().index
                        ? std::string(encoding_name(editor.book().index->encoding()))
                        : std::string();
  header.book_lines = editor.book().book_lines;
  header.notes.push_back("青禾文件分割器的预览所存");
  const std::string text = plan_file_text(editor.file_rows(), header);
  if (const std::error_code ec = fs.write_file(path, text))
    return std::string(lit::kMsgCannotWrite) + cp936_path(path) + "\n" + error_text(ec);
  return {};
}

// Three checks in turn (the file reads, it holds against the book, no row lies past the book's
// end); the first that fails returns with only a message and no rows, so an empty message is the
// only sign of rows read.
LoadedPlan load_plan(const std::filesystem::path& path, const std::filesystem::path& source,
                     FileSystem& fs, const BookIndex& index) {
  LoadedPlan out;
  const PlanFile file = read_plan_file(path, fs);
  if (file.error != PlanFileError::none) {
    out.message = plan_file_message(file);
    return out;
  }
  const PlanCheck check = check_plan_file(file, source, fs, index.encoding());
  if (check.status != RunStatus::done) {
    out.message = check.message;
    return out;
  }
  // -1 means no row lies past the end; otherwise it is the index of the offending row in
  // file.rows.
  if (check.past_end != static_cast<std::size_t>(-1)) {
    const PlanFileRow& r = file.rows[check.past_end];
    out.message = utf8_to_engine("方案第 " + std::to_string(r.file_line) + " 行的书行 " +
                                 std::to_string(r.line + 1) + " 超出了书的末尾（书共 " +
                                 std::to_string(check.book_lines) + " 行）");
    return out;
  }
  // Rows whose text changed still load; only their count goes back, as a warning.
  out.changed = check.changed.size();
  out.rows = rows_of_file(file.rows, &index);
  return out;
}

}  // namespace filefg::window
