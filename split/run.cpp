// One split run from the source path to the files on disk. The new tree is written into a
// hidden folder beside the output folder and takes the old tree's place only when every
// piece is written, so a run that fails, is cancelled or is killed leaves the previous
// output as it was.
#include "split/run.hpp"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <new>
#include <optional>
#include <unordered_set>
#include <vector>

#include "encoding/paths.hpp"
#include "source/book.hpp"
#include "split/disk_sink.hpp"
#include "split/file_names.hpp"
#include "split/run_epub.hpp"
#include "split/splitter.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

using Char = std::filesystem::path::value_type;

constexpr bool is_separator(Char c) {
#ifdef _WIN32
  return c == L'\\' || c == L'/' || c == L':';  // ':' ends a drive ("C:book.txt")
#else
  return c == '/';
#endif
}

// The position just after the last separator: where the file name begins.
std::size_t name_start(const NativeString& s) {
  std::size_t i = s.size();
  while (i > 0 && !is_separator(s[i - 1])) --i;
  return i;
}

bool ends_with_txt(const NativeString& name) {
  if (name.size() < 4) return false;
  const Char* e = name.data() + name.size() - 4;
  auto lower = [](Char c) { return c >= 'A' && c <= 'Z' ? static_cast<Char>(c + 32) : c; };
  return e[0] == '.' && lower(e[1]) == 't' && lower(e[2]) == 'x' && lower(e[3]) == 't';
}

// The manifest a run leaves in its output folder: the pieces it wrote, one per line.
constexpr std::string_view kManifestName = ".filefg-manifest";
constexpr std::string_view kManifestHeader = "filefg manifest 1: the files this program wrote\n";

NativeString ascii_native(std::string_view ascii) {
  return NativeString(ascii.begin(), ascii.end());
}

// The output folder without its trailing separator, split into its folder (with its
// separator, or empty) and its name.
struct FolderParts {
  NativeString dir, name;
};

FolderParts parts_of(const std::filesystem::path& output_folder) {
  NativeString s = output_folder.native();
  while (!s.empty() && is_separator(s.back())) s.pop_back();
  const std::size_t at = name_start(s);
  return {s.substr(0, at), s.substr(at)};
}

// Room kept after the hidden folders' common beginning for a tag ("partial-", "old-",
// "lock-") and a suffix of their run's own (a process id, the time and random bytes), so
// that every form of one output folder's hidden names begins alike and fits.
constexpr std::size_t kWorkTail = 56;

// ".<name>.": how the hidden names of an output folder begin.
NativeString work_prefix(const FolderParts& p) {
  NativeString name = p.name;
  fit_name(name, 2 + kWorkTail);
  return ascii_native(".") + name + ascii_native(".");
}

// Whether `inner` is `outer` or lies below it (both real paths).
bool lies_within(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  if (outer.empty() || inner.empty()) return false;
  const NativeString& i = inner.native();
  const NativeString& o = outer.native();
  if (i.size() < o.size() || i.compare(0, o.size(), o) != 0) return false;
  return i.size() == o.size() || is_separator(i[o.size()]) || is_separator(o.back());
}

class Run {
 public:
  Run(const RunInputs& in, RunHost& host)
      : in_(in), host_(host), fs_(in.fs ? *in.fs : native_fs()) {}

  RunResult go() {
    try {
      body();
    } catch (const std::bad_alloc&) {
      discard_partial();
      fail(RunStatus::out_of_memory,
           cannot_write(shown_folder(), std::make_error_code(std::errc::not_enough_memory)));
    } catch (const std::exception& e) {
      discard_partial();
      fail(RunStatus::write_failed,
           std::string(lit::kMsgCannotWrite) + shown_folder() + "\n" + e.what());
    } catch (...) {
      discard_partial();
      fail(RunStatus::write_failed,
           cannot_write(shown_folder(), std::make_error_code(std::errc::io_error)));
    }
    return result_;
  }

