// Deleting the output folder with everything in it and creating it again.
#pragma once

#include <filesystem>

#include "platform/fs.hpp"

namespace filefg {

class RunHost;

// Drops one trailing separator, deletes the folder tree if it exists (a symbolic link is
// removed itself, never followed), then mode 5 creates the folder at once and mode 6
// waits a second (host->pause), lets events run and creates it. Any other mode leaves it
// deleted. Never reports a failure.
void resetdir(const std::filesystem::path& folder, int mode, RunHost* host,
              FileSystem& fs = native_fs());

}  // namespace filefg
