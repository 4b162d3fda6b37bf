// Whole runs on disk: the tree and bytes written, the messages shown, and what is left
// untouched when a run ends early.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "encoding/paths.hpp"
#include "faulty_fs.hpp"
#include "gbk.hpp"
#include "hosts.hpp"
#include "platform/fs.hpp"
#include "run_inputs.hpp"
#include "split/run.hpp"
#include "text/literals.hpp"
#include "worked_book.hpp"

namespace filefg {
namespace {

using test::crlf;
using test::G;
using test::kWorkedBook;
using test::RecordingHost;
using test::run_inputs;
using test::TempDir;
using namespace std::string_literals;

TEST(Run, WorkedRunAtTwoLevels) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(r.output_folder, dir / "演义分割数据/");
  EXPECT_EQ(r.pieces_written, 3u);
  EXPECT_TRUE(host.messages.empty());
  ASSERT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(host.opened[0], r.output_folder);
  EXPECT_EQ(host.hidden, 1);
  const std::map<std::string, std::string> want = {
      {"演义.txt", crlf({"演义", "作者：某人"})},
      {"第一卷 天下/第一章 开端.txt",
       crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。", "第一节 起因",
             "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
      {"第一卷 天下/第二章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
  };
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

TEST(Run, WorkedRunWithTheRuleListNumbered) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  // LF line ends in the source: every written line still ends with CR LF.
  std::string book;
  for (const auto& l : kWorkedBook) book += G(l) + "\n";
  test::write_bytes(source, book);
  RecordingHost host;
  host.number = true;
  const RunResult r = run_split(run_inputs(source, nullptr, G("第%部分//第%节//")), host);
  ASSERT_EQ(r.status, RunStatus::done);
  const std::map<std::string, std::string> want = {
      {"演义.txt", crlf({"演义", "作者：某人"})},
      // Folders are numbered as their piece files are, so each file sorts beside its folder.
      {"第001卷 天下/第001章 开端.txt",
       crlf({"第一卷 天下", "第一章 开端", "天下大势，分久必合。", "合久必分。"})},
      {"第001卷 天下/第001章 开端/第002节 经过.txt",
       crlf({"第一节 起因", "话说当年。", "第二节 经过", "一日无事。", "次日亦无事。"})},
      {"第001卷 天下/第002章 结局.txt", crlf({"第二章 结局。众人散去", "众人散去。", "全书完。"})},
  };
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

// Every "?" and zero byte stays in the pieces, heading lines too; a title reads both as
// blanks, so the names are what they were when the text lost them.
TEST(Run, UTF8BookIsWrittenInGBK) {
  TempDir dir;
  const auto source = dir / "书.txt";
  test::write_bytes(source,
                    "\xEF\xBB\xBF书\n////\n第一卷 甲\n正文?一\n正文二\n第二卷 乙?丙\n?\n"
                    "a\n第三卷 丁\0戊\nb\0\nc\n"s);
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done);
  EXPECT_EQ(r.zero_bytes, 2u);
  const std::map<std::string, std::string> want = {
      {"书.txt", crlf({"书"})},
      {"第一卷 甲.txt", crlf({"第一卷 甲", "正文?一", "正文二"})},
      {"第二卷 乙 丙.txt", crlf({"第二卷 乙?丙", "?", "a"})},
      {"第三卷 丁 戊.txt", G("第三卷 丁") + "\0"s + G("戊") + "\r\nb\0\r\nc\r\n"s},
  };
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

TEST(Run, NamesWrittenTwiceInOneRunGetANumber) {
  TempDir dir;
  const auto source = dir / "b.txt";
  test::write_bytes(source, crlf({"书名", "前言", "////", "甲", "乙", "第一卷 卷", "第一节 同", "a",
                                  "b", "第一节 同", "c", "d", "第一节 同", "e", "f"}));
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source, nullptr, G("第%节//")), host);
  ASSERT_EQ(r.status, RunStatus::done);
  const std::map<std::string, std::string> want = {
      {"书名.txt", crlf({"书名", "前言"})},
      {"书名 (2).txt", crlf({"甲", "乙"})},
      {"第一卷 卷/第一节 同.txt", crlf({"第一卷 卷", "第一节 同", "a", "b"})},
      {"第一卷 卷/第一节 同 (2).txt", crlf({"第一节 同", "c", "d"})},
      {"第一卷 卷/第一节 同 (3).txt", crlf({"第一节 同", "e", "f"})},
  };
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

// A heading that names nothing gives "无题" (numbered like any other name), and chapter
// 1001 is no longer written as chapter 1: the two pieces stay apart.
TEST(Run, UntitledPiecesAndChaptersOfAThousandAndMore) {
  TempDir dir;
  const auto source = dir / "b.txt";
  test::write_bytes(source, crlf({"////", "甲", "乙", "第一卷 天下", "第一章 始", "a", "b",
                                  "第一千零一章 终", "c", "d", "第一万章 尾", "e", "f"}));
  RecordingHost host;
  host.number = true;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  const std::map<std::string, std::string> want = {
      {"无题.txt", ""},
      {"无题 (2).txt", crlf({"甲", "乙"})},
      {"第001卷 天下/第001章 始.txt", crlf({"第一卷 天下", "第一章 始", "a", "b"})},
      {"第001卷 天下/第1001章 终.txt", crlf({"第一千零一章 终", "c", "d"})},
      {"第001卷 天下/第10000章 尾.txt", crlf({"第一万章 尾", "e", "f"})},
  };
  EXPECT_EQ(test::read_tree(r.output_folder), want);
}

TEST(Run, EveryLineEndsWithCRLFWhateverTheBookUses) {
  // Pieces whose lines stand in the book with CR LF already are written from the book as
  // they are; the others are put together. Both must give the same bytes.
  const struct {
    const char* what;
    std::string body, file;
  } cases[] = {
      {"CR LF throughout", "a\r\nb\r\n", "a\r\nb\r\n"},
      {"no break after the last line", "a\r\nb", "a\r\nb\r\n"},
      {"mixed breaks", "a\r\nb\nc\rd\r\n", "a\r\nb\r\nc\r\nd\r\n"},
      {"a zero byte is kept and the book goes on", "a\r\nb\r\n\0c\r\n"s, "a\r\nb\r\n\0c\r\n"s},
      {"a zero byte right after a line", "a\r\nb\0\r\n"s, "a\r\nb\0\r\n"s},
      {"a zero byte at the very end", "a\0"s, "a\0\r\n"s},
  };
  for (const auto& c : cases) {
    TempDir dir;
    const auto source = dir / "m.txt";
    test::write_bytes(source, G("第一卷 甲") + "\r\n" + c.body);
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    ASSERT_EQ(r.status, RunStatus::done) << c.what;
    EXPECT_EQ(test::read_bytes(r.output_folder / "第一卷 甲.txt"), G("第一卷 甲") + "\r\n" + c.file)
        << c.what;
  }
}

TEST(Run, EmptySourceOpensAnEmptyFolder) {
  TempDir dir;
  const auto source = dir / "e.txt";
  test::write_bytes(source, "");
  RecordingHost host;
  const RunResult r = run_split(run_inputs(source), host);
  ASSERT_EQ(r.status, RunStatus::done);
  EXPECT_TRUE(std::filesystem::is_directory(r.output_folder));
  EXPECT_TRUE(test::read_tree(r.output_folder).empty()) << "nothing but the run's manifest";
  EXPECT_EQ(host.opened.size(), 1u);
  EXPECT_EQ(r.pieces_written, 0u);
}

// A run that stops before the split: the message shown and what stays on disk. The
// earlier output is left as it was in every case, also for an empty mark 1.
enum class Source { none, file, folder, fifo, socket };

struct EarlyEnd {
  const char* what;
  Source kind;
  std::string mark1;
  RunStatus status;
  std::string message;  // "@": followed by the source path
};

TEST(Run, EarlyEndsTouchNothing) {
  const EarlyEnd cases[] = {
      {"missing source", Source::none, G("第%卷"), RunStatus::source_missing,
       G("源文件不存在，请先选择源文件!")},
      {"source is a folder", Source::folder, G("第%卷"), RunStatus::source_not_regular,
       "@" + G("源文件不是普通文件：")},
      {"source is a FIFO", Source::fifo, G("第%卷"), RunStatus::source_not_regular,
       "@" + G("源文件不是普通文件：")},
      {"source is a socket", Source::socket, G("第%卷"), RunStatus::source_not_regular,
       "@" + G("源文件不是普通文件：")},
      {"mark 1 empty", Source::file, "", RunStatus::mark1_empty, G("特征标志1不能为空!")},
      {"mark 1 empty, source a folder", Source::folder, "", RunStatus::source_not_regular,
       "@" + G("源文件不是普通文件：")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto source = dir / "s.txt";
    switch (c.kind) {
      case Source::none:
        break;
      case Source::file:
        test::write_bytes(source, crlf(kWorkedBook));
        break;
      case Source::folder:
        std::filesystem::create_directory(source);
        break;
      case Source::fifo:
        ASSERT_EQ(::mkfifo(source.c_str(), 0600), 0);
        break;
      case Source::socket: {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        ASSERT_LT(source.native().size(), sizeof addr.sun_path);
        std::memcpy(addr.sun_path, source.c_str(), source.native().size() + 1);
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        ::close(fd);
        break;
      }
    }
    const auto out = dir / "s分割数据";
    std::filesystem::create_directory(out);
    test::write_bytes(out / "old.txt", "old");
    RecordingHost host;
    RunInputs in = run_inputs(source);
    in.mark1 = c.mark1;
    const RunResult r = run_split(in, host);
    EXPECT_EQ(r.status, c.status);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], r.message);
    const std::string want =
        c.message[0] == '@' ? c.message.substr(1) + cp936_path(source) : c.message;
    EXPECT_EQ(r.message, want);
    EXPECT_EQ(test::read_tree(out), (std::map<std::string, std::string>{{"old.txt", "old"}}));
    EXPECT_EQ(host.shown, 0);
    EXPECT_TRUE(host.opened.empty());
    std::size_t entries = 0;
    for (auto it = std::filesystem::directory_iterator(dir.path());
         it != std::filesystem::directory_iterator(); ++it)
      ++entries;
    EXPECT_EQ(entries, c.kind == Source::none ? 1u : 2u) << "nothing made beside the book";
  }
}

// A device as the source is refused before anything is made: the output folder of
// /dev/null would be /dev/null分割数据, which is never created.
TEST(Run, DeviceAsTheSourceIsNoRegularFile) {
  RecordingHost host;
  const RunResult r = run_split(run_inputs("/dev/null"), host);
  EXPECT_EQ(r.status, RunStatus::source_not_regular);
  EXPECT_EQ(r.message, G("源文件不是普通文件：") + "/dev/null");
  EXPECT_FALSE(std::filesystem::exists("/dev/null分割数据"));
  EXPECT_FALSE(std::filesystem::exists("/dev/分割数据"));
}

TEST(Run, MessagesAreTheProgramsOwn) {
  TempDir dir;
  RecordingHost host;
  RunInputs in = run_inputs(dir / "none.txt");
  run_split(in, host);
  in.source.clear();
  run_split(in, host);
  test::write_bytes(dir / "x.txt", "x");
  in.source = dir / "x.txt";
  in.mark1.clear();
  run_split(in, host);
  in.source = dir.path();
  in.mark1 = G("第%卷");
  run_split(in, host);
  ASSERT_EQ(host.messages.size(), 4u);
  EXPECT_EQ(host.messages[0], G("源文件不存在，请先选择源文件!"));
  EXPECT_EQ(host.messages[1], G("源文件不存在，请先选择源文件!"));
  EXPECT_EQ(host.messages[2], G("特征标志1不能为空!"));
  EXPECT_EQ(host.messages[3], G("源文件不是普通文件：") + cp936_path(dir.path()));
}

using test::FaultyFs;

TEST(Run, UnreadableSourceTouchesNothing) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const auto out = dir / "演义分割数据";
  std::filesystem::create_directory(out);
  test::write_bytes(out / "old.txt", "old");
  FaultyFs fs;
  fs.read_errno = EIO;
  RecordingHost host;
  RunInputs in = run_inputs(source, &fs);
  const RunResult r = run_split(in, host);
  EXPECT_EQ(r.status, RunStatus::source_unreadable);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], G("无法读取源文件：") + cp936_path(source));
  EXPECT_TRUE(std::filesystem::exists(out / "old.txt"));
  EXPECT_EQ(fs.writes, 0);
}

