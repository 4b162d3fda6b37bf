// The preview's 保存方案 and 打开方案: the edited plan written as the plan file of
// `filefg --plan` / `filefg --headings` (plan/plan_file.hpp), and a plan file read back and
// held against the book, so that a plan made in the window runs on the command line and back.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app/logic/book_index.hpp"
#include "app/logic/plan_edit.hpp"
#include "platform/fs.hpp"

namespace filefg::window {

// Writes the editor's kept rows to `path`; empty on success, else what the user is told
// (engine text).
std::string save_plan(const PlanEditor& editor, const std::filesystem::path& path, FileSystem& fs);

struct LoadedPlan {
  std::string message;  // engine text; empty when the rows were read
  std::vector<EditRow> rows;
  std::size_t changed = 0;  // rows whose line no longer reads as their text (a warning)
};

// Reads the plan file at `path` for the book of `index`.
LoadedPlan load_plan(const std::filesystem::path& path, const std::filesystem::path& source,
                     FileSystem& fs, const BookIndex& index);

}  // namespace filefg::window
