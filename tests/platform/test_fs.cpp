// The real file system: names in code page 936, whole-file reads and writes, a write that
// fails leaving no file, and a tree removal that never follows a symbolic link.
#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "platform/fs.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

#include "hosts.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using test::read_bytes;
using test::TempDir;
using test::write_bytes;

// Makes a symbolic link; false where the system makes none that leads to its target
// (Windows without the right to make links; wine makes links that open as nothing).
bool make_link(const fs::path& target, const fs::path& link, bool folder) {
#ifdef _WIN32
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) |
                      0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (!CreateSymbolicLinkW(link.c_str(), target.c_str(), flags)) return false;
  if (folder || !fs::exists(target) || std::ifstream(link).good()) return true;
  DeleteFileW(link.c_str());
  return false;
#else
  if (folder)
    fs::create_directory_symlink(target, link);
  else
    fs::create_symlink(target, link);
  return true;
#endif
}

TEST(Paths, Cp936NamesBecomeNativeAndBack) {
  const std::string gbk = "\xCA\xE9/\xD6\xD0\xCE\xC4 a.txt";  // 书/中文 a.txt
#ifdef _WIN32
  EXPECT_EQ(native_path(gbk).native(), L"\u4E66/\u4E2D\u6587 a.txt");
#else
  EXPECT_EQ(native_path(gbk).native(), "书/中文 a.txt");
#endif
  bool lossless = false;
  EXPECT_EQ(cp936_path(native_path(gbk), &lossless), gbk);
  EXPECT_TRUE(lossless);
}

// What stands for no character in a name (a bad byte of the book, read as U+FFFD; a pair
// code page 936 leaves empty) is given to the file system as "？": a "?" would make Windows
// refuse the file, and with it the whole run. A "?" of the text itself stays as it is here
// (the names of pieces have made it "？" already).
TEST(Paths, WhatStandsForNoCharacterIsAFullWidthQuestionMark) {
  const struct {
    std::string engine;
    const char* utf8;
  } cases[] = {
      {"\xBC\xD7\x84\x31\xA4\x37\xD2\xD2", "甲？乙"},  // U+FFFD's GB18030 form
      {"a\x81\x7Fz", "a？z"},                          // a pair that stands for nothing
      {"\x81\x30\x81\x30", "\u0080"},                  // a four-byte form of a character
      {"a?b", "a?b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(native_path(c.engine), path_from_utf8(c.utf8));
  }
  EXPECT_EQ(shown_utf8("\xBC\xD7\x84\x31\xA4\x37"), "甲?") << "what the user is shown keeps \"?\"";
}

TEST(Paths, CharactersWithoutCp936FormAreReported) {
  struct Case {
    fs::path p;
    std::string gbk;
    bool lossless;
  };
  const Case cases[] = {
      {fs::path(u8"a?b"), "a?b", true},  // a question mark of its own is no loss
      {fs::path(u8"\u0E01x"), "?x", false},
      {fs::path(u8"\U0001F600"), "?", false},
      {fs::path(u8"\u20AC"), "\x80", true},
#ifndef _WIN32
      {fs::path("bad\xFFname"), "bad?name", false},  // a POSIX name that is not UTF-8
#endif
  };
  for (const Case& c : cases) {
    bool lossless = !c.lossless;
    EXPECT_EQ(cp936_path(c.p, &lossless), c.gbk);
    EXPECT_EQ(lossless, c.lossless) << c.gbk;
  }
  EXPECT_EQ(cp936_path(fs::path(u8"\u0E01")), "?");  // the flag is optional
}

TEST(FileSystem, ExistenceTests) {
  TempDir dir;
  FileSystem& f = native_fs();
  write_bytes(dir / "file", "x");
  fs::create_directory(dir / "folder");
  EXPECT_TRUE(f.file_exists(dir / "file"));
  EXPECT_FALSE(f.file_exists(dir / "folder"));
  if (make_link(dir / "file", dir / "link", false) &&
      make_link(dir / "gone", dir / "dangling", false)) {
    EXPECT_TRUE(f.file_exists(dir / "link"));
    EXPECT_FALSE(f.file_exists(dir / "dangling"));
  }
  EXPECT_FALSE(f.file_exists(dir / "missing"));
  EXPECT_TRUE(f.dir_exists(dir / "folder"));
  EXPECT_FALSE(f.dir_exists(dir / "file"));
  EXPECT_FALSE(f.dir_exists(dir / "missing"));
}

TEST(FileSystem, ReadsWholeFiles) {
  TempDir dir;
  FileSystem& f = native_fs();
  std::mt19937 rng(7);
  std::string big(3 * 1024 * 1024 + 17, '\0');
  for (char& c : big) c = static_cast<char>(rng());
  for (const std::string& content : {""s, "a\0b\r\n"s, big}) {
    write_bytes(dir / "f", content);
    std::error_code ec = std::make_error_code(std::errc::io_error);
    EXPECT_EQ(f.read_file(dir / "f", ec), content);
    EXPECT_FALSE(ec);
  }
}

TEST(FileSystem, ReadErrors) {
  TempDir dir;
  FileSystem& f = native_fs();
  fs::create_directory(dir / "folder");
  std::error_code ec;
  EXPECT_EQ(f.read_file(dir / "missing", ec), "");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_EQ(f.read_file(dir / "folder", ec), "");
  EXPECT_TRUE(ec);
}

#ifdef __linux__
// A file that reports no size but has content is still read whole.
TEST(FileSystem, ReadsFilesThatReportNoSize) {
  std::error_code ec;
  const std::string s = native_fs().read_file("/proc/self/status", ec);
  EXPECT_FALSE(ec);
  EXPECT_NE(s.find("Name:"), std::string::npos);
}
#endif

TEST(FileSystem, WritesCreateAndReplace) {
  TempDir dir;
  FileSystem& f = native_fs();
  EXPECT_FALSE(f.write_file(dir / "w", "a longer first content"));
  EXPECT_EQ(read_bytes(dir / "w"), "a longer first content");
  EXPECT_FALSE(f.write_file(dir / "w", "short\0x"s));
  EXPECT_EQ(read_bytes(dir / "w"), "short\0x"s);
  EXPECT_FALSE(f.write_file(dir / "w", ""));
  EXPECT_TRUE(fs::exists(dir / "w"));
  EXPECT_EQ(fs::file_size(dir / "w"), 0u);
}

TEST(FileSystem, WriteIntoMissingFolderFails) {
  TempDir dir;
  const std::error_code ec = native_fs().write_file(dir / "no" / "w", "x");
  EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
  EXPECT_FALSE(fs::exists(dir / "no"));
}

#ifdef __linux__
// /dev/full takes nothing: the write reports a full disk and the name it wrote through is
// gone (here a link to the device, so the device itself stays).
TEST(FileSystem, FullDiskIsAnErrorAndLeavesNoFile) {
  TempDir dir;
  fs::create_symlink("/dev/full", dir / "piece.txt");
  const std::error_code ec = native_fs().write_file(dir / "piece.txt", std::string(100000, 'x'));
  EXPECT_EQ(ec, std::errc::no_space_on_device);
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "piece.txt")));
  EXPECT_TRUE(fs::exists("/dev/full"));
}
#endif

