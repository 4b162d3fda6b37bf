// The user's own files in the output folder: a run leaves a manifest of the pieces it wrote,
// and the next run carries every file and folder the manifest does not name into the new
// tree at the same place, a new piece of the same name winning and the user's file going
// beside it as "name (旧).ext". In a folder an older version wrote without a manifest,
// every file that is not a ".txt" file is kept the same way. Nothing the user made is ever
// deleted: where it cannot be moved, the previous tree stays, and the run says where.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "encoding/paths.hpp"
#include "faulty_fs.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

namespace fs = std::filesystem;
using test::crlf;
using test::G;
using test::kWorkedBook;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;
using Tree = std::map<std::string, std::string>;

// The worked book's pieces, with the window's marks and no numbering.
const Tree kPieces = {
    {"演义.txt", crlf({"演义", "作者：某人"})},
    {"第一卷 天下/第一章 开端.txt",
     crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。", "第一节 起因",
           "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
    {"第一卷 天下/第二章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
};

Tree with(Tree t, const Tree& more) {
  for (const auto& [k, v] : more) t[k] = v;
  return t;
}

RunResult run_once(const fs::path& source, FileSystem* fsys = nullptr) {
  RecordingHost host;
  return run_split(run_inputs(source, fsys), host);
}

struct Book {
  TempDir dir;
  fs::path source = dir / "演义.txt";
  fs::path out = dir / "演义分割数据";
  Book() { test::write_bytes(source, crlf(kWorkedBook)); }
  void put(const Tree& t) {
    for (const auto& [rel, bytes] : t) {
      fs::create_directories((out / rel).parent_path());
      test::write_bytes(out / rel, bytes);
    }
  }
};

// After a run of this program, the user adds notes beside the pieces, a folder of their
// own, a file inside a volume folder and one in a folder the next run does not make: all of
// them are in the new tree at the same place, and the pieces are the new run's.
TEST(UsersFiles, AreCarriedIntoTheNewTree) {
  Book s;
  ASSERT_EQ(run_once(s.source).status, RunStatus::done);
  const Tree mine = {
      {"我的笔记.txt", "note"},
      {"图/封面.jpg", "jpg"},
      {"第一卷 天下/批注.txt", "remark"},
      {"旧卷/残页.txt", "leaf"},
  };
  s.put(mine);
  const RunResult r = run_once(s.source);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(s.out), with(kPieces, mine));
  EXPECT_EQ(r.kept, 4u) << "a folder of the user's is carried whole, as one";
  EXPECT_TRUE(test::hidden_left(s.out).empty());
}

// A file of the user's with the name of a new piece (one the manifest does not name: it
// was not this program's): the piece wins, and the user's file goes beside it as
// "name (旧).ext", or "name (旧 2).ext" where that is taken too.
TEST(UsersFiles, ANewPieceOfTheSameNameWins) {
  Book s;
  ASSERT_EQ(run_once(s.source).status, RunStatus::done);
  std::string manifest = test::read_bytes(s.out / test::kManifest);
  const std::string line = "第一卷 天下/第二章 结局.txt\n";
  ASSERT_NE(manifest.find(line), std::string::npos) << manifest;
  manifest.erase(manifest.find(line), line.size());
  test::write_bytes(s.out / test::kManifest, manifest);
  s.put({{"第一卷 天下/第二章 结局.txt", "the user's"}});
  const RunResult r = run_once(s.source);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(s.out),
            with(kPieces, {{"第一卷 天下/第二章 结局 (旧).txt", "the user's"}}));
  EXPECT_EQ(r.kept, 1u);

  // Again, with the first copy kept by now under its " (旧)" name, which this run's
  // manifest does not name either.
  manifest = test::read_bytes(s.out / test::kManifest);
  manifest.erase(manifest.find(line), line.size());
  test::write_bytes(s.out / test::kManifest, manifest);
  test::write_bytes(s.out / "第一卷 天下" / "第二章 结局.txt", "the user's again");
  ASSERT_EQ(run_once(s.source).status, RunStatus::done);
  const Tree tree = test::read_tree(s.out);
  ASSERT_EQ(tree.size(), kPieces.size() + 2);
  EXPECT_EQ(tree.at("第一卷 天下/第二章 结局.txt"), kPieces.at("第一卷 天下/第二章 结局.txt"));
  // Which of the two took " (旧)" depends on the order the folder lists them in.
  const std::string a1 = tree.at("第一卷 天下/第二章 结局 (旧).txt");
  const std::string a2 = tree.at("第一卷 天下/第二章 结局 (旧 2).txt");
  EXPECT_TRUE((a1 == "the user's" && a2 == "the user's again") ||
              (a2 == "the user's" && a1 == "the user's again"));
}

// A folder an older version wrote, without a manifest: its .txt files are that run's
// pieces and go; every other file, at any depth, is kept.
TEST(UsersFiles, AnOlderVersionsTreeKeepsEveryFileButItsPieces) {
  Book s;
  s.put({{"旧名.txt", "old piece"},
         {"第一卷 天下/旧章.txt", "old piece"},
         {"第一卷 天下/插图.png", "png"},
         {"说明.docx", "docx"}});
  const RunResult r = run_once(s.source);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(s.out),
            with(kPieces, {{"第一卷 天下/插图.png", "png"}, {"说明.docx", "docx"}}));
  EXPECT_EQ(r.kept, 2u);
}

// A file of the user's that cannot be moved: the new tree is in place, the previous tree
// stays with what could not be moved, and the run says where it lies.
TEST(UsersFiles, WhatCannotBeMovedIsNeverDeleted) {
  struct RefusesMoves : test::FaultyFs {
    std::error_code rename(const fs::path& from, const fs::path& to) override {
      if (from.filename() == "我的笔记.txt")
        return std::make_error_code(std::errc::permission_denied);
      return FaultyFs::rename(from, to);
    }
  } fsys;
  Book s;
  ASSERT_EQ(run_once(s.source).status, RunStatus::done);
  s.put({{"我的笔记.txt", "note"}});
  RecordingHost host;
  const RunResult r = run_split(run_inputs(s.source, &fsys), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  EXPECT_EQ(test::read_tree(s.out), kPieces);
  // Beside the output folder under a name of its own, which no later run takes for one of
  // its hidden folders.
  EXPECT_EQ(r.old_tree_left, s.dir / "演义分割数据 (旧)");
  EXPECT_EQ(test::read_bytes(r.old_tree_left / "我的笔记.txt"), "note");
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(
      host.messages[0].rfind(G("原来的输出无法删除，仍在：") + cp936_path(r.old_tree_left), 0), 0u);
  ASSERT_EQ(run_once(s.source).status, RunStatus::done);
  EXPECT_EQ(test::read_bytes(s.dir / "演义分割数据 (旧)" / "我的笔记.txt"), "note");
}

}  // namespace
}  // namespace filefg