TEST(Run, FailedWriteShowsThePathAndTheReasonAndKeepsTheOldOutput) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const auto out = dir / "演义分割数据";
  std::filesystem::create_directory(out);
  test::write_bytes(out / "old.txt", "old");
  FaultyFs fs;
  fs.fail_write_at = 2;  // the preamble and the first chapter go through; the last fails
  RecordingHost host;
  RunInputs in = run_inputs(source, &fs);
  const RunResult r = run_split(in, host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  // The path is where the user will look for the piece, never the hidden folder written
  // into; the system's reason follows on a line of its own.
  EXPECT_EQ(host.messages[0], G("无法写入文件：") + cp936_path(dir.path()) +
                                  G("/演义分割数据/第一卷 天下/第二章 结局.txt") + "\n" +
                                  std::generic_category().message(ENOSPC));
  EXPECT_TRUE(host.opened.empty());
  EXPECT_EQ(host.hidden, 0);
  EXPECT_EQ(test::read_tree(out), (std::map<std::string, std::string>{{"old.txt", "old"}}));
  EXPECT_TRUE(test::hidden_left(r.output_folder).empty());
}

// Memory that runs out in the middle of the run ends it like a failed write, with the
// system's reason; nothing is thrown out of the run and the previous output stays.
TEST(Run, ExhaustedMemoryIsAStatusWithItsReason) {
  struct ThrowingFs : FileSystem {
    int writes = 0;
    std::error_code write_file(const std::filesystem::path& p, std::string_view b) override {
      if (writes++ == 1) throw std::bad_alloc();
      return FileSystem::write_file(p, b);
    }
  };
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  const auto out = dir / "演义分割数据";
  std::filesystem::create_directory(out);
  test::write_bytes(out / "old.txt", "old");
  ThrowingFs fs;
  RecordingHost host;
  RunInputs in = run_inputs(source, &fs);
  RunResult r;
  EXPECT_NO_THROW(r = run_split(in, host));
  EXPECT_EQ(r.status, RunStatus::out_of_memory);
  ASSERT_EQ(host.messages.size(), 1u);
  // The piece whose write ran out of memory: the second written.
  EXPECT_EQ(host.messages[0], G("无法写入文件：") + cp936_path(dir.path()) +
                                  G("/演义分割数据/第一卷 天下/第一章 开端.txt") + "\n" +
                                  std::generic_category().message(ENOMEM));
  EXPECT_EQ(test::read_tree(out), (std::map<std::string, std::string>{{"old.txt", "old"}}));
  EXPECT_TRUE(test::hidden_left(r.output_folder).empty());
}

