// Helpers of the bad-input tests: the file system that fails where told (faulty_fs.hpp)
// and a scan for anything a run left outside its output folder.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "faulty_fs.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"

namespace filefg::test {

namespace fs = std::filesystem;

// Everything below root that is neither one of `known` nor inside `out`.
inline std::vector<fs::path> strays(const fs::path& root, const fs::path& out,
                                    const std::vector<fs::path>& known) {
  std::vector<fs::path> found;
  for (auto& e : fs::recursive_directory_iterator(root)) {
    bool ok = inside(e.path(), out);
    for (const auto& k : known) ok = ok || e.path() == k;
    if (!ok) found.push_back(e.path());
  }
  return found;
}

}  // namespace filefg::test