 private:
  void body() {
    // Nothing is touched before the inputs are known to be good, and the first pass over
    // the book (its head; the second pass learns the rest on its way) is made before
    // anything is touched: a book that cannot be read leaves everything as it was.
    if (in_.mark1.empty() && !in_.plan) {
      // A missing or odd source is told before an empty mark.
      const BookStatus s = check_source(in_.source, fs_);
      if (s != BookStatus::ok) return fail(run_status(s), book_message(s, in_.source));
      return fail(RunStatus::mark1_empty, std::string(lit::kMsgMark1Empty));
    }
    if (const BookStatus s = check_source(in_.source, fs_); s != BookStatus::ok)
      return fail(run_status(s), book_message(s, in_.source));
    if (in_.format == OutputFormat::epub)
      result_.output_file = epub_path_for(in_.source);
    else
      result_.output_folder = output_folder_for(in_.source);
    OpenedBook book = loadsource(in_.source, fs_, in_.source_encoding);
    if (book.status != BookStatus::ok) return fail(run_status(book.status), book.message);
    result_.source_encoding = book.survey.encoding;
    if (in_.format == OutputFormat::epub) return run_epub(in_, host_, fs_, book, result_);

    const FolderParts parts = parts_of(result_.output_folder);
    final_ = std::filesystem::path(parts.dir + parts.name);
    // A book that lies inside its own output (its real path, through any link) would be
    // deleted with the old tree: it is refused before anything is touched.
    if (const std::filesystem::path real = real_path(in_.source);
        lies_within(real, real_path(final_)) || inside_hidden(real, parts))
      return fail(RunStatus::source_inside_output,
                  std::string(lit::kMsgSourceInsideOutput) + cp936_path(in_.source));
    remove_leftovers(parts);

    std::error_code made;
    hold_ = fs_.hold_new_folder(
        parts.dir.empty() ? std::filesystem::path(".") : std::filesystem::path(parts.dir),
        std::filesystem::path(work_prefix(parts)), made);
    if (!hold_) return fail(RunStatus::write_failed, cannot_write(shown_folder(), made));
    partial_ = hold_->path();
    partial_made_ = true;

    // The second pass: the lines go to the heading state machine as they are read, and
    // each piece to its file as soon as its name is final. The pieces keep every byte of
    // their lines ("?" and zero bytes too); titles and names read "?" as a blank.
    // The files are written by a thread of their own while this one reads and decides.
    const Marks marks{in_.mark1, in_.mark2, in_.mark3, in_.match_case, in_.plan};
    std::optional<DiskSink> sink;
    std::optional<StreamSplitter> splitter;
    std::optional<SplitterFeed> feed;
    std::error_code restart_failed;
    // Asked again, after the whole book was surveyed, when its head misled the survey (a
    // "////" or an encoding further on): what was written goes, and the book is split
    // again into a fresh hidden folder.
    const auto fresh = [&](const BookSurvey& survey) -> LineReceiver* {
      if (sink) {
        feed.reset();
        splitter.reset();
        sink->cancel();
        sink.reset();
        restart_failed = emptied_partial();
      }
      result_.source_encoding = survey.encoding;
      sink.emplace(fs_, std::filesystem::path(partial_.native() + sep()), result_.output_folder,
                   in_.output_encoding,
                   in_.background_writer ? WriteThread::background : WriteThread::caller);
      splitter.emplace(marks, host_, *sink, survey.line_count, survey.preamble_end);
      // Nothing can be written: the stream is refused at its first line.
      if (restart_failed) return &refused_;
      splitter->start();
      feed.emplace(*splitter);
      return &*feed;
    };
    StreamReport report;
    const BookStatus read = read_book(book, fresh, &report);
    result_.bad_bytes = report.bad_bytes;
    result_.first_bad_line = report.first_bad_line;
    result_.zero_bytes = report.zero_bytes;
    if (restart_failed) {
      sink->cancel();
      return fail_discarding(RunStatus::write_failed, cannot_write(shown_folder(), restart_failed));
    }
    if (read != BookStatus::ok) {
      sink->cancel();  // the hidden folder is ours again
      return fail_discarding(run_status(read), book.message);
    }
    const SplitOutcome outcome = splitter->finish();
    if (outcome.cancelled) sink->cancel();
    // Every file on disk, or the first that failed: it comes before anything the splitter
    // saw later in the book.
    const WriteResult written = sink->finish();
    result_.pieces_written = sink->pieces_done();
    result_.headings = outcome.headings;
    if (!written.ok)
      return fail_discarding(
          written.code == std::errc::not_enough_memory ? RunStatus::out_of_memory
                                                       : RunStatus::write_failed,
          std::string(lit::kMsgCannotWrite) + written.target + "\n" + written.error);
    if (outcome.cancelled) return cancel();
    if (!outcome.completed) {
      const std::string& target =
          outcome.failed_target.empty() ? shown_folder() : outcome.failed_target;
      return fail_discarding(
          outcome.out_of_memory ? RunStatus::out_of_memory : RunStatus::write_failed,
          std::string(lit::kMsgCannotWrite) + target + "\n" + outcome.failed_reason);
    }

    // The manifest of what this run wrote: the next run tells the user's own files in the
    // output folder from the pieces by it.
    if (const std::error_code ec = fs_.write_file(
            std::filesystem::path(partial_.native() + sep() + native_path(kManifestName).native()),
            std::string(kManifestHeader) + sink->written_list()))
      return fail_discarding(RunStatus::write_failed,
                             cannot_write(shown_folder() + std::string(kManifestName), ec));

    if (in_.reset_mode == ResetMode::create_after_pause) {
      host_.pause(std::chrono::milliseconds(1000));
      host_.let_events_run();
    }
    if (host_.cancel_requested() || !host_.keep_new_output()) return cancel();

    std::filesystem::path old;  // where the previous tree lies once the new one is in place
    if (const std::error_code ec = swap_in(old))
      return fail_discarding(RunStatus::write_failed, cannot_write(shown_folder(), ec));
    partial_made_ = false;

    // What the user put in the output folder goes into the new tree at the same place;
    // the previous tree is deleted only once nothing of theirs is left in it.
    std::error_code carried;
    if (!old.empty()) carried = carry_users_files(old);

    host_.hide_progress();
    host_.open_folder(result_.output_folder);
    // The previous tree goes last, with the window answering meanwhile: a tree of tens of
    // thousands of files takes seconds to delete. One that cannot be removed is told, with
    // where it lies: nothing is left behind unsaid.
    if (!old.empty()) {
      std::error_code ec = carried;
      if (ec) {
        // Files of the user's are still in it: it goes beside the output folder under a
        // name of its own, which no later run takes for one of its hidden folders.
        for (int n = 1; n < 100; ++n) {
          const std::string tag = n == 1 ? std::string(lit::kOldCopy)
                                         : std::string(lit::kOldCopyN) + std::to_string(n) + ")";
          const std::filesystem::path aside(final_.native() + native_path(tag).native());
          if (fs_.entry_kind(aside) != FileKind::none) continue;
          if (!fs_.rename(old, aside)) old = aside;
          break;
        }
      } else {
        ec = fs_.remove_tree(old, [this] { host_.let_events_run(); });
      }
      if (ec) {
        result_.old_tree_left = old;
        host_.message(std::string(lit::kMsgOldTreeLeft) + cp936_path(old) + "\n" + error_text(ec));
      }
    }
    hold_.reset();
  }

