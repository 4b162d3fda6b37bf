// The inputs of a test run: the book at `source` cut at the window's first two marks
// ("第%卷", "第%章"), with an optional rule list for level 3, and the new tree put in
// place at once (no pause), written through `fs` (null: the real file system).
#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "gbk.hpp"
#include "platform/fs.hpp"
#include "split/run.hpp"

namespace filefg::test {

// mark3 is in code page 936, as RunInputs keeps it.
inline RunInputs run_inputs(const std::filesystem::path& source, FileSystem* fs = nullptr,
                            std::string mark3 = {}) {
  RunInputs in;
  in.source = source;
  in.mark1 = G("第%卷");
  in.mark2 = G("第%章");
  in.mark3 = std::move(mark3);
  in.reset_mode = ResetMode::create_at_once;
  in.fs = fs;
  return in;
}

}  // namespace filefg::test
