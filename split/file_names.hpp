// The names of the files and folders the writer makes, decided from the names alone (never
// from what is on disk, so a dry run lists the very names a real one writes): a name is made
// portable, a name that names nothing becomes "无题", a name too long for the file system is
// shortened at a character boundary, and a last check refuses any component that could name
// something other than a file or folder of its own below the output folder.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace filefg {

using NativeString = std::filesystem::path::string_type;
using NativeView = std::basic_string_view<std::filesystem::path::value_type>;

// The name as every system takes it, the same on all of them, so that a tree copied between
// Linux, Windows and a FAT memory stick stays whole: the characters Windows refuses in a name
// become their full-width forms (" | < > : ? * as ＂ ｜ ＜ ＞ ： ？ ＊), control characters are
// dropped, so are dots and blanks at the end, and a device's name (CON, PRN, AUX, NUL,
// COM1..COM9, LPT1..LPT9, in any case, with anything after a dot) takes a trailing "_".
std::string portable_name(std::string_view name);

// True when the code page 936 name is empty or holds only dots and blanks (bytes up to
// 0x20 and the full-width blank).
bool names_nothing(std::string_view cp936);

// The name, or "无题" when it names nothing.
std::string_view name_or_untitled(std::string_view cp936);

// Cuts the native name so that it and `tail_units` native units after it fit in the
// longest name the file systems take; the cut falls on a character boundary. True when
// something was cut.
bool fit_name(NativeString& name, std::size_t tail_units);

// A component the writer may make: not empty, not "." or "..", no separator, no zero.
bool is_plain_component(NativeView name);

// True when `path` is `root` (which ends with a separator) followed by one or more plain
// components.
bool lies_below(NativeView root, NativeView path);

}  // namespace filefg