  // The hidden folder emptied for a book read again, its hold kept.
  std::error_code emptied_partial() {
    std::error_code ec;
    for (const std::filesystem::path& name : fs_.list_folder(partial_, ec))
      if (const std::error_code r = fs_.remove_tree(partial_ / name)) return r;
    return ec;
  }

  // Puts the finished hidden tree in the output folder's place, once it is seen to be still
  // the folder this run made (not something put in its place meanwhile). When a folder (or
  // a link to one) is there, the two trade places in one step where the file system can,
  // else the old one is renamed aside first; `old` is then where it lies, under a name its
  // lock still covers. Anything else in the way (a file, a dangling link) is not ours to
  // remove, and the rename fails.
  std::error_code swap_in(std::filesystem::path& old) {
    if (!hold_->intact()) return std::make_error_code(std::errc::operation_not_permitted);
    if (fs_.kind(final_) != FileKind::folder) {
      const std::error_code ec = fs_.rename(partial_, final_);
      if (!ec) hold_->moved_to(final_);
      return ec;
    }
    const std::filesystem::path aside = hold_->beside("old-");
    std::error_code ec = fs_.exchange(partial_, final_);
    if (!ec) {
      hold_->moved_to(final_);
      // The previous tree, now under the hidden name, is renamed aside at once.
      old = fs_.rename(partial_, aside) ? partial_ : aside;
      return {};
    }
    if (ec != std::errc::operation_not_supported) return ec;
    if ((ec = fs_.rename(final_, aside))) return ec;
    if ((ec = fs_.rename(partial_, final_))) {
      (void)fs_.rename(aside, final_);  // the previous tree back in its place
      return ec;
    }
    hold_->moved_to(final_);
    old = aside;
    return {};
  }

