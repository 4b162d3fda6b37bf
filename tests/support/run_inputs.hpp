// The inputs of a test run: the book at `source` cut at the window's first two marks
// ("第%卷", "第%章"), with an optional rule list for level 3, and the new tree put in
// place at once (no pause), written through `fs` (null: the real file system).
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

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

// The hidden names a run of that output folder leaves beside it while it works (its new
// tree, the previous tree put aside, their lock), sorted: none once a run has ended.
inline std::vector<std::string> hidden_left(const std::filesystem::path& output_folder) {
  const std::filesystem::path prefix = hidden_prefix_for(output_folder);
  const std::string start = prefix.filename().string();
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(prefix.parent_path(), ec)) {
    const std::string n = e.path().filename().string();
    if (n.compare(0, start.size(), start) == 0) out.push_back(n);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace filefg::test
