// Opening a folder or an address in the desktop shell. The target is handed over as one
// argument, never through a command string, so no character of it can change the command.
#pragma once

#include <string>

namespace filefg {

// Opens the folder (or web address) with the desktop's associated program. False when no
// opener could be started. Does not wait for the opener to finish.
bool open_in_shell(const std::string& native_target);

}  // namespace filefg
