// The main window's inputs as values, and the split run they ask for. The toolkit reads its
// controls into ControlValues (texts in UTF-8, as typed); everything else is decided here.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "platform/fs.hpp"
#include "split/plan_rows.hpp"
#include "split/run.hpp"

namespace filefg::window {

struct ControlValues {
  std::filesystem::path source;     // the source field, as a native path
  std::string mark1, mark2, mark3;  // 特征标志1..3, UTF-8, exactly as they stand
  bool numbering = true;            // 章节用3位数字编号
  bool utf8_output = false;         // 输出编码 UTF-8 (else GBK)
  bool epub_output = false;         // EPUB: one e-book beside the book instead of the folder
};

// The run the window starts: the marks in the engine's text, the window's pause before the
// new tree takes the old one's place. plan: a heading plan's rows (按预览分割), which the run
// then takes instead of the marks. fs: null for the real file system.
RunInputs run_inputs(const ControlValues& values, FileSystem* fs,
                     std::shared_ptr<const PlanRows> plan = nullptr);

}  // namespace filefg::window
