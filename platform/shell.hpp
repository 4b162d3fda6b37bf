// Opening a folder or an address in the desktop shell. The target is handed over as one
// argument, never through a command string, so no character of it can change the command.
#pragma once

#include <filesystem>
#include <string>

namespace filefg {

// Opens the folder (or web address) with the desktop's associated program. False when no
// opener could be started. Does not wait for the opener to finish.
// The target is UTF-8 on Windows and the native bytes elsewhere.
bool open_in_shell(const std::string& native_target);
// The same for a path, converted as the platform needs.
bool open_in_shell(const std::filesystem::path& target);

}  // namespace filefg
