// Helpers of the bad-input tests: a file system that fails where told and notes what it
// was asked to change, and a scan for anything a run left outside its output folder.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "hosts.hpp"
#include "platform/fs.hpp"

namespace filefg::test {

namespace fs = std::filesystem;

class FaultyFs : public FileSystem {
 public:
  int read_errno = 0;        // not 0: every read fails with it
  int fail_write_at = -1;    // index of the write that fails (counted from 0), -1: none
  int write_errno = ENOSPC;  // the error of that write
  std::function<bool(const fs::path&)> refuse_dir;  // folders that cannot be created

  int writes = 0;                                         // writes attempted
  std::vector<std::pair<fs::path, std::string>> written;  // writes that succeeded, in order
  std::vector<fs::path> touched;                          // every path asked to change

  std::string read_file(const fs::path& p, std::error_code& ec) override {
    if (read_errno) {
      ec = std::error_code(read_errno, std::generic_category());
      return {};
    }
    return FileSystem::read_file(p, ec);
  }
  std::error_code create_dirs(const fs::path& p) override {
    touched.push_back(p);
    if (refuse_dir && refuse_dir(p)) return std::make_error_code(std::errc::permission_denied);
    return FileSystem::create_dirs(p);
  }
  std::error_code write_file(const fs::path& p, std::string_view bytes) override {
    touched.push_back(p);
    if (writes++ == fail_write_at) return std::error_code(write_errno, std::generic_category());
    std::error_code ec = FileSystem::write_file(p, bytes);
    if (!ec) written.emplace_back(p, std::string(bytes));
    return ec;
  }
  std::error_code remove_tree(const fs::path& p, const std::function<void()>& tick) override {
    touched.push_back(p);
    return FileSystem::remove_tree(p, tick);
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    touched.push_back(from);
    touched.push_back(to);
    return FileSystem::rename(from, to);
  }
  std::error_code exchange(const fs::path& a, const fs::path& b) override {
    touched.push_back(a);
    touched.push_back(b);
    return FileSystem::exchange(a, b);
  }
};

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