  // The previous tree's own entries: what its manifest names (every piece, and the folders
  // they lie in), or, for a tree an older version wrote without one, every ".txt" file.
  struct Previous {
    bool manifest = false;
    std::unordered_set<NativeString> files, folders;
    bool ours_file(const NativeString& rel) const {
      return manifest ? files.count(rel) != 0 : ends_with_txt(rel);
    }
    bool ours_folder(const NativeString& rel) const { return !manifest || folders.count(rel) != 0; }
  };

  Previous previous_of(const std::filesystem::path& old) {
    Previous prev;
    std::error_code ec;
    const std::string text = fs_.read_file(
        std::filesystem::path(old.native() + sep() + native_path(kManifestName).native()), ec);
    if (ec || text.compare(0, kManifestHeader.size(), kManifestHeader) != 0) return prev;
    prev.manifest = true;
    for (std::size_t at = kManifestHeader.size(); at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      if (end > at) {
        NativeString rel = path_from_utf8(text.substr(at, end - at)).native();
        for (auto& c : rel)
          if (c == '/') c = std::filesystem::path::preferred_separator;
        prev.files.insert(rel);
        for (std::size_t cut = name_start(rel); cut > 1; cut = name_start(rel.substr(0, cut - 1)))
          prev.folders.insert(rel.substr(0, cut - 1));
      }
      at = end + 1;
    }
    return prev;
  }

  // A free name for `rel` in the new tree: itself, or its name with " (旧)" (then " (旧 2)",
  // ...) before its extension.
  std::filesystem::path free_name(const NativeString& rel) {
    std::filesystem::path dest(final_.native() + sep() + rel);
    if (fs_.entry_kind(dest) == FileKind::none) return dest;
    const std::size_t at = name_start(rel);
    const NativeString name = rel.substr(at);
    const std::size_t dot = name.rfind('.');
    const NativeString stem = dot == NativeString::npos || dot == 0 ? name : name.substr(0, dot);
    const NativeString ext = stem.size() == name.size() ? NativeString() : name.substr(dot);
    for (int n = 1;; ++n) {
      const std::string tag = n == 1 ? std::string(lit::kOldCopy)
                                     : std::string(lit::kOldCopyN) + std::to_string(n) + ")";
      dest = std::filesystem::path(final_.native() + sep() + rel.substr(0, at) + stem +
                                   native_path(tag).native() + ext);
      if (fs_.entry_kind(dest) == FileKind::none) return dest;
    }
  }

  // Moves every file and folder of the previous tree that is the user's own into the new
  // tree at the same place; a piece of the new tree of the same name wins, and the user's
  // file goes beside it as "name (旧).ext". The first failure is returned: the previous
  // tree then stays where it is, with whatever could not be moved.
  std::error_code carry_users_files(const std::filesystem::path& old) {
    const Previous prev = previous_of(old);
    std::error_code first;
    const NativeString manifest = native_path(kManifestName).native();
    // rel: the folder below both trees ("" for their tops); all_users: it is the user's.
    std::function<void(const NativeString&, bool)> walk = [&](const NativeString& rel,
                                                              bool all_users) {
      std::error_code ec;
      const std::filesystem::path dir(rel.empty() ? old.native() : old.native() + sep() + rel);
      for (const std::filesystem::path& name : fs_.list_folder(dir, ec)) {
        const NativeString r = rel.empty() ? name.native() : rel + sep() + name.native();
        if (rel.empty() && name.native() == manifest) continue;
        const std::filesystem::path from(old.native() + sep() + r);
        const FileKind k = fs_.entry_kind(from);
        const std::filesystem::path here(final_.native() + sep() + r);
        if (k == FileKind::folder) {
          const bool ours = !all_users && prev.ours_folder(r);
          if (ours || fs_.entry_kind(here) == FileKind::folder) {
            walk(r, !ours);  // the new tree has it too: what is the user's inside goes in
            continue;
          }
        } else if (!all_users && prev.ours_file(r)) {
          continue;  // a piece of the previous run
        }
        const std::filesystem::path to = free_name(r);
        std::error_code made = fs_.create_dirs(to.parent_path());
        if (!made) made = fs_.rename(from, to);
        if (made && !first) first = made;
        if (!made) ++result_.kept;
      }
      if (ec && !first) first = ec;
    };
    walk(NativeString(), false);
    return first;
  }

