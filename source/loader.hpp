// The source loader: reads the book whole and hands it over in code page 936, converting
// UTF-8 (with or without a byte-order mark) and taking everything else byte for byte.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/fs.hpp"
#include "source/encoding.hpp"

namespace filefg {

enum class LoadStatus {
  ok,          // text holds the book (it may be empty: an empty file)
  missing,     // nothing at the path, or the path names a folder
  unreadable,  // the file exists but could not be read
};

// A book read into the engine's text, and what the reading met.
struct DecodedBook {
  std::string text;  // the engine's text (platform/gb18030.hpp): every character kept
  SourceEncoding encoding = SourceEncoding::utf8;  // the encoding it was read in
  std::size_t bad_bytes = 0;                       // malformed bytes, each now U+FFFD
  std::size_t zero_bytes = 0;                      // zero bytes, kept in the text
  std::uint64_t first_bad_offset = static_cast<std::uint64_t>(-1);  // in text; -1: none
};

struct LoadResult {
  LoadStatus status = LoadStatus::missing;
  std::string text;  // the engine's text; empty unless status is ok
  SourceEncoding encoding = SourceEncoding::utf8;
  std::size_t bad_bytes = 0;
  std::size_t zero_bytes = 0;
  std::uint64_t first_bad_offset = static_cast<std::uint64_t>(-1);
};

// Reads the file and converts it from its encoding (detected, unless `encoding` names
// one) into the engine's text, losing no character. Never throws for an I/O failure;
// tells a missing file, an unreadable one and an empty one apart.
LoadResult loadsource(const std::filesystem::path& path, FileSystem& fs,
                      SourceEncoding encoding = SourceEncoding::automatic);

// Converts a buffer already read from a file the way loadsource does.
DecodedBook decode_book(std::string bytes, SourceEncoding encoding = SourceEncoding::automatic);

// The first conversion of the loader, kept for the tools that compare against it: the
// byte-order mark, the UTF-8 scan, no-break spaces as "&nbsp;", and code page 936 with a
// "?" for every character that code page lacks.
std::string decode_source(std::string bytes);

// "1" when the file's bytes pass isutf8, else "0".
std::string fileisutf8(const std::filesystem::path& path, FileSystem& fs);

// The UTF-8 scan: checks lead-byte ranges and the top two bits of continuation bytes;
// a sequence cut off by the end of the buffer ends the scan with yes.
bool isutf8(const char* buf, std::int64_t len) noexcept;

// Every byte pair C2 A0 replaced by "&nbsp;".
std::string fixnbsp(std::string_view text);

}  // namespace filefg