TEST(Run, PreambleThatCannotBeWrittenEndsTheRunWithAMessage) {
  TempDir dir;
  const auto source = dir / "演义.txt";
  test::write_bytes(source, crlf(kWorkedBook));
  FaultyFs fs;
  fs.fail_write_at = 0;
  RecordingHost host;
  RunInputs in = run_inputs(source, &fs);
  const RunResult r = run_split(in, host);
  EXPECT_EQ(r.status, RunStatus::write_failed);
  ASSERT_EQ(host.messages.size(), 1u);
  EXPECT_EQ(host.messages[0], G("无法写入文件：") + cp936_path(dir.path()) +
                                  G("/演义分割数据/演义.txt") + "\n" +
                                  std::generic_category().message(ENOSPC));
  EXPECT_EQ(fs.writes, 1);
  EXPECT_FALSE(std::filesystem::exists(r.output_folder));
}

TEST(OutputFolder, LiesBesideTheSourceNamedAfterIt) {
  const struct {
    std::filesystem::path source, folder;
  } cases[] = {
      {"/books/演义.txt", "/books/演义分割数据/"},
      {"/books/演义.TXT", "/books/演义分割数据/"},
      {"/books/演义.Txt", "/books/演义分割数据/"},
      {"/books/book.md", "/books/book.md分割数据/"},
      {"/books/书名", "/books/书名分割数据/"},
      {"sub/ab", "sub/ab分割数据/"},
      {"abc", "abc分割数据/"},
      {"book.txt", "book分割数据/"},
      {"/books/.txt", "/books/分割数据/"},
      {"/books/.hidden", "/books/.hidden分割数据/"},
      {"/books/a.txt.txt", "/books/a.txt分割数据/"},
      {"/books/a.txtx", "/books/a.txtx分割数据/"},
      {"/books/😀.txt", "/books/😀分割数据/"},  // no code page 936 form for the emoji
  };
  for (const auto& c : cases) EXPECT_EQ(output_folder_for(c.source), c.folder) << c.source;
}

