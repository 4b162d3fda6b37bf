// One split run: the checks of the inputs, loading, preamble, body, last piece, and the
// new output tree put in the place of the old one. Inputs come as a plain value;
// everything the user sees goes through the RunHost, and every way a run can end is a
// RunStatus: nothing is thrown out of run_split.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "encoding/source_encoding.hpp"
#include "epub/epub_builder.hpp"
#include "platform/fs.hpp"
#include "source/book.hpp"
#include "split/host.hpp"
#include "split/pieces.hpp"
#include "split/plan_rows.hpp"

namespace filefg {

// Whether the run waits a second before the new output tree takes the old one's place. The
// values are the mode numbers the window and the command line have always used.
enum class ResetMode {
  create_at_once = 5,      // the command line
  create_after_pause = 6,  // the window: a second's pause first, so the user sees it go
};

// What a run writes: the folder tree of pieces, or one EPUB book beside the source made of the
// same pieces (its contents nested as the tree's folders; split/epub_stream.hpp).
enum class OutputFormat { folder, epub };

struct RunInputs {
  std::filesystem::path source;  // native path of the book
  std::string mark1;             // code page 936; must not be empty
  std::string mark2;             // empty: no level-2 headings
  std::string mark3;             // rule list; empty: no level-3 headings
  bool match_case = false;       // ASCII letters of the marks match only in their own case
  // Set: the headings are these rows (a heading plan), and the marks are not used. Rows at
  // or past the book's end, or in its preamble, take no line.
  std::shared_ptr<const PlanRows> plan{};
  SourceEncoding source_encoding = SourceEncoding::automatic;  // automatic: detected
  OutputEncoding output_encoding = OutputEncoding::gbk;        // how the pieces are written
  // create_after_pause: wait a second before the new tree takes the old one's place;
  // create_at_once: no wait.
  ResetMode reset_mode = ResetMode::create_after_pause;
  OutputFormat format = OutputFormat::folder;
  // true: the pieces are written by a thread of their own while the book is read (a run
  // alone); false: by the reading thread, as a caller running several books at once wants.
  bool background_writer = true;
  EpubOptions epub{};        // with OutputFormat::epub: how it is made (the defaults suit)
  FileSystem* fs = nullptr;  // null: the real file system
};

enum class RunStatus {
  done,            // every piece written, the new tree (or the .epub) in place, the folder opened
  cancelled,       // the host asked to stop; the previous output is as it was
  source_missing,  // "源文件不存在，请先选择源文件!"
  source_not_regular,  // "源文件不是普通文件：" and the path
  source_unreadable,   // "无法读取源文件：" and the path
  source_changed,  // "源文件在处理中被修改": the book changed while it was being split
  // "源文件位于输出文件夹中：" and the path: the book (its real path, through any link) lies in
  // its own output folder or one of its hidden folders, and would go with the old tree
  source_inside_output,
  mark1_empty,    // "特征标志1不能为空!"
  write_failed,   // "无法写入文件：", the path of the piece (or folder) and the reason
  out_of_memory,  // the same text, with the system's reason for exhausted memory
};

struct RunResult {
  RunStatus status = RunStatus::done;
  std::filesystem::path output_folder;  // ends with a separator; empty for an EPUB
  std::filesystem::path output_file;    // the .epub, with OutputFormat::epub
  std::size_t pieces_written = 0;       // the preamble included
  std::size_t headings = 0;             // heading lines the marks took
  std::string message;                  // what the host was shown, code page 936; empty on
                                        // done and cancelled
  // What the reading met: the book's encoding, its malformed bytes (each now U+FFFD) with
  // the 1-based line of the first one (0: none), and its zero bytes.
  SourceEncoding source_encoding = SourceEncoding::utf8;
  std::size_t bad_bytes = 0;
  std::size_t first_bad_line = 0;
  std::size_t zero_bytes = 0;
  // The previous tree, when it could not be removed once the new one was in place: where
  // it lies (the run said so, "原来的输出无法删除，仍在：" and the path); empty otherwise.
  std::filesystem::path old_tree_left;
  // Files and folders of the user's own (not written by this program) that the output
  // folder held and that the run carried into the new tree.
  std::size_t kept = 0;
};

// The output folder of a source: beside the source, in its own folder, named after the
// source's file name less a final ".txt" (any case), followed by "分割数据" and the
// separator.
std::filesystem::path output_folder_for(const std::filesystem::path& source);

// The EPUB of a source: beside it, named after its file name less a final ".txt" (any
// case), followed by ".epub".
std::filesystem::path epub_path_for(const std::filesystem::path& source);

// How the hidden names beside an output folder begin (".<name>." and the folder): the
// folder a run writes its new tree into ("partial-"), the previous tree it puts aside
// ("old-") and their lock ("lock-"), each followed by a suffix of that run's own. The next
// run of the same book removes what a killed run left, and never what a live one holds.
// The same for an .epub: the hidden file its book is written into ("partial-") and its lock.
std::filesystem::path hidden_prefix_for(const std::filesystem::path& output_folder);

// The run's status for a book that could not be opened or read (source/book.hpp).
RunStatus run_status(BookStatus status);

// Runs the split. Never throws.
RunResult run_split(const RunInputs& in, RunHost& host);

}  // namespace filefg
