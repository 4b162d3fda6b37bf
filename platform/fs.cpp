// What the file system interface does the same on every system: listing a folder, and the
// real file system's one instance. The rest is in fs_posix.cpp and fs_windows.cpp.
#include "platform/fs.hpp"

#include <new>

namespace fs = std::filesystem;

namespace filefg {

std::vector<fs::path> FileSystem::list_folder(const fs::path& p, std::error_code& ec) {
  std::vector<fs::path> names;
  ec.clear();
  try {
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename());
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return names;
}

FileSystem& native_fs() {
  static FileSystem real;
  return real;
}

}  // namespace filefg