TEST(OutputFolder, ALongBookNameIsShortenedToFit) {
  const std::string name(250, 'z');
  const auto folder = output_folder_for("/books/" + name + ".txt");
  const std::string got = std::filesystem::path(folder.native()).parent_path().filename();
  EXPECT_EQ(got.size(), 255u);
  EXPECT_EQ(got, std::string(243, 'z') + "分割数据");
}

// The hidden names of a book whose name takes the longest name there is fit as well: the
// run works beside its output with them and leaves none.
TEST(OutputFolder, TheHiddenNamesOfALongBookFit) {
  struct Looking : RecordingHost {
    std::filesystem::path dir;
    std::vector<std::string> seen;
    void pause(std::chrono::milliseconds) override {
      for (const auto& e : std::filesystem::directory_iterator(dir))
        seen.push_back(e.path().filename().string());
    }
  };
  TempDir dir;
  const std::filesystem::path source = dir / (std::string(251, 'z') + ".txt");
  test::write_bytes(source, test::crlf(test::kWorkedBook));
  Looking host;
  host.dir = dir.path();
  RunInputs in = run_inputs(source);
  in.reset_mode = ResetMode::create_after_pause;
  const RunResult r = run_split(in, host);
  ASSERT_EQ(r.status, RunStatus::done) << r.message;
  std::size_t hidden = 0;
  for (const std::string& n : host.seen) {
    EXPECT_LE(n.size(), 255u) << n;
    if (n[0] == '.') {
      ++hidden;
      EXPECT_EQ(n.compare(0, 4, ".zzz"), 0) << n;
    }
  }
  EXPECT_EQ(hidden, 2u) << "the new tree and its lock";
  EXPECT_TRUE(test::hidden_left(r.output_folder).empty());
}

