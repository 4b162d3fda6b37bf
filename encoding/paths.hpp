// Names between the engine and the file system: the engine's text as a native path (UTF-8
// on POSIX, UTF-16 on Windows) and back, and the system's reason for a failure as the
// engine's text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace filefg {

// A name or path in the engine's text as a native path, read as shown_utf8 and shown_utf16
// read it (encoding/engine_text.hpp), but for what stands for no character, which becomes
// "？" rather than "?": every system takes it in a name.
std::filesystem::path native_path(std::string_view engine);

// A native path in code page 936, the form messages and reports name it in; *lossless, when
// given, is set false when a character of the path has no code page 936 form (it then reads
// "?").
std::string cp936_path(const std::filesystem::path& p, bool* lossless = nullptr);

// The system's reason for a failure, in code page 936.
std::string error_text(const std::error_code& ec);

}  // namespace filefg
