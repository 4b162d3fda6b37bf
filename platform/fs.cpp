// The real file system behind FileSystem, and the conversion of code page 936 names to
// native paths. Reads and writes go straight to the system calls: one open, one read or
// write loop, a checked close; a failed write removes the file it was writing. Handles
// are closed by their owners' destructors, and every call interrupted by a signal goes
// again through one retry helper. Nothing here throws: every failure comes back as an
// error code.
#include "platform/fs.hpp"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#include "platform/cp936.hpp"
#include "text/utf8.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2 where the C library has it
#endif

namespace fs = std::filesystem;

namespace filefg {
namespace {

void append_cp936(std::string& out, char32_t cp, bool& lossless) {
  const std::uint16_t g = cp936_encode(cp);
  if (cp == 0) {
    out.push_back('\0');
  } else if (g == 0) {
    out.push_back('?');
    lossless = false;
  } else if (g < 0x100) {
    out.push_back(static_cast<char>(g));
  } else {
    out.push_back(static_cast<char>(g >> 8));
    out.push_back(static_cast<char>(g & 0xFF));
  }
}

#ifdef _WIN32
// The system's error, as the portable condition callers test for where there is one (a
// missing file, a full disk, a refused access), else as the system's own code.
std::error_code win_error(DWORD e) {
  switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
      return std::make_error_code(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return std::make_error_code(std::errc::permission_denied);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return std::make_error_code(std::errc::no_space_on_device);
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return std::make_error_code(std::errc::file_exists);
    case ERROR_DIR_NOT_EMPTY:
      return std::make_error_code(std::errc::directory_not_empty);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return std::make_error_code(std::errc::not_enough_memory);
    default:
      return {static_cast<int>(e), std::system_category()};
  }
}

std::error_code last_error() {
  return win_error(GetLastError());
}

// The attributes and the kind of what p names, a symbolic link followed to its target;
// false when nothing is there (a dangling link included).
bool target_info(const fs::path& p, DWORD& attrs, DWORD& type) {
  const HANDLE h = CreateFileW(p.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  type = GetFileType(h);
  CloseHandle(h);
  attrs = info.dwFileAttributes;
  return ok;
}

// Removes what is at p, a folder with everything in it. A symbolic link or junction (a
// reparse point) is removed itself and never entered, so a link inside the tree cannot
// lead the removal out of it. Read-only files are made writable first, as Explorer does.
// Goes on past a failure; the first one is kept. tick, when given, is called every 64
// entries.
void remove_entry(const std::wstring& p, const std::function<void()>& tick, unsigned& count,
                  std::error_code& first) {
  auto keep = [&](std::error_code ec) {
    if (ec && !first) first = ec;
  };
  const DWORD attrs = GetFileAttributesW(p.c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) keep(win_error(e));
    return;
  }
  if (attrs & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(p.c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!DeleteFileW(p.c_str())) keep(last_error());
  } else {
    if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
      // The names are taken first: a folder is not changed while it is being read.
      std::vector<std::wstring> children;
      WIN32_FIND_DATAW entry;
      const HANDLE find = FindFirstFileW((p + L"\\*").c_str(), &entry);
      if (find == INVALID_HANDLE_VALUE) {
        keep(last_error());
      } else {
        do {
          const std::wstring name = entry.cFileName;
          if (name != L"." && name != L"..") children.push_back(p + L"\\" + name);
        } while (FindNextFileW(find, &entry));
        if (GetLastError() != ERROR_NO_MORE_FILES) keep(last_error());
        FindClose(find);
      }
      for (const std::wstring& c : children) remove_entry(c, tick, count, first);
    }
    if (!RemoveDirectoryW(p.c_str())) keep(last_error());
  }
  if (++count % 64 == 0 && tick) tick();
}
#else
std::error_code errno_code(int e) {
  return {e, std::generic_category()};
}

// UTF-8 bytes as code page 936; a character the code page lacks, or a byte that is no
// UTF-8, becomes "?" and clears ok.
std::string utf8_to_cp936(const std::string& s, bool& ok) {
  std::string out;
  out.reserve(s.size());
  const auto* r = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = r + s.size();
  while (r < e) {
    if (*r < 0x80) {
      out.push_back(static_cast<char>(*r++));
      continue;
    }
    char32_t cp;
    r += decode_utf8(r, e, cp);  // U+FFFD for a malformed byte; the code page lacks it
    append_cp936(out, cp, ok);
  }
  return out;
}
#endif

#ifndef _WIN32
// Removes p and, when it is a folder (not a link to one), everything below it first,
// calling tick every few dozen entries. Goes on past a failure; the first one is kept.
void remove_walk(const fs::path& p, const std::function<void()>& tick, unsigned& count,
                 std::error_code& first) {
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(p, ec);
  if (ec || !fs::exists(st)) {
    if (ec && ec != std::errc::no_such_file_or_directory && !first) first = ec;
    return;
  }
  if (fs::is_directory(st)) {
    // The names are taken first: a folder is not changed while it is being read.
    std::vector<fs::path> children;
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
      children.push_back(it->path());
    if (ec && !first) first = ec;
    for (const fs::path& c : children) remove_walk(c, tick, count, first);
  }
  fs::remove(p, ec);
  if (ec && !first) first = ec;
  if (++count % 64 == 0) tick();
}
#endif

}  // namespace

