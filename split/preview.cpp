// The preview: the book read in blocks as the run reads it, the split decisions, and the
// real writer's naming over a file system that writes nothing, every piece recorded.
#include "split/preview.hpp"

#include <optional>

#include "encoding/paths.hpp"
#include "source/book.hpp"
#include "split/disk_sink.hpp"
#include "split/splitter.hpp"
#include "text/literals.hpp"

namespace filefg {

DryFileSystem::DryFileSystem(FileSystem& real, std::filesystem::path fresh_root)
    : real_(real), fresh_root_(fresh_root.native()) {}

bool DryFileSystem::below_fresh_root(const std::filesystem::path& p) const {
  return !fresh_root_.empty() && p.native().starts_with(fresh_root_);
}
bool DryFileSystem::file_exists(const std::filesystem::path& p) {
  return kind(p) == FileKind::regular || kind(p) == FileKind::other;
}
bool DryFileSystem::dir_exists(const std::filesystem::path& p) {
  return kind(p) == FileKind::folder;
}
FileKind DryFileSystem::kind(const std::filesystem::path& p) {
  if (files_.count(p.native())) return FileKind::regular;
  if (dirs_.count(p.native())) return FileKind::folder;
  if (below_fresh_root(p)) return FileKind::none;
  return real_.kind(p);
}
std::error_code DryFileSystem::create_dirs(const std::filesystem::path& p) {
  for (std::filesystem::path d = p; !d.empty() && d != d.parent_path(); d = d.parent_path())
    dirs_.insert(d.native());
  return {};
}
std::error_code DryFileSystem::write_file(const std::filesystem::path& p, std::string_view) {
  written_.push_back(p);
  files_.insert(p.native());
  return {};
}
std::string DryFileSystem::read_file(const std::filesystem::path& p, std::error_code& ec) {
  return real_.read_file(p, ec);
}
std::error_code DryFileSystem::remove_tree(const std::filesystem::path&,
                                           const std::function<void()>&) {
  return {};
}
std::error_code DryFileSystem::rename(const std::filesystem::path&, const std::filesystem::path&) {
  return {};
}
std::error_code DryFileSystem::exchange(const std::filesystem::path&,
                                        const std::filesystem::path&) {
  return {};
}
std::vector<std::filesystem::path> DryFileSystem::list_folder(const std::filesystem::path& p,
                                                              std::error_code& ec) {
  if (below_fresh_root(p)) return {};
  return real_.list_folder(p, ec);
}

namespace {

// Says nothing, shows nothing; keeps the message a run would have shown.
class PreviewHost : public RunHost {
 public:
  explicit PreviewHost(bool numbering) : numbering_(numbering) {}
  void message(std::string_view text) override { shown = std::string(text); }
  bool numbering() override { return numbering_; }
  std::string shown;

 private:
  bool numbering_;
};

// Hands every piece's head and end to the real writer, which names it as the run would,
// and records the piece: its lines are counted, the first kept, none copied or written.
class RecordingStream : public PieceStream {
 public:
  RecordingStream(DiskSink& disk, std::string root_cp936, std::vector<PreviewPiece>& out)
      : disk_(disk), root_(std::move(root_cp936)), out_(out) {}

  WriteResult begin(const PieceHead& head) override {
    WriteResult w = disk_.begin(head);
    piece_ = PreviewPiece{};
    piece_.preamble = head.preamble;
    piece_.contents = head.contents;
    piece_.level = head.level;
    piece_.first_line = head.first_line + 1;
    return w;
  }
  bool add(std::string_view line, bool) override {
    if (piece_.line_count++ == 0) piece_.first_text = std::string(line);
    return true;
  }
  WriteResult end() override {
    WriteResult w = disk_.end();
    if (!w.ok) return w;
    std::string rel = w.target;
    if (rel.starts_with(root_)) rel.erase(0, root_.size());
    for (char& c : rel)
      if (c == kSeparator) c = '/';
    piece_.path = std::move(rel);
    out_.push_back(std::move(piece_));
    return w;
  }

 private:
  DiskSink& disk_;
  std::string root_;
  std::vector<PreviewPiece>& out_;
  PreviewPiece piece_;
};

}  // namespace

PreviewResult preview_split(const RunInputs& in, bool numbering) {
  FileSystem& real = in.fs ? *in.fs : native_fs();
  PreviewResult result;
  auto fail = [&](RunStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    return result;
  };
  // The run's own checks, in its order, with its messages.
  if (in.mark1.empty() && !in.plan) {
    const BookStatus s = check_source(in.source, real);
    if (s != BookStatus::ok) return fail(run_status(s), book_message(s, in.source));
    return fail(RunStatus::mark1_empty, std::string(lit::kMsgMark1Empty));
  }
  result.output_folder = output_folder_for(in.source);
  // The book is read as the run reads it: in blocks, two passes.
  OpenedBook book = loadsource(in.source, real, in.source_encoding);
  if (book.status != BookStatus::ok) return fail(run_status(book.status), book.message);

  // The run writes into a new, empty folder: so does the writer here, in the output
  // folder's name, whatever already lies there.
  DryFileSystem dry(real, result.output_folder);
  PreviewHost host(numbering);
  const Marks marks{in.mark1, in.mark2, in.mark3, in.match_case, in.plan};
  std::optional<DiskSink> disk;
  std::optional<RecordingStream> pieces;
  std::optional<StreamSplitter> splitter;
  std::optional<SplitterFeed> feed;
  StreamReport report;
  // Made anew, the pieces listed so far dropped, when the book must be read again.
  const auto fresh = [&](const BookSurvey& s) -> LineReceiver* {
    feed.reset();
    splitter.reset();
    pieces.reset();
    disk.reset();
    result.pieces.clear();
    disk.emplace(dry, result.output_folder);
    pieces.emplace(*disk, cp936_path(result.output_folder), result.pieces);
    splitter.emplace(marks, host, *pieces, s.line_count, s.preamble_end);
    splitter->start();
    feed.emplace(*splitter);
    return &*feed;
  };
  if (const BookStatus read = read_book(book, fresh, &report); read != BookStatus::ok)
    return fail(run_status(read), book.message);
  result.book_lines = report.line_count;
  const SplitOutcome outcome = splitter->finish();
  if (!outcome.completed)
    return fail(
        outcome.out_of_memory ? RunStatus::out_of_memory : RunStatus::write_failed,
        std::string(lit::kMsgCannotWrite) + outcome.failed_target + "\n" + outcome.failed_reason);
  return result;
}

}  // namespace filefg
