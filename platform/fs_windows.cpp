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

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <map>
#include <mutex>
#include <random>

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

// A path in the form every Win32 call takes whatever its length: the full path, made
// absolute and normal, behind \\?\ (\\?\UNC\ for a share), which lifts the limit of 260
// characters. The programs also say in their manifests that they take long paths.
std::wstring win_path(const std::wstring& p) {
  if (p.empty() || p.compare(0, 4, L"\\\\?\\") == 0) return p;
  DWORD n = GetFullPathNameW(p.c_str(), 0, nullptr, nullptr);
  if (n == 0) return p;
  std::wstring full(n, L'\0');
  n = GetFullPathNameW(p.c_str(), n, full.data(), nullptr);
  if (n == 0 || n >= full.size()) return p;
  full.resize(n);
  if (full.compare(0, 2, L"\\\\") == 0) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}
std::wstring win_path(const fs::path& p) {
  return win_path(p.native());
}

// The attributes and the kind of what p names, a symbolic link followed to its target;
// false when nothing is there (a dangling link included).
bool target_info(const fs::path& p, DWORD& attrs, DWORD& type) {
  const HANDLE h =
      CreateFileW(win_path(p).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  const bool ok = GetFileInformationByHandle(h, &info) != 0;
  type = GetFileType(h);
  CloseHandle(h);
  attrs = info.dwFileAttributes;
  return ok;
}

// A folder cannot be opened as a file; it is told apart as on POSIX.
bool is_folder(const fs::path& p) {
  const DWORD attrs = GetFileAttributesW(win_path(p).c_str());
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

// Writes the bytes to a file opened with `disposition` and `flags`; a failure removes the
// file.
std::error_code write_to(const fs::path& p, std::string_view bytes, DWORD disposition, DWORD access,
                         DWORD flags = 0) {
  Handle h(CreateFileW(win_path(p).c_str(), access, 0, nullptr, disposition,
                       FILE_ATTRIBUTE_NORMAL | flags, nullptr));
  if (!h.ok()) return last_error();
  std::error_code ec = write_all(h.get(), bytes.data(), bytes.size());
  const std::error_code closed = h.close();
  if (!ec) ec = closed;
  if (ec) DeleteFileW(win_path(p).c_str());
  return ec;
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
  const DWORD attrs = GetFileAttributesW(win_path(p).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) {
    const DWORD e = GetLastError();
    if (e != ERROR_FILE_NOT_FOUND && e != ERROR_PATH_NOT_FOUND) keep(win_error(e));
    return;
  }
  if (attrs & FILE_ATTRIBUTE_READONLY)
    SetFileAttributesW(win_path(p).c_str(), attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  if (!(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    if (!DeleteFileW(win_path(p).c_str())) keep(last_error());
  } else {
    if (!(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) {
      // The names are taken first: a folder is not changed while it is being read.
      std::vector<std::wstring> children;
      WIN32_FIND_DATAW entry;
      const HANDLE find = FindFirstFileW(win_path(p + L"\\*").c_str(), &entry);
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
    if (!RemoveDirectoryW(win_path(p).c_str())) keep(last_error());
  }
  if (++count % 64 == 0 && tick) tick();
}

// ---- Held folders ------------------------------------------------------------------------
//
// Win32 has no calls relative to a folder's handle, so a held folder and every folder made
// below it are kept open for the run without FILE_SHARE_DELETE: nobody can rename, delete or
// replace them by a junction or link while they are held, so the paths below resolve to
// them. Files are created with CREATE_NEW and FILE_FLAG_OPEN_REPARSE_POINT: never over
// something already there, never through a reparse point. The handles are let go just
// before the folder is renamed into place, which is the one moment this does not cover.

std::shared_ptr<void> share_handle(HANDLE h) {
  return std::shared_ptr<void>(h, [](HANDLE x) { CloseHandle(x); });
}

// A folder opened without following a reparse point and without letting anyone delete or
// rename it while the handle lives; null when it is not a plain folder.
HANDLE open_folder_held(const std::wstring& p) {
  const HANDLE h = CreateFileW(win_path(p).c_str(), FILE_READ_ATTRIBUTES,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                               FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) return nullptr;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info) ||
      !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    CloseHandle(h);
    SetLastError(ERROR_DIRECTORY);
    return nullptr;
  }
  return h;
}

// Whether a hidden name's suffix is one a run makes: this version's ("<pid>-<time>-<random>",
// in hexadecimal but the id), or the process id alone of versions that made no lock.
bool run_suffix(const std::wstring& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] >= L'0' && s[i] <= L'9') ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  auto hex = [&](std::size_t& k) {
    const std::size_t from = k;
    while (k < s.size() && ((s[k] >= L'0' && s[k] <= L'9') || (s[k] >= L'a' && s[k] <= L'f'))) ++k;
    return k > from;
  };
  if (s[i++] != L'-' || !hex(i) || i >= s.size() || s[i++] != L'-') return false;
  const std::size_t rnd = i;
  return hex(i) && i == s.size() && i - rnd == 16;
}

class WinHold;

struct Holds {
  std::mutex m;
  std::vector<WinHold*> list;
};
Holds& holds() {
  static Holds h;
  return h;
}

class WinHold final : public FolderHold {
 public:
  WinHold(fs::path parent, std::wstring prefix, std::wstring suffix, HANDLE lock, HANDLE folder)
      : parent_(std::move(parent)),
        prefix_(std::move(prefix)),
        suffix_(std::move(suffix)),
        lock_(share_handle(lock)) {
    path_ = parent_ / (prefix_ + L"partial-" + suffix_);
    root_ = path_.native() + L"\\";
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileInformationByHandle(folder, &info))
      id_ = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    held_[path_.native()] = share_handle(folder);
    std::lock_guard<std::mutex> l(holds().m);
    holds().list.push_back(this);
  }
  ~WinHold() override {
    std::lock_guard<std::mutex> l(holds().m);
    auto& v = holds().list;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }

  const fs::path& path() const override { return path_; }
  fs::path beside(std::string_view tag) const override {
    return parent_ / (prefix_ + std::wstring(tag.begin(), tag.end()) + suffix_);
  }
  bool intact() override {
    const HANDLE h = open_folder_held(path_.native());
    if (!h) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool same = GetFileInformationByHandle(h, &info) &&
                      ((std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow) == id_;
    CloseHandle(h);
    return same;
  }
  void moved_to(const fs::path& now) override {
    std::lock_guard<std::mutex> l(holds().m);
    path_ = now;
    root_ = path_.native() + L"\\";
  }

  bool below(const fs::path& p, std::wstring& rel) const {
    const std::wstring& w = p.native();
    if (w.size() <= root_.size() || w.compare(0, root_.size(), root_) != 0) return false;
    rel = w.substr(root_.size());
    while (!rel.empty() && (rel.back() == L'\\' || rel.back() == L'/')) rel.pop_back();
    return !rel.empty();
  }
  // Whether p is the held folder or lies below it.
  bool covers(const fs::path& p) const {
    std::wstring rel;
    return p.native() == path_.native() || below(p, rel);
  }

  // The folder below the held one (rel, "" for itself), made with its missing parents, each
  // held from then on.
  std::error_code make(const std::wstring& rel) {
    std::lock_guard<std::mutex> l(m_);
    std::wstring at = path_.native();
    std::size_t i = 0;
    while (i < rel.size()) {
      const std::size_t end = std::min(rel.find_first_of(L"\\/", i), rel.size());
      at += L"\\";
      at += rel.substr(i, end - i);
      i = end + 1;
      if (held_.count(at)) continue;
      if (!CreateDirectoryW(win_path(at).c_str(), nullptr) &&
          GetLastError() != ERROR_ALREADY_EXISTS)
        return last_error();
      const HANDLE h = open_folder_held(at);
      if (!h) return std::make_error_code(std::errc::not_a_directory);
      held_[at] = share_handle(h);
    }
    return {};
  }

  // Lets go of the handles of the folders at or below p, so that it can be renamed or
  // removed.
  void let_go(const fs::path& p) {
    std::lock_guard<std::mutex> l(m_);
    const std::wstring& w = p.native();
    for (auto it = held_.begin(); it != held_.end();) {
      const std::wstring& k = it->first;
      const bool under = k == w || (k.size() > w.size() && k.compare(0, w.size(), w) == 0 &&
                                    (k[w.size()] == L'\\' || k[w.size()] == L'/'));
      it = under ? held_.erase(it) : std::next(it);
    }
  }

 private:
  fs::path parent_;
  std::wstring prefix_, suffix_;
  std::shared_ptr<void> lock_;
  fs::path path_;
  std::wstring root_;
  std::uint64_t id_ = 0;
  std::mutex m_;
  std::map<std::wstring, std::shared_ptr<void>> held_;  // folder path -> its handle
};

WinHold* hold_of(const fs::path& p, std::wstring& rel) {
  std::lock_guard<std::mutex> l(holds().m);
  for (WinHold* h : holds().list)
    if (h->below(p, rel)) return h;
  return nullptr;
}

// The handles of every hold at or below p are let go.
void let_go(const fs::path& p) {
  std::lock_guard<std::mutex> l(holds().m);
  for (WinHold* h : holds().list) h->let_go(p);
}

std::wstring fresh_suffix() {
  static std::mutex m;
  static std::mt19937_64 rng([] {
    std::random_device dev;
    return (static_cast<std::uint64_t>(dev()) << 32) ^ dev() ^ GetCurrentProcessId();
  }());
  std::lock_guard<std::mutex> l(m);
  wchar_t buf[64];
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::swprintf(buf, 64, L"%lu-%llx-%016llx", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                static_cast<unsigned long long>(rng()));
  return buf;
}

// A lock file of a run: open exclusively (no other handle can open it while the run lives)
// and deleted when its last handle closes, also when the process is killed.
HANDLE open_lock(const std::wstring& p, DWORD disposition) {
  return CreateFileW(
      win_path(p).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, 0, nullptr, disposition,
      FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

// A held hidden file: its handle shares nothing, so that no one else opens, renames or
// removes it while it is written. It is closed just before it is renamed into place; dropped
// uncommitted, it is marked for deletion through the handle (or removed by name once the
// handle is closed).
class WinFileHold final : public FileHold {
 public:
  WinFileHold(fs::path path, HANDLE file, HANDLE lock)
      : path_(std::move(path)), file_(file), lock_(share_handle(lock)) {}
  ~WinFileHold() override {
    if (committed_) return;
    if (file_.ok()) {
      FILE_DISPOSITION_INFO gone{};
      gone.DeleteFile = TRUE;
      SetFileInformationByHandle(file_.get(), FileDispositionInfo, &gone, sizeof gone);
    } else {
      DeleteFileW(win_path(path_).c_str());
    }
  }

  const fs::path& path() const override { return path_; }
  std::error_code write(std::string_view bytes) override {
    if (!file_.ok()) return std::make_error_code(std::errc::bad_file_descriptor);
    return write_all(file_.get(), bytes.data(), bytes.size());
  }
  std::error_code truncate() override {
    if (!file_.ok()) return std::make_error_code(std::errc::bad_file_descriptor);
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(file_.get(), zero, nullptr, FILE_BEGIN) || !SetEndOfFile(file_.get()))
      return last_error();
    return {};
  }
  std::error_code commit(const fs::path& target) override {
    if (!file_.ok()) return std::make_error_code(std::errc::bad_file_descriptor);
    if (std::error_code ec = file_.close()) return ec;
    if (is_folder(target)) return std::make_error_code(std::errc::is_a_directory);
    if (!MoveFileExW(win_path(path_).c_str(), win_path(target).c_str(), MOVEFILE_REPLACE_EXISTING))
      return last_error();
    committed_ = true;
    return {};
  }

 private:
  fs::path path_;
  Handle file_;
  std::shared_ptr<void> lock_;
  bool committed_ = false;
};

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

fs::path real_path(const fs::path& p) {
  Handle h(CreateFileW(win_path(p).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!h.ok()) return {};
  std::wstring buf(MAX_PATH, L'\0');
  DWORD n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()), 0);
  if (n >= buf.size()) {
    buf.resize(n + 1);
    n = GetFinalPathNameByHandleW(h.get(), buf.data(), static_cast<DWORD>(buf.size()), 0);
  }
  if (n == 0 || n >= buf.size()) return {};
  buf.resize(n);
  // The \\?\ form the call gives, as the plain path (\\?\UNC\ as \\).
  if (buf.compare(0, 8, L"\\\\?\\UNC\\") == 0) return fs::path(L"\\" + buf.substr(7));
  if (buf.compare(0, 4, L"\\\\?\\") == 0) return fs::path(buf.substr(4));
  return fs::path(buf);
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

FileKind FileSystem::entry_kind(const fs::path& p) {
  const DWORD attrs = GetFileAttributesW(win_path(p).c_str());
  if (attrs == INVALID_FILE_ATTRIBUTES) return FileKind::none;
  if (attrs & FILE_ATTRIBUTE_REPARSE_POINT) return FileKind::other;
  return (attrs & FILE_ATTRIBUTE_DIRECTORY) ? FileKind::folder : FileKind::regular;
}

std::error_code FileSystem::create_dirs(const fs::path& p) {
  try {
    std::wstring rel;
    if (WinHold* h = hold_of(p, rel)) return h->make(rel);
    if (p.empty() || dir_exists(p)) return {};
    const fs::path parent = p.parent_path();
    if (!parent.empty() && parent != p) {
      if (const std::error_code ec = create_dirs(parent)) return ec;
    }
    if (CreateDirectoryW(win_path(p).c_str(), nullptr)) return {};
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
    let_go(fs::path(w));
    unsigned count = 0;
    remove_entry(w, tick, count, first);
  } catch (const std::bad_alloc&) {
    first = std::make_error_code(std::errc::not_enough_memory);
  }
  return first;
}

std::error_code FileSystem::rename(const fs::path& from, const fs::path& to) {
  let_go(from);
  // No MOVEFILE_REPLACE_EXISTING: a name in the way is never replaced.
  if (MoveFileExW(win_path(from).c_str(), win_path(to).c_str(), 0)) return {};
  return last_error();
}

std::error_code FileSystem::exchange(const fs::path&, const fs::path&) {
  return std::make_error_code(std::errc::operation_not_supported);
}

namespace {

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
  std::wstring rel;
  if (hold_of(p, rel))  // only where nothing is, never through a reparse point
    return write_to(p, bytes, CREATE_NEW, GENERIC_WRITE, FILE_FLAG_OPEN_REPARSE_POINT);
  return write_to(p, bytes, CREATE_ALWAYS, GENERIC_WRITE);
}

std::error_code FileSystem::append_file(const fs::path& p, std::string_view bytes) {
  std::wstring rel;
  if (hold_of(p, rel))
    return write_to(p, bytes, OPEN_EXISTING, FILE_APPEND_DATA, FILE_FLAG_OPEN_REPARSE_POINT);
  return write_to(p, bytes, OPEN_EXISTING, FILE_APPEND_DATA);
}

std::unique_ptr<FolderHold> FileSystem::hold_new_folder(const fs::path& parent,
                                                        const fs::path& prefix,
                                                        std::error_code& ec) {
  ec.clear();
  try {
    const fs::path dir = parent.empty() ? fs::path(L".") : parent;
    const std::wstring pre = prefix.native();
    for (int attempt = 0; attempt < 32; ++attempt) {
      const std::wstring suffix = fresh_suffix();
      const HANDLE lock = open_lock((dir / (pre + L"lock-" + suffix)).native(), CREATE_NEW);
      if (lock == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
        ec = last_error();
        return nullptr;
      }
      const std::wstring name = (dir / (pre + L"partial-" + suffix)).native();
      if (!CreateDirectoryW(win_path(name).c_str(), nullptr)) {
        const DWORD e = GetLastError();
        CloseHandle(lock);
        if (e == ERROR_ALREADY_EXISTS) continue;
        ec = win_error(e);
        return nullptr;
      }
      const HANDLE folder = open_folder_held(name);
      if (!folder) {
        ec = std::make_error_code(std::errc::operation_not_permitted);
        CloseHandle(lock);
        return nullptr;
      }
      return std::make_unique<WinHold>(dir, pre, suffix, lock, folder);
    }
    ec = std::make_error_code(std::errc::file_exists);
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return nullptr;
}

std::unique_ptr<FileHold> FileSystem::hold_new_file(const fs::path& parent, const fs::path& prefix,
                                                    std::error_code& ec) {
  ec.clear();
  try {
    const fs::path dir = parent.empty() ? fs::path(L".") : parent;
    const std::wstring pre = prefix.native();
    for (int attempt = 0; attempt < 32; ++attempt) {
      const std::wstring suffix = fresh_suffix();
      const HANDLE lock = open_lock((dir / (pre + L"lock-" + suffix)).native(), CREATE_NEW);
      if (lock == INVALID_HANDLE_VALUE) {
        if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS) continue;
        ec = last_error();
        return nullptr;
      }
      const fs::path name = dir / (pre + L"partial-" + suffix);
      const HANDLE file =
          CreateFileW(win_path(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
      if (file == INVALID_HANDLE_VALUE) {
        const DWORD e = GetLastError();
        CloseHandle(lock);
        if (e == ERROR_FILE_EXISTS || e == ERROR_ALREADY_EXISTS) continue;
        ec = win_error(e);
        return nullptr;
      }
      return std::make_unique<WinFileHold>(name, file, lock);
    }
    ec = std::make_error_code(std::errc::file_exists);
  } catch (const std::bad_alloc&) {
    ec = std::make_error_code(std::errc::not_enough_memory);
  }
  return nullptr;
}

std::vector<Leftover> FileSystem::claim_leftovers(const fs::path& parent, const fs::path& prefix) {
  std::vector<Leftover> out;
  try {
    const fs::path dir = parent.empty() ? fs::path(L".") : parent;
    const std::wstring pre = prefix.native();
    struct Found {
      std::vector<std::pair<std::wstring, bool>> folders;
      bool lock = false;
    };
    std::map<std::wstring, Found> runs;
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileW(win_path(dir / (pre + L"*")).c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return out;
    do {
      const std::wstring n = entry.cFileName;
      if (n.size() <= pre.size() || n.compare(0, pre.size(), pre) != 0) continue;
      const std::wstring rest = n.substr(pre.size());
      for (const wchar_t* tag : {L"partial-", L"old-", L"lock-"}) {
        const std::wstring t = tag;
        if (rest.size() <= t.size() || rest.compare(0, t.size(), t) != 0) continue;
        Found& f = runs[rest.substr(t.size())];
        if (t == L"lock-")
          f.lock = true;
        else
          f.folders.emplace_back(n, t == L"old-");
        break;
      }
    } while (FindNextFileW(find, &entry));
    FindClose(find);
    for (auto& [suffix, f] : runs) {
      std::shared_ptr<void> claim;
      if (f.lock) {
        const HANDLE lock = open_lock((dir / (pre + L"lock-" + suffix)).native(), OPEN_EXISTING);
        if (lock == INVALID_HANDLE_VALUE) continue;  // open by a live run
        claim = share_handle(lock);
      } else if (!run_suffix(suffix)) {
        // Without a lock, only the names a run makes are taken: the lock of a run that is
        // gone went with its last handle, and versions that made no lock left their id.
        continue;
      }
      for (const auto& [name, aside] : f.folders) {
        Leftover l;
        l.path = dir / name;
        l.aside = aside;
        l.claim = claim;
        out.push_back(std::move(l));
      }
    }
  } catch (const std::bad_alloc&) {
  }
  return out;
}

std::unique_ptr<InFile> FileSystem::open_read(const fs::path& p, std::error_code& ec) {
  ec.clear();
  if (is_folder(p)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return nullptr;
  }
  // A folder cannot be opened as a file; it is told apart as on POSIX.
  const DWORD attrs = GetFileAttributesW(win_path(p).c_str());
  if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
    ec = std::make_error_code(std::errc::is_a_directory);
    return {};
  }
  // Shared with other readers only: no other process writes while the book is read.
  HANDLE h = CreateFileW(win_path(p).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
  Handle h(CreateFileW(win_path(p).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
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