fs::path native_path(std::string_view cp936) {
#ifdef _WIN32
  const std::u16string wide = ansi_to_wide(cp936);
  return fs::path(std::wstring(wide.begin(), wide.end()));
#else
  return fs::path(ansi_to_utf8(cp936));
#endif
}

std::string cp936_path(const fs::path& p, bool* lossless) {
  bool ok = true;
  std::string out;
#ifdef _WIN32
  const std::wstring& w = p.native();
  out.reserve(w.size() * 2);
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t cp = static_cast<char16_t>(w[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size() && w[i + 1] >= 0xDC00 &&
        w[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(w[i + 1]) - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacementChar;
    }
    append_cp936(out, cp, ok);
  }
#else
  // POSIX names are bytes; they are read as UTF-8, a byte that is not becomes "?".
  out = utf8_to_cp936(p.native(), ok);
#endif
  if (lossless) *lossless = ok;
  return out;
}

std::string utf8_path(const fs::path& p) {
#ifdef _WIN32
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
#else
  return p.native();
#endif
}

fs::path path_from_utf8(std::string_view utf8) {
#ifdef _WIN32
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
#else
  return fs::path(std::string(utf8));
#endif
}

std::string error_text(const std::error_code& ec) {
  try {
#ifdef _WIN32
    // The system's messages come in the ANSI code page already.
    return ec.message();
#else
    // The C library's messages are in the locale's encoding: ASCII, or UTF-8 in a
    // translated locale.
    bool ok = true;
    return utf8_to_cp936(ec.message(), ok);
#endif
  } catch (...) {
    return std::to_string(ec.value());
  }
}

long current_process_id() {
#ifdef _WIN32
  return static_cast<long>(GetCurrentProcessId());
#else
  return static_cast<long>(::getpid());
#endif
}

bool process_running(long pid) {
  if (pid <= 0) return false;
#ifdef _WIN32
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
#else
  // A process of another user answers EPERM: it runs all the same.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

#ifdef _WIN32

bool FileSystem::file_exists(const fs::path& p) {
  DWORD attrs, type;
  return target_info(p, attrs, type) && !(attrs & FILE_ATTRIBUTE_DIRECTORY);
}

bool FileSystem::dir_exists(const fs::path& p) {
  DWORD attrs, type;
  return target_info(p, attrs, type) && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

FileKind FileSystem::kind(const fs::path& p) {
  DWORD attrs, type;
  if (!target_info(p, attrs, type)) return FileKind::none;
  if (attrs & FILE_ATTRIBUTE_DIRECTORY) return FileKind::folder;
  return type == FILE_TYPE_DISK ? FileKind::regular : FileKind::other;
}

std::error_code FileSystem::create_dirs(const fs::path& p) {
  try {
    if (p.empty() || dir_exists(p)) return {};
    const fs::path parent = p.parent_path();
    if (!parent.empty() && parent != p) {
      if (const std::error_code ec = create_dirs(parent)) return ec;
    }
    if (CreateDirectoryW(p.c_str(), nullptr)) return {};
    const std::error_code ec = last_error();
    if (dir_exists(p)) return {};  // made meanwhile by someone else
    if (ec == std::errc::file_exists || file_exists(p))
      return std::make_error_code(std::errc::not_a_directory);
    return ec;
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

std::error_code FileSystem::remove_tree(const fs::path& p, const std::function<void()>& tick) {
  std::error_code first;
  try {
    // Trailing separators would make the folder's own name empty.
    std::wstring w = p.native();
    while (w.size() > 1 && (w.back() == L'\\' || w.back() == L'/') && w[w.size() - 2] != L':')
      w.pop_back();
    unsigned count = 0;
    remove_entry(w, tick, count, first);
  } catch (const std::bad_alloc&) {
    first = std::make_error_code(std::errc::not_enough_memory);
  }
  return first;
}

#else

bool FileSystem::file_exists(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && fs::exists(st) && !fs::is_directory(st);
}

bool FileSystem::dir_exists(const fs::path& p) {
  std::error_code ec;
  return fs::is_directory(fs::status(p, ec));
}

std::error_code FileSystem::create_dirs(const fs::path& p) {
  try {
    // The folder is made first and its parents only when they are missing: a run makes a
    // thousand folders whose parent is there, one system call each.
    if (p.empty()) return {};
    if (::mkdir(p.c_str(), 0777) == 0) return {};
    int err = errno;
    if (err == ENOENT) {
      const fs::path parent = p.parent_path();
      if (parent.empty() || parent == p) return std::error_code(err, std::generic_category());
      if (const std::error_code ec = create_dirs(parent)) return ec;
      if (::mkdir(p.c_str(), 0777) == 0) return {};
      err = errno;
    }
    if (err == EEXIST) {
      // There already, or made meanwhile by someone else; a file of that name is no folder.
      if (dir_exists(p)) return {};
      return std::make_error_code(std::errc::not_a_directory);
    }
    return std::error_code(err, std::generic_category());
  } catch (const std::bad_alloc&) {
    return std::make_error_code(std::errc::not_enough_memory);
  }
}

FileKind FileSystem::kind(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  if (ec || !fs::exists(st)) return FileKind::none;
  if (fs::is_regular_file(st)) return FileKind::regular;
  if (fs::is_directory(st)) return FileKind::folder;
  return FileKind::other;
}

std::error_code FileSystem::remove_tree(const fs::path& p, const std::function<void()>& tick) {
  std::error_code ec;
  try {
    if (tick) {
      unsigned count = 0;
      remove_walk(p, tick, count, ec);
    } else {
      // remove_all deletes a symbolic link itself and never descends through one.
      fs::remove_all(p, ec);
    }
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return ec;
}

#endif

std::vector<fs::path> FileSystem::list_folder(const fs::path& p, std::error_code& ec) {
  std::vector<fs::path> names;
  ec.clear();
  try {
    for (fs::directory_iterator it(p, ec), end; !ec && it != end; it.increment(ec))
      names.push_back(it->path().filename());
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return names;
}

#ifdef _WIN32

std::error_code FileSystem::rename(const fs::path& from, const fs::path& to) {
  // No MOVEFILE_REPLACE_EXISTING: a name in the way is never replaced.
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
  return last_error();
}

std::error_code FileSystem::exchange(const fs::path&, const fs::path&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

#else

std::error_code FileSystem::rename(const fs::path& from, const fs::path& to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return errno_code(errno);
    // The file system cannot promise not to replace: a plain rename, which still never
    // replaces a folder that holds anything.
#endif
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  return errno_code(errno);
}

std::error_code FileSystem::exchange(const fs::path& a, const fs::path& b) {
#ifdef RENAME_EXCHANGE
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return errno_code(errno);
#else
  (void)a;
  (void)b;
#endif
  return std::make_error_code(std::errc::operation_not_supported);
}

#endif

#ifdef _WIN32

namespace {

// A folder cannot be opened as a file; it is told apart as on POSIX.
bool is_folder(const fs::path& p) {
  const DWORD attrs = GetFileAttributesW(p.c_str());
  return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY);
}

// A file handle closed when it goes out of scope; close() reports a failed close.
class Handle {
 public:
  explicit Handle(HANDLE h) noexcept : h_(h) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (ok()) CloseHandle(h_);
  }
  bool ok() const noexcept { return h_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const noexcept { return h_; }
  std::error_code close() noexcept {
    const BOOL closed = CloseHandle(std::exchange(h_, INVALID_HANDLE_VALUE));
    return closed ? std::error_code() : last_error();
  }

 private:
  HANDLE h_;
};

constexpr std::size_t kMaxChunk = 0x40000000;

std::error_code write_all(HANDLE h, const char* data, std::size_t left) {
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(left > kMaxChunk ? kMaxChunk : left);
    DWORD done = 0;
    if (!WriteFile(h, data, chunk, &done, nullptr) || done == 0) {
      std::error_code ec = last_error();
      return ec ? ec : std::make_error_code(std::errc::no_space_on_device);
    }
    data += done;
    left -= done;
  }
  return {};
}

// Writes the bytes to a file opened with `disposition`; a failure removes the file.
std::error_code write_to(const fs::path& p, std::string_view bytes, DWORD disposition,
                         DWORD access) {
  Handle h(CreateFileW(p.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!h.ok()) return last_error();
  std::error_code ec = write_all(h.get(), bytes.data(), bytes.size());
  const std::error_code closed = h.close();
  if (!ec) ec = closed;
  if (ec) DeleteFileW(p.c_str());
  return ec;
}

class NativeInFile : public InFile {
 public:
  explicit NativeInFile(HANDLE h) : h_(h) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n,
                      std::error_code& ec) override {
    ec.clear();
    std::size_t got = 0;
    while (got < n) {
      OVERLAPPED at{};
      const std::uint64_t pos = offset + got;
      at.Offset = static_cast<DWORD>(pos & 0xFFFFFFFFu);
      at.OffsetHigh = static_cast<DWORD>(pos >> 32);
      const std::size_t left = n - got;
      DWORD done = 0;
      if (!ReadFile(h_.get(), buf + got, static_cast<DWORD>(left > kMaxChunk ? kMaxChunk : left),
                    &done, &at)) {
        if (GetLastError() == ERROR_HANDLE_EOF) break;
        ec = last_error();
        break;
      }
      if (done == 0) break;
      got += done;
    }
    return got;
  }
  FileStamp stamp(std::error_code& ec) override {
    ec.clear();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h_.get(), &info)) {
      ec = last_error();
      return {};
    }
    FileStamp s;
    s.size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    s.modified_ns =
        static_cast<std::int64_t>((std::uint64_t(info.ftLastWriteTime.dwHighDateTime) << 32) |
                                  info.ftLastWriteTime.dwLowDateTime) *
        100;
    s.device = info.dwVolumeSerialNumber;
    s.inode = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return s;
  }

 private:
  Handle h_;
};

}  // namespace

std::error_code FileSystem::write_file(const fs::path& p, std::string_view bytes) {
  return write_to(p, bytes, CREATE_ALWAYS, GENERIC_WRITE);
}

std::error_code FileSystem::append_file(const fs::path& p, std::string_view bytes) {
  return write_to(p, bytes, OPEN_EXISTING, FILE_APPEND_DATA);
}

std::unique_ptr<InFile> FileSystem::open_read(const fs::path& p, std::error_code& ec) {
  ec.clear();
  if (is_folder(p)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return nullptr;
  }
  // A folder cannot be opened as a file; it is told apart as on POSIX.
  const DWORD attrs = GetFileAttributesW(p.c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  // Shared with other readers only: no other process writes while the book is read.
  HANDLE h = CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    ec = last_error();
    return nullptr;
  }
  try {
    return std::make_unique<NativeInFile>(h);
  } catch (const std::bad_alloc&) {
    CloseHandle(h);
    ec = std::make_error_code(std::errc::not_enough_memory);
    return nullptr;
  }
}

std::string FileSystem::read_file(const fs::path& p, std::error_code& ec) {
  ec.clear();
  if (is_folder(p)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  // Shared with other readers only: no other process writes while the book is read.
  Handle h(CreateFileW(p.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!h.ok()) {
    ec = last_error();
    return {};
  }
  std::string out;
  try {
    LARGE_INTEGER size;
    if (!GetFileSizeEx(h.get(), &size)) {
      ec = last_error();
    } else {
      out.resize(static_cast<std::size_t>(size.QuadPart));
      std::size_t got = 0;
      while (got < out.size()) {
        const std::size_t left = out.size() - got;
        const DWORD chunk = static_cast<DWORD>(left > kMaxChunk ? kMaxChunk : left);
        DWORD done = 0;
        if (!ReadFile(h.get(), out.data() + got, chunk, &done, nullptr)) {
          ec = last_error();
          break;
        }
        if (done == 0) break;  // the file became shorter
        got += done;
      }
      out.resize(got);
    }
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  } catch (const std::length_error&) {
    ec = std::make_error_code(std::errc::file_too_large);
  }
  if (ec) return {};
  return out;
}

#else

namespace {

// Calls op until it is not interrupted by a signal: the one retry of every system call
// here. A failure leaves its reason in errno.
template <class Op>
auto retry(Op op) {
  decltype(op()) r;
  do {
    r = op();
  } while (r < 0 && errno == EINTR);
  return r;
}

// A file descriptor closed when it goes out of scope; close() reports a failed close,
// which can be the first report of a failed write (network file systems, quotas). A close
// is never retried after EINTR: the descriptor is gone either way on Linux.
class Fd {
 public:
  explicit Fd(int fd) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const noexcept { return fd_ >= 0; }
  int get() const noexcept { return fd_; }
  int release() noexcept { return std::exchange(fd_, -1); }
  std::error_code close() noexcept {
    return ::close(std::exchange(fd_, -1)) == 0 ? std::error_code() : errno_code(errno);
  }

 private:
  int fd_;
};

std::error_code write_all(int fd, const char* data, std::size_t left) {
  while (left > 0) {
    const ssize_t n = retry([&] { return ::write(fd, data, left); });
    if (n < 0) return errno_code(errno);
    if (n == 0) return errno_code(ENOSPC);  // no progress and no error: the device is full
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

// Reads into buf until n bytes are there or the file ends; the count read. With an offset
// the reads are positional (pread), without one they go on from the file position, which
// pipes and files of /proc need.
std::size_t read_full(int fd, const std::uint64_t* offset, char* buf, std::size_t n,
                      std::error_code& ec) noexcept {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = retry([&] {
      return offset ? ::pread(fd, buf + got, n - got, static_cast<off_t>(*offset + got))
                    : ::read(fd, buf + got, n - got);
    });
    if (r < 0) {
      ec = errno_code(errno);
      break;
    }
    if (r == 0) break;  // the end of the file
    got += static_cast<std::size_t>(r);
  }
  return got;
}

// Writes the bytes to a file opened with `flags`; a failure removes the file.
std::error_code write_to(const fs::path& p, std::string_view bytes, int flags) {
  Fd fd(retry([&] { return ::open(p.c_str(), flags | O_WRONLY | O_CLOEXEC, 0666); }));
  if (!fd.ok()) return errno_code(errno);  // nothing of ours to remove
  std::error_code ec = write_all(fd.get(), bytes.data(), bytes.size());
  const std::error_code closed = fd.close();
  if (!ec) ec = closed;
  if (ec) ::unlink(p.c_str());
  return ec;
}

class NativeInFile : public InFile {
 public:
  explicit NativeInFile(int fd) : fd_(fd) {}
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n,
                      std::error_code& ec) override {
    ec.clear();
    return read_full(fd_.get(), &offset, buf, n, ec);
  }
  FileStamp stamp(std::error_code& ec) override {
    ec.clear();
    struct stat st;
    if (::fstat(fd_.get(), &st) != 0) {
      ec = errno_code(errno);
      return {};
    }
    FileStamp s;
    s.size = static_cast<std::uint64_t>(st.st_size);
    s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.device = static_cast<std::uint64_t>(st.st_dev);
    s.inode = static_cast<std::uint64_t>(st.st_ino);
    return s;
  }

 private:
  Fd fd_;
};

}  // namespace

std::error_code FileSystem::write_file(const fs::path& p, std::string_view bytes) {
  return write_to(p, bytes, O_CREAT | O_TRUNC);
}

std::error_code FileSystem::append_file(const fs::path& p, std::string_view bytes) {
  return write_to(p, bytes, O_APPEND);
}

namespace {

// Opens a regular file for reading, its status in st; fails with EISDIR for a folder and
// ENODEV for a device, FIFO or socket, which have no end to read to. The open does not
// wait: a FIFO would otherwise block it until a writer came.
int open_regular(const fs::path& p, struct stat& st, std::error_code& ec) {
  Fd fd(retry([&] { return ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }));
  int flags;
  if (!fd.ok() || ::fstat(fd.get(), &st) != 0)
    ec = errno_code(errno);
  else if (S_ISDIR(st.st_mode))
    ec = errno_code(EISDIR);
  else if (!S_ISREG(st.st_mode))
    ec = errno_code(ENODEV);
  else if ((flags = ::fcntl(fd.get(), F_GETFL)) < 0 ||
           ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0)
    ec = errno_code(errno);
  return ec ? -1 : fd.release();
}

}  // namespace

std::unique_ptr<InFile> FileSystem::open_read(const fs::path& p, std::error_code& ec) {
  ec.clear();
  struct stat st;
  Fd fd(open_regular(p, st, ec));
  if (!fd.ok()) return nullptr;
#ifdef POSIX_FADV_SEQUENTIAL
  (void)::posix_fadvise(fd.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
  try {
    auto in = std::make_unique<NativeInFile>(fd.get());
    (void)fd.release();
    return in;
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
    return nullptr;
  }
}

std::string FileSystem::read_file(const fs::path& p, std::error_code& ec) {
  ec.clear();
  struct stat st;
  Fd fd(open_regular(p, st, ec));
  if (!fd.ok()) return {};
  std::string out;
  try {
    {
      // The whole file in one buffer of its size; a file that reports no size (a file of
      // /proc) or grows while it is read is taken on in larger steps.
      const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
      std::size_t at = 0;
      auto read_into = [&](char* buf, std::size_t n) noexcept {
        const std::size_t got = read_full(fd.get(), nullptr, buf, n, ec);
        at += got;
        return got;
      };
#if defined(__cpp_lib_string_resize_and_overwrite)
      // The read fills the buffer itself: a book of 100 MB is not zeroed first.
      out.resize_and_overwrite(expected, read_into);
#else
      out.resize(expected);
      out.resize(read_into(out.data(), expected));
#endif
      // A file that reported no size or grew since: the rest in steps.
      while (!ec && at == out.size()) {
        char probe[16384];
        const std::size_t n = read_into(probe, sizeof probe);
        if (n == 0) break;
        out.append(probe, n);
      }
    }
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  } catch (const std::length_error&) {
    ec = std::make_error_code(std::errc::file_too_large);
  }
  if (ec) return {};
  return out;
}

#endif

FileSystem& native_fs() {
  static FileSystem real;
  return real;
}

}  // namespace filefg
