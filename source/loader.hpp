// The source loader: reads the book whole and hands it over in code page 936, converting
// UTF-8 (with or without a byte-order mark) and taking everything else byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs.hpp"

namespace filefg {

enum class LoadStatus {
  ok,          // text holds the book (it may be empty: an empty file)
  missing,     // nothing at the path, or the path names a folder
  unreadable,  // the file exists but could not be read
};

struct LoadResult {
  LoadStatus status = LoadStatus::missing;
  std::string text;  // code page 936; empty unless status is ok
};

// Reads and converts the file. Never throws for an I/O failure; tells a missing file,
// an unreadable one and an empty one apart.
LoadResult loadsource(const std::filesystem::path& path, FileSystem& fs);

// Converts a buffer already read from a file, the way loadsource converts the file's
// bytes: byte-order mark, UTF-8 scan, no-break spaces, conversion.
std::string decode_source(std::string bytes);

// "1" when the file's bytes pass isutf8, else "0".
std::string fileisutf8(const std::filesystem::path& path, FileSystem& fs);

// The UTF-8 scan: checks lead-byte ranges and the top two bits of continuation bytes;
// a sequence cut off by the end of the buffer ends the scan with yes.
bool isutf8(const char* buf, std::int64_t len) noexcept;

// Every byte pair C2 A0 replaced by "&nbsp;".
std::string fixnbsp(std::string_view text);

}  // namespace filefg
