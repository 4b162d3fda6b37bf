// resetdir: the output folder deleted with everything in it and created again.
#include "split/resetdir.hpp"

#include <chrono>
#include <thread>

#include "split/host.hpp"

namespace filefg {

void resetdir(const std::filesystem::path& folder, ResetMode mode, RunHost* host, FileSystem& fs) {
  try {
    // Without its trailing separator the path names a symbolic link itself rather than
    // the folder it points to, so the deletion below removes the link, not its target.
    auto s = folder.native();
    if (!s.empty() && (s.back() == '/' || s.back() == std::filesystem::path::preferred_separator))
      s.pop_back();
    const std::filesystem::path p(s);
    if (fs.dir_exists(p)) (void)fs.remove_tree(p);
    if (mode == ResetMode::create_at_once) {
      (void)fs.create_dirs(p);
    } else if (mode == ResetMode::create_after_pause) {
      if (host) {
        host->pause(std::chrono::milliseconds(1000));
        host->let_events_run();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
      }
      (void)fs.create_dirs(p);
    }
  } catch (...) {
    // The reset never reports: a folder left behind or missing shows later as a failed write.
  }
}

}  // namespace filefg
