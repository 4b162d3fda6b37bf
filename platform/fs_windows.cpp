// The real file system on Windows: the wide-character Win32 calls, one open, one read or
// write loop, a checked close; a failed write removes the file it was writing. Handles are
// closed by their owners' destructors. Nothing here throws: every failure comes back as an
// error code.
#include "platform/fs.hpp"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#include <windows.h>

namespace fs = std::filesystem;

namespace filefg {
namespace {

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
}  // namespace

std::string utf8_path(const fs::path& p) {
  const std::u8string u = p.u8string();
  return std::string(u.begin(), u.end());
}

fs::path path_from_utf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

long current_process_id() {
  return static_cast<long>(GetCurrentProcessId());
}

bool process_running(long pid) {
  if (pid <= 0) return false;
  HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (!h) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool alive = GetExitCodeProcess(h, &code) && code == STILL_ACTIVE;
  CloseHandle(h);
  return alive;
}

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

std::error_code FileSystem::rename(const fs::path& from, const fs::path& to) {
  // No MOVEFILE_REPLACE_EXISTING: a name in the way is never replaced.
  if (MoveFileExW(from.c_str(), to.c_str(), 0)) return {};
  return last_error();
}

std::error_code FileSystem::exchange(const fs::path&, const fs::path&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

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

}  // namespace filefg
