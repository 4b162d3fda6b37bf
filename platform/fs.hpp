// The file system as the engine sees it: names are made in code page 936 and become
// native paths (UTF-8 on POSIX, UTF-16 on Windows) only here.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace filefg {

// The separator between folder names, in code page 936 bytes.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// A code page 936 path as a native path.
std::filesystem::path native_path(std::string_view cp936);
// A native path as code page 936 bytes; lossless is set false when a character of the
// path has no code page 936 form (it then reads "?").
std::string cp936_path(const std::filesystem::path& p, bool* lossless = nullptr);

bool file_exists(const std::filesystem::path& p);  // exists and is not a folder
bool dir_exists(const std::filesystem::path& p);

// Creates the folder and its missing parents; the error is returned, never thrown.
std::error_code create_dirs(const std::filesystem::path& p);

// Writes the bytes to the file in one go, creating or replacing it. A short write, a full
// disk or a failed close is an error; a failed write leaves no partial file behind.
std::error_code write_file(const std::filesystem::path& p, std::string_view bytes);

// Reads the whole file. ec is set on failure (missing, a folder, unreadable).
std::string read_file(const std::filesystem::path& p, std::error_code& ec);

// Deletes a folder with everything in it. A symbolic link is removed itself, never
// followed. Failures are returned, never thrown.
std::error_code remove_tree(const std::filesystem::path& p);

}  // namespace filefg
