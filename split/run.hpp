// One split run: source check, output-folder reset, loading, preamble, body, last piece,
// opening of the folder. Inputs come as a plain value; everything the user sees goes
// through the RunHost.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/fs.hpp"
#include "split/error.hpp"
#include "split/host.hpp"
#include "split/pieces.hpp"
#include "split/resetdir.hpp"

namespace filefg {

struct RunInputs {
  std::filesystem::path source;  // native path of the book
  std::string mark1;             // code page 936; must not be empty
  std::string mark2;             // empty: no level-2 headings
  std::string mark3;             // rule list; empty: no level-3 headings
  ResetMode reset_mode = ResetMode::create_after_pause;
  FileSystem* fs = nullptr;  // null: the real file system
};

enum class RunStatus {
  done,               // every piece written, folder opened
  source_missing,     // "源文件不存在，请先选择源文件!"
  source_unreadable,  // "无法读取源文件：" and the path
  mark1_empty,        // "特征标志1不能为空!"
  write_failed,       // the target path of the piece that failed
};

struct RunResult {
  RunStatus status = RunStatus::done;
  std::filesystem::path output_folder;
  std::size_t pieces_written = 0;  // the preamble included
  std::string message;             // what the host was shown, code page 936; empty on done
};

// The output folder of a source: the path less its last four bytes (in code page 936)
// followed by "分割数据" and the separator.
std::filesystem::path output_folder_for(const std::filesystem::path& source);

// Runs the split. Throws Error only for the preamble that cannot be written.
RunResult run_split(const RunInputs& in, RunHost& host);

}  // namespace filefg