  // Hidden folders that earlier runs of this book left when they were killed, claimed with
  // their runs' locks (a live run's are left alone). A tree put aside while the output
  // folder is missing is the previous output: it goes back.
  void remove_leftovers(const FolderParts& parts) {
    const std::filesystem::path dir =
        parts.dir.empty() ? std::filesystem::path(".") : std::filesystem::path(parts.dir);
    for (const Leftover& l : fs_.claim_leftovers(dir, std::filesystem::path(work_prefix(parts)))) {
      if (l.aside && fs_.kind(final_) == FileKind::none && !fs_.rename(l.path, final_)) continue;
      (void)fs_.remove_tree(l.path);
    }
  }

  // Whether the real path lies in one of the output folder's hidden folders.
  static bool inside_hidden(const std::filesystem::path& real, const FolderParts& parts) {
    const std::filesystem::path dir = real_path(
        parts.dir.empty() ? std::filesystem::path(".") : std::filesystem::path(parts.dir));
    if (dir.empty() || !lies_within(real, dir)) return false;
    const NativeString rest = real.native().substr(dir.native().size());
    std::size_t b = 0;
    while (b < rest.size() && is_separator(rest[b])) ++b;
    const NativeString prefix = work_prefix(parts);
    return rest.compare(b, prefix.size(), prefix) == 0;
  }

  void cancel() {
    discard_partial();
    result_.status = RunStatus::cancelled;
  }

  void discard_partial() {
    if (!partial_made_) return;
    partial_made_ = false;
    (void)fs_.remove_tree(partial_);
    hold_.reset();
  }

  void fail(RunStatus status, std::string message) {
    result_.status = status;
    result_.message = std::move(message);
    host_.message(result_.message);
  }

  void fail_discarding(RunStatus status, std::string message) {
    discard_partial();
    fail(status, std::move(message));
  }

  static std::string cannot_write(const std::string& target, const std::error_code& ec) {
    return std::string(lit::kMsgCannotWrite) + target + "\n" + error_text(ec);
  }

  std::string shown_folder() const {
    return cp936_path(in_.format == OutputFormat::epub ? result_.output_file
                                                       : result_.output_folder);
  }

  static NativeString sep() { return NativeString(1, std::filesystem::path::preferred_separator); }

  // Takes no line: the stream of a book whose hidden folder could not be made again.
  struct Refused final : LineReceiver {
    bool line(std::string_view, unsigned char, bool) override { return false; }
  };

  const RunInputs& in_;
  RunHost& host_;
  FileSystem& fs_;
  RunResult result_;
  Refused refused_;
  std::filesystem::path final_;    // the output folder, without its trailing separator
  std::filesystem::path partial_;  // the hidden folder the new tree is written into
  std::unique_ptr<FolderHold> hold_;
  bool partial_made_ = false;
};

}  // namespace

std::filesystem::path output_folder_for(const std::filesystem::path& source) {
  const NativeString& s = source.native();
  const std::size_t at = name_start(s);
  NativeString name = s.substr(at);
  if (ends_with_txt(name)) name.resize(name.size() - 4);
  const NativeString suffix = native_path(lit::kOutputSuffix).native();
  fit_name(name, suffix.size());
  return std::filesystem::path(s.substr(0, at) + name + suffix +
                               std::filesystem::path::preferred_separator);
}

std::filesystem::path epub_path_for(const std::filesystem::path& source) {
  const NativeString& s = source.native();
  const std::size_t at = name_start(s);
  NativeString name = s.substr(at);
  if (ends_with_txt(name)) name.resize(name.size() - 4);
  const NativeString ext = ascii_native(".epub");
  fit_name(name, ext.size());
  return std::filesystem::path(s.substr(0, at) + name + ext);
}

std::filesystem::path hidden_prefix_for(const std::filesystem::path& output_folder) {
  const FolderParts p = parts_of(output_folder);
  return std::filesystem::path(p.dir + work_prefix(p));
}

RunStatus run_status(BookStatus status) {
  switch (status) {
    case BookStatus::ok:
      return RunStatus::done;
    case BookStatus::missing:
      return RunStatus::source_missing;
    case BookStatus::not_regular:
      return RunStatus::source_not_regular;
    case BookStatus::unreadable:
      return RunStatus::source_unreadable;
    case BookStatus::changed:
      return RunStatus::source_changed;
  }
  return RunStatus::source_unreadable;
}

RunResult run_split(const RunInputs& in, RunHost& host) {
  return Run(in, host).go();
}

}  // namespace filefg