TEST(FileSystem, CreateDirs) {
  TempDir dir;
  FileSystem& f = native_fs();
  EXPECT_FALSE(f.create_dirs(dir / "a" / "b" / "c"));
  EXPECT_TRUE(fs::is_directory(dir / "a" / "b" / "c"));
  EXPECT_FALSE(f.create_dirs(dir / "a" / "b"));  // already there
  write_bytes(dir / "file", "x");
  EXPECT_TRUE(f.create_dirs(dir / "file"));
  EXPECT_TRUE(f.create_dirs(dir / "file" / "sub"));
}

TEST(FileSystem, RemoveTreeDeletesEverything) {
  TempDir dir;
  FileSystem& f = native_fs();
  fs::create_directories(dir / "out" / "v1" / "c1");
  write_bytes(dir / "out" / "pre.txt", "x");
  write_bytes(dir / "out" / "v1" / "c1" / "p.txt", "y");
  EXPECT_FALSE(f.remove_tree(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_FALSE(f.remove_tree(dir / "out"));  // nothing there is no failure
}

// A link inside the tree, and a link that is the tree itself, are removed as links: the
// canary beside the link target survives.
TEST(FileSystem, RemoveTreeNeverFollowsLinks) {
  TempDir dir;
  FileSystem& f = native_fs();
  fs::create_directories(dir / "outside");
  write_bytes(dir / "outside" / "canary", "alive");
  fs::create_directories(dir / "out");
  if (!make_link(dir / "outside", dir / "out" / "link", true))
    GTEST_SKIP() << "this system makes no symbolic links";
  make_link(dir / "outside" / "canary", dir / "out" / "file-link", false);  // where it can
  EXPECT_FALSE(f.remove_tree(dir / "out"));
  EXPECT_FALSE(fs::exists(dir / "out"));
  EXPECT_EQ(read_bytes(dir / "outside" / "canary"), "alive");

  ASSERT_TRUE(make_link(dir / "outside", dir / "tree-link", true));
  EXPECT_FALSE(f.remove_tree(dir / "tree-link"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "tree-link")));
  EXPECT_EQ(read_bytes(dir / "outside" / "canary"), "alive");
}

}  // namespace
}  // namespace filefg
