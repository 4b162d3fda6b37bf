// Deleting the output folder with everything in it and creating it again.
#pragma once

#include <filesystem>

#include "platform/fs.hpp"

namespace filefg {

class RunHost;

// What resetdir does once the old folder is gone. The values are the mode numbers the
// window and the command line have always used.
enum class ResetMode {
  remove_only = 0,         // leave the folder deleted
  create_at_once = 5,      // the command line
  create_after_pause = 6,  // the window: a second's pause first, so the user sees it go
};

// Drops one trailing separator, deletes the folder tree if it exists (a symbolic link is
// removed itself, never followed), then creates the folder again as the mode says: at
// once, or after a second's wait (host->pause) with events let run. Never reports a
// failure.
void resetdir(const std::filesystem::path& folder, ResetMode mode, RunHost* host, FileSystem& fs);

}  // namespace filefg
