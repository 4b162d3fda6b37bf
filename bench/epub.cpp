// bench-epub: one book through the run's reading and heading decisions into an EPUB (or,
// for comparison, into the folder tree the run writes, by the same reading and the same
// writer thread), with nothing else of the run around it. For timing the EPUB writer
// against the folder run, and for trying a real book as a reader would get it.
//
//   bench-epub [--folder] [--auto] [--number] [--level N] [--strategy S] [--threads N]
//              [--mark1 P] [--mark2 P] [--mark3 R] BOOK OUT
//
// OUT: the .epub file written, or with --folder the folder the tree goes in (made anew).
// --auto takes the marks the suggestion proposes first; the default marks are the
// command line's. --level, --strategy (matches, huffman, rle) and --threads: the deflate
// level, zlib's strategy and the deflating threads
// (EpubOptions; by default 1, huffman and one fewer than the processors, at most 4). Prints the
// pieces, the seconds taken and, for an EPUB, its identifier.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

#include "encoding/engine_text.hpp"
#include "encoding/paths.hpp"
#include "plan/suggest_book.hpp"
#include "platform/fs.hpp"
#include "source/book.hpp"
#include "split/disk_sink.hpp"
#include "split/epub_stream.hpp"
#include "split/splitter.hpp"

namespace {

using namespace filefg;

std::string shown(std::string_view engine) {
  std::string out;
  engine_to_utf8(engine, out);
  return out;
}

class QuietHost : public RunHost {
 public:
  bool number = false;
  void message(std::string_view t) override { std::fprintf(stderr, "%s\n", shown(t).c_str()); }
  bool numbering() override { return number; }
  void show_progress() override {}
  void hide_progress() override {}
  void progress_text(std::string_view) override {}
  void line_progress(std::size_t, std::size_t, std::string_view) override {}
  void let_events_run() override {}
  void pause(std::chrono::milliseconds) override {}
  void open_folder(const std::filesystem::path&) override {}
};

int usage() {
  std::fprintf(stderr,
               "usage: bench-epub [--folder] [--auto] [--number] [--level N] [--strategy S] "
               "[--threads N] "
               "[--mark1 P] [--mark2 P] [--mark3 R] BOOK OUT\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool folder = false, suggest = false;
  QuietHost host;
  EpubOptions options;
  std::string mark1 = "第%卷", mark2 = "第%章", mark3 = "第%部分//第%节//";
  std::string paths[2];
  int given = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--folder") {
      folder = true;
    } else if (a == "--auto") {
      suggest = true;
    } else if (a == "--strategy" && i + 1 < argc) {
      const std::string v = argv[++i];
      options.strategy = v == "huffman" ? DeflateStrategy::huffman_only
                         : v == "rle"   ? DeflateStrategy::runs
                                        : DeflateStrategy::matches;
    } else if ((a == "--level" || a == "--threads") && i + 1 < argc) {
      (a == "--level" ? options.deflate_level : options.threads) = std::atoi(argv[++i]);
    } else if (a == "--number") {
      host.number = true;
    } else if ((a == "--mark1" || a == "--mark2" || a == "--mark3") && i + 1 < argc) {
      (a == "--mark1" ? mark1 : a == "--mark2" ? mark2 : mark3) = argv[++i];
    } else if (given < 2 && a.rfind("--", 0) != 0) {
      paths[given++] = a;
    } else {
      return usage();
    }
  }
  if (given != 2) return usage();
  FileSystem& fs = native_fs();
  const std::filesystem::path book_path = path_from_utf8(paths[0]);
  const std::filesystem::path out = path_from_utf8(paths[1]);
  Marks marks{utf8_to_engine(mark1), utf8_to_engine(mark2), utf8_to_engine(mark3), false};
  if (suggest) {
    const BookSuggestion s = suggest_for_book(book_path, fs);
    if (s.proposals.empty()) {
      std::fprintf(stderr, "no marks found\n");
      return 1;
    }
    const Suggestion& p = s.proposals.front();
    marks = Marks{p.mark1, p.mark2, p.mark3, p.match_case};
    std::printf("marks: %s | %s | %s\n", shown(marks.mark1).c_str(), shown(marks.mark2).c_str(),
                shown(marks.mark3).c_str());
  }

  const auto start = std::chrono::steady_clock::now();
  OpenedBook book = loadsource(book_path, fs);
  if (book.status != BookStatus::ok) {
    std::fprintf(stderr, "cannot read %s\n", paths[0].c_str());
    return 1;
  }
  std::string name = cp936_path(book_path.filename());
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
    name.resize(name.size() - 4);

  std::optional<DiskSink> disk;
  std::unique_ptr<FileHold> hold;
  std::optional<EpubStream> epub;
  std::optional<StreamSplitter> splitter;
  std::optional<SplitterFeed> feed;
  const auto receiver = [&](const BookSurvey& s) -> LineReceiver* {
    feed.reset();
    splitter.reset();
    if (folder) {
      if (disk) disk->cancel();
      disk.reset();
      (void)fs.remove_tree(out);
      (void)fs.create_dirs(out);
      disk.emplace(fs,
                   std::filesystem::path(out.native() + std::filesystem::path::preferred_separator),
                   std::filesystem::path{}, OutputEncoding::gbk, WriteThread::background);
      splitter.emplace(marks, host, *disk, s.line_count, s.preamble_end);
    } else {
      epub.reset();
      hold.reset();
      std::error_code ec;
      hold = fs.hold_new_file(out.parent_path(), ".bench-epub.", ec);
      if (!hold) {
        std::fprintf(stderr, "cannot write beside %s\n", paths[1].c_str());
        std::exit(1);
      }
      epub.emplace(*hold, paths[1], name, options);
      splitter.emplace(marks, host, *epub, s.line_count, s.preamble_end);
    }
    splitter->start();
    feed.emplace(*splitter);
    return &*feed;
  };
  if (read_book(book, receiver) != BookStatus::ok) {
    std::fprintf(stderr, "the book could not be read to its end\n");
    return 1;
  }
  const SplitOutcome outcome = splitter->finish();
  const WriteResult w = folder ? disk->finish() : epub->finish();
  const std::error_code put = folder || !w.ok ? std::error_code() : hold->commit(out);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (put) {
    std::fprintf(stderr, "failed: %s %s\n", paths[1].c_str(), put.message().c_str());
    return 1;
  }
  if (!outcome.completed || !w.ok) {
    std::fprintf(stderr, "failed: %s %s\n", shown(w.target).c_str(),
                 shown(w.ok ? outcome.failed_reason : w.error).c_str());
    return 1;
  }
  std::printf("pieces: %zu\nseconds: %.3f\n", folder ? disk->pieces_done() : epub->pieces_done(),
              seconds);
  if (!folder)
    std::printf("identifier: %s\nlanguage: %s\nentries: %zu, depth %d\n",
                epub->builder().identifier().c_str(), epub->builder().language().c_str(),
                epub->builder().entries(), epub->builder().depth());
  return 0;
}
