// The file system as the engine sees it, in native paths (UTF-8 bytes on POSIX, UTF-16 on
// Windows; the engine's names become native paths in encoding/paths.hpp). The operations
// sit behind one small interface so that tests can make a single one of them fail (a read
// error, a full disk) without a special disk. One implementation per system:
// fs_posix.cpp, fs_windows.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace filefg {

// The separator between folder names, in the engine's text.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// The longest file or folder name the file systems take, in native units: bytes of UTF-8
// on POSIX, UTF-16 units on Windows.
inline constexpr std::size_t kMaxNameUnits = 255;

// A path as UTF-8 for the terminal and for programs that take UTF-8 (on POSIX the
// native bytes themselves), and back: a UTF-8 argument as a native path.
std::string utf8_path(const std::filesystem::path& p);
std::filesystem::path path_from_utf8(std::string_view utf8);

// What a path names, a symbolic link followed.
enum class FileKind { none, regular, folder, other };

// This process's id.
long current_process_id();

// The real path of p: every link followed, "." and ".." gone; empty when p does not exist.
std::filesystem::path real_path(const std::filesystem::path& p);

// What a file is at one moment: enough to tell that it was changed in between.
struct FileStamp {
  std::uint64_t size = 0;
  std::int64_t modified_ns = 0;  // last modification, nanoseconds since the epoch
  std::uint64_t device = 0, inode = 0;
  bool operator==(const FileStamp&) const = default;
};

// A file open for reading at any offset, without a file position of its own.
class InFile {
 public:
  virtual ~InFile() = default;
  // Reads up to n bytes from offset into buf: fewer only at the end of the file. ec is set
  // on failure. Two threads may read at once (the reads keep no position).
  virtual std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n,
                              std::error_code& ec) = 0;
  // The file as it is now.
  virtual FileStamp stamp(std::error_code& ec) = 0;
};

// A run's own hidden folder, held. It is made by this process alone, exclusively, with a
// name no other run can pick (the caller's prefix, "partial-" and a suffix of this process's
// id, the time and random bytes; a name that is already there is never taken, another is
// tried), and a lock file beside it (the prefix, "lock-" and the same suffix) tells every
// other run, in any process, container or machine sharing the folder, that the hold is
// alive. While the hold lives, create_dirs, write_file, append_file and remove_tree of paths
// below the folder go from the folder's own handle one component at a time and never
// through a link, so nothing can be written outside it whatever someone puts in its place,
// and files below it are only ever created where none is. Dropping the hold removes and
// releases its lock; the folder itself must be gone or renamed by then.
class FolderHold {
 public:
  virtual ~FolderHold() = default;
  // The hidden folder.
  virtual const std::filesystem::path& path() const = 0;
  // The name beside it with another tag and the same suffix (the tag "old-": where a run
  // puts the previous tree aside), which the same lock covers.
  virtual std::filesystem::path beside(std::string_view tag) const = 0;
  // Whether the entry at path() is still the folder that was made, not something put in
  // its place.
  virtual bool intact() = 0;
  // After the folder's tree has taken another name (`now`): that name is the one held.
  virtual void moved_to(const std::filesystem::path& now) = 0;
};

// A run's own hidden file, held: the form of FolderHold for an output that is one file (an
// EPUB book). It is created by this process alone, exclusively, under the caller's prefix,
// "partial-" and a suffix of this run's own, with a lock file beside it ("lock-" and the same
// suffix), the same names and the same lock as a held folder's, so that claim_leftovers finds
// what a killed run left and never what a live one holds. Its bytes go through the hold's own
// handle, never through its name. commit() puts the whole file in its target's place in one
// step; a hold dropped before that removes the file. Either way the lock goes with the hold.
// One thread at a time.
class FileHold {
 public:
  virtual ~FileHold() = default;
  // The hidden file.
  virtual const std::filesystem::path& path() const = 0;
  // Adds the bytes at the end. A short write or a full disk is an error.
  virtual std::error_code write(std::string_view bytes) = 0;
  // Empties the file, for bytes that begin again.
  virtual std::error_code truncate() = 0;
  // Closes the file (a failed close is an error, as a failed write is) and renames it to
  // `target`, replacing a file or a link of that name; a folder there stays and is an error
  // (std::errc::is_a_directory). Once done, the file is the target's and the hold holds
  // nothing; a failed commit leaves the target as it was.
  virtual std::error_code commit(const std::filesystem::path& target) = 0;
};