TEST(Run, ABookChangedBetweenThePassesLeavesThePreviousOutput) {
  struct ChangingHost : RecordingHost {
    std::filesystem::path book;
    void (*change)(const std::filesystem::path&) = nullptr;
    void show_progress() override {
      RecordingHost::show_progress();
      change(book);
    }
  };
  const struct {
    const char* what;
    void (*change)(const std::filesystem::path&);
  } cases[] = {
      {"truncated", [](const std::filesystem::path& p) { std::filesystem::resize_file(p, 10); }},
      {"grown",
       [](const std::filesystem::path& p) {
         test::write_bytes(p, test::read_bytes(p) + G("第九卷 尾声\r\n正文\r\n正文\r\n"));
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto source = dir / "演义.txt";
    test::write_bytes(source, crlf(kWorkedBook));
    const auto out = dir / "演义分割数据";
    std::filesystem::create_directory(out);
    test::write_bytes(out / "old.txt", "old");
    ChangingHost host;
    host.book = source;
    host.change = c.change;
    const RunResult r = run_split(run_inputs(source), host);
    EXPECT_EQ(r.status, RunStatus::source_changed);
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0], G("源文件在处理中被修改"));
    EXPECT_EQ(test::read_tree(out), (std::map<std::string, std::string>{{"old.txt", "old"}}));
    EXPECT_TRUE(test::hidden_left(r.output_folder).empty());
    EXPECT_TRUE(host.opened.empty());
  }
}

// A book larger than the head the first pass reads: where the head misled it (a "////"
// further on, or UTF-8 that turns out not to be), what the first stream wrote is dropped
// and the book is split again, read whole; no piece is written twice, none is lost.
TEST(Run, ABookWhoseHeadMisledTheSurveyIsSplitAgainWhole) {
  std::string filler;  // more than the head, in lines of prose
  while (filler.size() < (3u << 20) / 2) filler += G("正文一行，没有标题。") + "\r\n";
  const std::string body =
      G("第一卷 甲") + "\r\n" + G("第一章 子") + "\r\n" + G("一行") + "\r\n" + G("二行") + "\r\n";
  {
    SCOPED_TRACE("start mark beyond the head");
    TempDir dir;
    const auto source = dir / "s.txt";
    test::write_bytes(source, G("书名") + "\r\n" + filler + "////\r\n" + body);
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    ASSERT_EQ(r.status, RunStatus::done) << r.message;
    const auto tree = test::read_tree(r.output_folder);
    std::vector<std::string> names;
    for (const auto& [name, text] : tree) names.push_back(name);
    ASSERT_EQ(names, (std::vector<std::string>{"书名.txt", "第一卷 甲/第一章 子.txt"}));
    // Compared by hand: a failure would otherwise print megabytes.
    EXPECT_TRUE(tree.at("书名.txt") == G("书名") + "\r\n" + filler) << "the preamble";
    EXPECT_EQ(tree.at("第一卷 甲/第一章 子.txt"), body);
  }
  {
    SCOPED_TRACE("UTF-8 head, GBK beyond it");
    TempDir dir;
    const auto source = dir / "s.txt";
    std::string utf8_head;
    while (utf8_head.size() < (3u << 20) / 2) utf8_head += "\xE6\xAD\xA3\xE6\x96\x87\r\n";  // 正文
    const std::string book = utf8_head + body + filler;
    test::write_bytes(source, book);
    RecordingHost host;
    const RunResult r = run_split(run_inputs(source), host);
    ASSERT_EQ(r.status, RunStatus::done) << r.message;
    EXPECT_EQ(r.source_encoding, SourceEncoding::gbk);
    // GBK in, GBK out: every byte of the book is in exactly one piece.
    std::size_t bytes = 0;
    for (const auto& [name, text] : test::read_tree(r.output_folder)) bytes += text.size();
    EXPECT_EQ(bytes, book.size());
  }
}

}  // namespace
}  // namespace filefg
