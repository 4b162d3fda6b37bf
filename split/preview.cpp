// The preview: the split decisions and the real writer over a file system that writes
// nothing, with every piece recorded on its way to the writer.
#include "split/preview.hpp"

#include "source/loader.hpp"
#include "split/disk_sink.hpp"
#include "split/splitter.hpp"
#include "text/lines.hpp"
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
  if (files_.count(p)) return FileKind::regular;
  if (dirs_.count(p)) return FileKind::folder;
  if (below_fresh_root(p)) return FileKind::none;
  return real_.kind(p);
}
std::error_code DryFileSystem::create_dirs(const std::filesystem::path& p) {
  for (std::filesystem::path d = p; !d.empty() && d != d.parent_path(); d = d.parent_path())
    dirs_.insert(d);
  return {};
}
std::error_code DryFileSystem::write_file(const std::filesystem::path& p, std::string_view) {
  written_.push_back(p);
  files_.insert(p);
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

// Hands every piece to the real writer and records what it did with it.
class RecordingSink : public PieceSink {
 public:
  RecordingSink(PieceSink& inner, std::string root_cp936, std::vector<PreviewPiece>& out)
      : inner_(inner), root_(std::move(root_cp936)), out_(out) {}

  WriteResult write(const Piece& piece) override {
    WriteResult w = inner_.write(piece);
    if (!w.ok) return w;
    PreviewPiece p;
    p.preamble = piece.preamble;
    p.level = piece.level;
    p.first_line = piece.first_line + 1;
    p.line_count = piece.lines.size();
    if (!piece.lines.empty()) p.first_text = std::string(piece.lines.front());
    std::string rel = w.target;
    if (rel.starts_with(root_)) rel.erase(0, root_.size());
    for (char& c : rel)
      if (c == kSeparator) c = '/';
    p.path = std::move(rel);
    out_.push_back(std::move(p));
    return w;
  }

 private:
  PieceSink& inner_;
  std::string root_;
  std::vector<PreviewPiece>& out_;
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
  if (SourceCheck c = check_source(in.source, real); c.status != RunStatus::done)
    return fail(c.status, std::move(c.message));
  if (in.mark1.empty()) return fail(RunStatus::mark1_empty, std::string(lit::kMsgMark1Empty));
  result.output_folder = output_folder_for(in.source);
  LoadResult loaded = loadsource(in.source, real);
  if (loaded.status == LoadStatus::missing)
    return fail(RunStatus::source_missing, std::string(lit::kMsgSourceMissing));
  if (loaded.status == LoadStatus::unreadable)
    return fail(RunStatus::source_unreadable,
                std::string(lit::kMsgSourceUnreadable) + cp936_path(in.source));

  std::vector<unsigned char> heads;
  const std::vector<std::string_view> lines = split_lines_replacing(loaded.text, '?', ' ', &heads);
  result.book_lines = lines.size();

  // The run writes into a new, empty folder: so does the writer here, in the output
  // folder's name, whatever already lies there.
  DryFileSystem dry(real, result.output_folder);
  DiskSink disk(dry, result.output_folder, loaded.text);
  RecordingSink sink(disk, cp936_path(result.output_folder), result.pieces);
  PreviewHost host(numbering);
  const SplitOutcome outcome =
      split_book(lines, Marks{in.mark1, in.mark2, in.mark3, in.match_case}, host, sink, heads);
  if (!outcome.completed)
    return fail(
        outcome.out_of_memory ? RunStatus::out_of_memory : RunStatus::write_failed,
        std::string(lit::kMsgCannotWrite) + outcome.failed_target + "\n" + outcome.failed_reason);
  return result;
}

}  // namespace filefg