// What runs left behind that no live run holds: their hidden folders (a new tree being
// written, or a previous tree put aside), each claimed with its run's lock, so that no
// other run takes it meanwhile. Dropping the claim removes the lock.
struct Leftover {
  std::filesystem::path path;
  bool aside = false;           // a previous tree put aside ("old-"), not a new one
  std::shared_ptr<void> claim;  // the lock, shared by the folders of one run
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Something exists at p and it is not a folder (a symbolic link is followed).
  virtual bool file_exists(const std::filesystem::path& p);
  virtual bool dir_exists(const std::filesystem::path& p);
  // A regular file, a folder, something else (device, FIFO, socket) or nothing.
  virtual FileKind kind(const std::filesystem::path& p);
  // The same for the entry itself: a symbolic link (a reparse point on Windows) is not
  // followed, and is `other`.
  virtual FileKind entry_kind(const std::filesystem::path& p);

  // Creates the folder and its missing parents; the error is returned, never thrown.
  virtual std::error_code create_dirs(const std::filesystem::path& p);

  // Writes the bytes to the file in one go, creating or replacing it. A short write, a
  // full disk or a failed close is an error, and a failed write leaves no partial file.
  virtual std::error_code write_file(const std::filesystem::path& p, std::string_view bytes);

  // Adds the bytes to the end of an existing file. A failure removes the file, as a failed
  // write_file leaves none: a piece is whole on disk or not there.
  virtual std::error_code append_file(const std::filesystem::path& p, std::string_view bytes);

  // Opens the file for reading in blocks; null with ec set on failure.
  virtual std::unique_ptr<InFile> open_read(const std::filesystem::path& p, std::error_code& ec);

  // Reads the whole file with one open; ec is set on failure.
  virtual std::string read_file(const std::filesystem::path& p, std::error_code& ec);

  // Deletes a folder with everything in it. A symbolic link is removed itself, never
  // followed, at any depth; a read-only folder of the user's is made writable as it goes.
  // Failures are returned, never thrown. `tick`, when given, is called every few dozen
  // entries, so a caller can keep a window answering while a large tree goes.
  virtual std::error_code remove_tree(const std::filesystem::path& p,
                                      const std::function<void()>& tick = {});

  // Renames a file or folder within one file system; fails when `to` exists (unless it is
  // an empty folder and `from` is a folder). A symbolic link is renamed itself.
  virtual std::error_code rename(const std::filesystem::path& from,
                                 const std::filesystem::path& to);

  // Swaps two existing names in one step, so that no moment sees either one missing.
  // std::errc::operation_not_supported where the system or the file system cannot.
  virtual std::error_code exchange(const std::filesystem::path& a, const std::filesystem::path& b);

  // The names of the entries of a folder (not their paths), in no particular order.
  virtual std::vector<std::filesystem::path> list_folder(const std::filesystem::path& p,
                                                         std::error_code& ec);

  // Makes and holds a new hidden folder in `parent` (see FolderHold); null with ec set on
  // failure.
  virtual std::unique_ptr<FolderHold> hold_new_folder(const std::filesystem::path& parent,
                                                      const std::filesystem::path& prefix,
                                                      std::error_code& ec);

  // Makes and holds a new hidden file in `parent` (see FileHold); null with ec set on
  // failure.
  virtual std::unique_ptr<FileHold> hold_new_file(const std::filesystem::path& parent,
                                                  const std::filesystem::path& prefix,
                                                  std::error_code& ec);

  // The hidden folders (or files: see FileHold) in `parent` named `prefix` and a tag
  // ("partial-" or "old-") that no live run holds, claimed (see Leftover). A folder of that form
  // with no lock beside it was left by a version of the program that made none, and is claimed as
  // well.
  virtual std::vector<Leftover> claim_leftovers(const std::filesystem::path& parent,
                                                const std::filesystem::path& prefix);
};

// The real file system.
FileSystem& native_fs();

}  // namespace filefg
