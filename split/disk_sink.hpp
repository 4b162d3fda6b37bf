// The writer that puts pieces on disk under the output folder, streamed line by line
// through one write buffer (a piece smaller than the buffer is one write), folders created
// as needed, and a target path already written in this run never overwritten (the later
// piece gets "name (2)", "name (3)", ...; so does a folder whose name another volume or
// chapter heading took first, so that two volumes' chapters never mix). Names
// follow the rules of file_names.hpp, decided from the names alone; the FileSystem is the
// only way the writer reaches the disk. The files may be written by a thread of their own
// (split/background_writer.hpp) while the caller goes on with the book.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/fs.hpp"
#include "split/background_writer.hpp"
#include "split/pieces.hpp"

namespace filefg {

namespace detail {

// A set of names held as views into large chunks of one arena: a book of 200,000 chapters
// keeps 200,000 names, and one allocation per name would cost more than the names.
class NameSet {
 public:
  using Char = std::filesystem::path::value_type;
  using View = std::basic_string_view<Char>;

  bool contains(View name) const { return set_.count(name) != 0; }
  void insert(View name);

 private:
  static constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::unique_ptr<Char[]>> chunks_;
  std::vector<std::unique_ptr<Char[]>> big_;
  std::size_t used_ = kChunk;  // in the last chunk; a full chunk forces a new one
  std::unordered_set<View> set_;
};

}  // namespace detail

// Who carries out the writes: the caller, each before its call returns, or a thread of
// the sink's own, in order, a failure then told at a later call or by finish().
enum class WriteThread { caller, background };

class DiskSink : public PieceStream {
 public:
  // root: the folder written into, ending with a separator. shown_root: the folder the
  // targets are reported under (the output folder the user will look in, when root is the
  // hidden folder a run writes into); empty: root.
  // encoding: how the text is written. thread: who writes; with a background thread the
  // folders are still made by the caller's, beside the writes (the file system must allow
  // that), and nobody else is to use the file system until finish() or cancel() returns.
  DiskSink(FileSystem& fs, std::filesystem::path root, const std::filesystem::path& shown_root = {},
           OutputEncoding encoding = OutputEncoding::gbk, WriteThread thread = WriteThread::caller);

  WriteResult begin(const PieceHead& head) override;
  bool add(std::string_view line, bool crlf) override;
  WriteResult end() override;

  // Waits until everything handed over is on disk: ok, or the first write that failed
  // (its target and reason), after which nothing more was written.
  WriteResult finish();
  // Drops the writes not yet carried out and waits for the one under way.
  void cancel();
  // Pieces written whole, once finish() has returned.
  std::size_t pieces_done() const;
  // The paths below the root of every piece written, in UTF-8, one per line, in the order
  // they were written: what the run puts in the output folder's manifest.
  const std::string& written_list() const { return written_list_; }

 private:
  // Takes the piece's folders: their native form and shown form, created once; a folder
  // name another heading took first gets " (n)".
  void enter_folder(const PieceHead& piece);
  // Writes out the buffer (and `more` behind it); false on failure, noted in current_.
  // ends: these are the piece's last bytes.
  bool flush(std::string_view more = {}, bool ends = false);
  bool fail(const std::error_code& ec);
  // The background writer's first failure as a result.
  WriteResult background_failure() const;
  // Takes the background writer's failure as the current piece's outcome; false.
  bool fail_as_background();
  // Waits until the writer has carried out everything handed over, so that the caller may
  // write itself; false (the failure taken) when a write failed.
  bool writer_idle();

  // Appends the line and CR LF to the buffer in the output encoding.
  void append_line(std::string_view line);

  FileSystem& fs_;
  OutputEncoding encoding_;
  std::filesystem::path root_;
  std::string root_cp936_;
  detail::NameSet written_;  // native target paths of this run, relative to the root
  std::string written_list_;
  std::unordered_map<std::filesystem::path::string_type, unsigned>
      next_copy_;  // next "(n)" to try per target
  std::unordered_set<std::filesystem::path::string_type> folders_made_;
  // Each folder (its path below the root) and the line of the heading it belongs to.
  std::unordered_map<std::filesystem::path::string_type, std::size_t> folder_owner_;
  std::string buffer_;            // the piece's bytes not yet written, reused from piece to piece
  std::filesystem::path target_;  // of the piece begun last
  std::filesystem::path::string_type key_;  // its path below the root
  WriteResult current_;                     // its outcome so far
  bool created_ = false;                    // its file exists: further bytes are appended
  bool preamble_ = false;                   // it is the preamble
  std::string last_folder_;                 // the folder names of the piece before, as given
  std::filesystem::path::string_type last_folder_native_;  // ... as named on disk
  std::string last_folder_shown_;                          // ... as named on disk, code page 936
  bool last_folder_plain_ = true;                 // every component of it passed the writer's check
  std::size_t pieces_done_ = 0;                   // written by the caller's thread
  std::unique_ptr<BackgroundWriter> background_;  // null: the caller writes
};

}  // namespace filefg
