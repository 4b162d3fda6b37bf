// One split run from the source path to the files on disk.
#include "split/run.hpp"

#include <cstring>

#include "source/loader.hpp"
#include "split/disk_sink.hpp"
#include "split/resetdir.hpp"
#include "split/splitter.hpp"
#include "text/lines.hpp"
#include "text/literals.hpp"

namespace filefg {

namespace {

#ifndef _WIN32
// How many code page 936 bytes the UTF-8 character ending at s[end-1] takes: 1 for ASCII
// and for a character the code page lacks (it reads "?"), 2 otherwise. Sets *len to its
// length in UTF-8 bytes.
std::size_t cp936_width_of_last(const std::string& s, std::size_t end, std::size_t* len) {
  std::size_t b = end - 1;
  while (b > 0 && end - b < 4 && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) --b;
  *len = end - b;
  if (*len == 1) return 1;
  bool lossless = true;
  (void)cp936_path(std::filesystem::path(s.substr(b, end - b)), &lossless);
  return lossless ? 2 : 1;
}
#endif

}  // namespace

std::filesystem::path output_folder_for(const std::filesystem::path& source) {
  bool lossless = true;
  std::string s = cp936_path(source, &lossless);
  if (lossless) {
    s.resize(s.size() >= 4 ? s.size() - 4 : 0);
    s += lit::kOutputSuffix;
    s += kSeparator;
    return native_path(s);
  }
#ifdef _WIN32
  // A Windows path always has a code page 936 form with "?" in place of what it lacks.
  s.resize(s.size() >= 4 ? s.size() - 4 : 0);
  s += lit::kOutputSuffix;
  s += kSeparator;
  return native_path(s);
#else
  // The path holds characters without a code page 936 form: cut the same four bytes'
  // worth of characters from the native path, so that the folder still lies beside the
  // source under the source's own name.
  std::string n = source.native();
  std::size_t removed = 0;
  while (!n.empty() && removed < 4) {
    std::size_t len = 0;
    removed += cp936_width_of_last(n, n.size(), &len);
    n.resize(n.size() - len);
  }
  return std::filesystem::path(n + native_path(lit::kOutputSuffix).native() + kSeparator);
#endif
}

RunResult run_split(const RunInputs& in, RunHost& host) {
  FileSystem& fs = in.fs ? *in.fs : native_fs();
  RunResult result;
  auto fail = [&](RunStatus status, std::string message) {
    result.status = status;
    result.message = std::move(message);
    host.message(result.message);
    return result;
  };

  if (in.source.empty() || !fs.file_exists(in.source))
    return fail(RunStatus::source_missing, std::string(lit::kMsgSourceMissing));
  result.output_folder = output_folder_for(in.source);

  // The book is read before the output folder is reset, so that a book that cannot be
  // read leaves the output of an earlier run untouched.
  LoadResult loaded = loadsource(in.source, fs);
  if (loaded.status == LoadStatus::missing)
    return fail(RunStatus::source_missing, std::string(lit::kMsgSourceMissing));
  if (loaded.status == LoadStatus::unreadable)
    return fail(RunStatus::source_unreadable,
                std::string(lit::kMsgSourceUnreadable) + cp936_path(in.source));

  resetdir(result.output_folder, in.reset_mode, &host, fs);
  (void)fs.create_dirs(result.output_folder);

  // Every "?" becomes a blank: no "?" is left in any piece, title or name. A "?" byte is
  // never part of a double-byte character, so replacing the bytes in place gives what the
  // character-aware replace-all gives. The line list ends the text at its first zero byte.
  std::vector<unsigned char> heads;
  const std::vector<std::string_view> lines = split_lines_replacing(loaded.text, '?', ' ', &heads);

  if (in.mark1.empty()) return fail(RunStatus::mark1_empty, std::string(lit::kMsgMark1Empty));

  DiskSink sink(fs, result.output_folder, loaded.text);
  const SplitOutcome outcome =
      split_book(lines, Marks{in.mark1, in.mark2, in.mark3}, host, sink, heads);
  result.pieces_written = outcome.pieces_written;
  if (!outcome.completed) return fail(RunStatus::write_failed, outcome.failed_target);

  host.hide_progress();
  host.open_folder(result.output_folder);
  return result;
}

}  // namespace filefg
