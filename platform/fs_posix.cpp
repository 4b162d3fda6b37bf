// The real file system on POSIX: the system calls themselves, one open, one read or write
// loop, a checked close; a failed write removes the file it was writing. Descriptors are
// closed by their owners' destructors, and every call interrupted by a signal goes again
// through one retry helper. Nothing here throws: every failure comes back as an error code.
//
// A run's hidden folder is held by descriptor (FolderHold): writes below it go from that
// descriptor with openat and mkdirat, one component at a time with O_NOFOLLOW, and trees are
// removed with unlinkat from their parent's descriptor, never through a link. A hidden file
// (FileHold) is written through its own descriptor and renamed from its folder's.
#include "platform/fs.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>  // renameat2 where the C library has it
#include <cstdlib>
#include <list>
#include <map>
#include <mutex>
#include <new>
#include <random>
#include <stdexcept>
#include <utility>

namespace fs = std::filesystem;

namespace filefg {
namespace {

std::error_code errno_code(int e) {
  return {e, std::generic_category()};
}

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
  explicit Fd(int fd = -1) noexcept : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd(Fd&& o) noexcept : fd_(o.release()) {}
  Fd& operator=(Fd&& o) noexcept {
    if (this != &o) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = o.release();
    }
    return *this;
  }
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

// Writes the bytes to the file opened as `open` does (a descriptor, or -1 with errno set);
// a failure removes the file by `unlink`.
template <class Open, class Unlink>
std::error_code write_opened(Open open, Unlink unlink, std::string_view bytes) {
  Fd fd(retry(open));
  if (!fd.ok()) return errno_code(errno);  // nothing of ours to remove
  std::error_code ec = write_all(fd.get(), bytes.data(), bytes.size());
  const std::error_code closed = fd.close();
  if (!ec) ec = closed;
  if (ec) unlink();
  return ec;
}

// The folder part of p and its last name, trailing separators dropped ("." for a name
// without a folder).
std::pair<fs::path, std::string> split_last(const fs::path& p) {
  std::string s = p.native();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  const std::size_t at = s.rfind('/');
  if (at == std::string::npos) return {fs::path("."), s};
  return {fs::path(at == 0 ? std::string("/") : s.substr(0, at)), s.substr(at + 1)};
}

// ---- Removing without following links -------------------------------------------------

// Removes the entry `name` of the folder dirfd, with everything below it when it is a
// folder. A link is removed itself and never followed; a folder is opened with O_NOFOLLOW
// and checked to be the entry that was looked at, so a folder swapped for a link meanwhile
// is not entered; a folder of the user's without the owner's write or search permission is
// given them first. Goes on past a failure, keeping the first; tick every 64 entries.
void remove_at(int dirfd, const std::string& name, const std::function<void()>& tick,
               unsigned& count, std::error_code& first, int depth) {
  auto keep = [&](int e) {
    if (!first) first = errno_code(e);
  };
  struct stat st;
  if (::fstatat(dirfd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) keep(errno);
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (depth > 256) {  // deeper than any tree the program makes or a user keeps
      keep(ELOOP);
      return;
    }
    Fd dir(retry([&] {
      return ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }));
    if (!dir.ok() && errno == EACCES) {
      // A folder that cannot be read: given the owner's permissions (it was seen not to be
      // a link just now).
      (void)::fchmodat(dirfd, name.c_str(), (st.st_mode & 07777) | S_IRWXU, 0);
      dir = Fd(retry([&] {
        return ::openat(dirfd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }));
    }
    if (!dir.ok()) {
      if (errno != ENOENT) keep(errno);
      return;
    }
    struct stat opened;
    if (::fstat(dir.get(), &opened) != 0 || opened.st_dev != st.st_dev ||
        opened.st_ino != st.st_ino) {
      keep(EBUSY);  // replaced between the look and the open: left alone
      return;
    }
    if ((opened.st_mode & (S_IWUSR | S_IXUSR)) != (S_IWUSR | S_IXUSR))
      (void)::fchmod(dir.get(), (opened.st_mode & 07777) | S_IRWXU);
    // The names are taken first: a folder is not changed while it is being read.
    std::vector<std::string> children;
    const int listed = ::dup(dir.get());
    if (DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr) {
      while (const dirent* e = ::readdir(d)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") children.push_back(n);
      }
      ::closedir(d);
    } else {
      if (listed >= 0) ::close(listed);
      keep(errno);
    }
    for (const std::string& c : children) remove_at(dir.get(), c, tick, count, first, depth + 1);
    if (::unlinkat(dirfd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) keep(errno);
  } else if (::unlinkat(dirfd, name.c_str(), 0) != 0 && errno != ENOENT) {
    keep(errno);
  }
  if (++count % 64 == 0 && tick) tick();
}

// ---- Held folders ----------------------------------------------------------------------

// A lock file held open with flock; the claim of a leftover, or the lock of a live hold.
// Dropping it removes the lock file from its folder (if that name is still this file) and
// then releases it.
class LockFile {
 public:
  LockFile(Fd parent, Fd fd, std::string name)
      : parent_(std::move(parent)), fd_(std::move(fd)), name_(std::move(name)) {}
  ~LockFile() {
    struct stat mine, there;
    if (::fstat(fd_.get(), &mine) == 0 &&
        ::fstatat(parent_.get(), name_.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
        mine.st_dev == there.st_dev && mine.st_ino == there.st_ino)
      (void)::unlinkat(parent_.get(), name_.c_str(), 0);
  }
  LockFile(const LockFile&) = delete;
  LockFile& operator=(const LockFile&) = delete;

 private:
  Fd parent_, fd_;
  std::string name_;
};

// Takes the lock named `name` in the folder parent when no live run holds it.
std::shared_ptr<LockFile> take_lock(int parent, const std::string& name) {
  Fd fd(retry([&] {
    return ::openat(parent, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  }));
  if (!fd.ok()) return nullptr;
  if (retry([&] { return ::flock(fd.get(), LOCK_EX | LOCK_NB); }) != 0) return nullptr;
  return std::make_shared<LockFile>(Fd(::dup(parent)), std::move(fd), name);
}

// Makes and holds the lock of the suffix ("<pre>lock-<suffix>") in the folder parent. The
// lock is made under a name of its own ("tmp-"), locked, and only then linked under the name
// other runs look for, so a lock they find is always held already. Null with `taken` set
// (and ec not) when a name of this suffix is there already, so that another suffix is tried;
// null with ec set on a failure.
std::shared_ptr<LockFile> make_lock(int parent, const std::string& pre, const std::string& suffix,
                                    bool& taken, std::error_code& ec) {
  taken = false;
  const std::string tmp = pre + "tmp-" + suffix, lock = pre + "lock-" + suffix;
  Fd lfd(retry([&] {
    return ::openat(parent, tmp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  }));
  if (!lfd.ok()) {
    taken = errno == EEXIST;
    if (!taken) ec = errno_code(errno);
    return nullptr;
  }
  if (retry([&] { return ::flock(lfd.get(), LOCK_EX | LOCK_NB); }) != 0) {
    ec = errno_code(errno);
    ::unlinkat(parent, tmp.c_str(), 0);
    return nullptr;
  }
  int linked = ::linkat(parent, tmp.c_str(), parent, lock.c_str(), 0);
  if (linked != 0 && errno != EEXIST) {
    // A file system without hard links: a rename that replaces nothing.
#ifdef RENAME_NOREPLACE
    linked = ::renameat2(parent, tmp.c_str(), parent, lock.c_str(), RENAME_NOREPLACE);
#endif
  }
  const int link_err = errno;
  ::unlinkat(parent, tmp.c_str(), 0);
  if (linked != 0) {
    taken = link_err == EEXIST;
    if (!taken) ec = errno_code(link_err);
    return nullptr;
  }
  return std::make_shared<LockFile>(Fd(::dup(parent)), std::move(lfd), lock);
}

// Whether a hidden name's suffix is one a run makes: this version's ("<pid>-<time>-<random>",
// in hexadecimal but the id), or the process id alone of versions that made no lock.
bool run_suffix(const std::string& s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
  if (i == 0) return false;
  if (i == s.size()) return true;
  auto hex = [&](std::size_t& k) {
    const std::size_t from = k;
    while (k < s.size() && ((s[k] >= '0' && s[k] <= '9') || (s[k] >= 'a' && s[k] <= 'f'))) ++k;
    return k > from;
  };
  if (s[i++] != '-' || !hex(i) || i >= s.size() || s[i++] != '-') return false;
  const std::size_t rnd = i;
  return hex(i) && i == s.size() && i - rnd == 16;
}

class PosixHold;

// The holds of this process, each with the native path its writes go below.
struct Holds {
  std::mutex m;
  std::vector<PosixHold*> list;
};
Holds& holds() {
  static Holds h;
  return h;
}

class PosixHold final : public FolderHold {
 public:
  PosixHold(fs::path parent, Fd parent_fd, std::string prefix, std::string suffix, Fd folder,
            std::shared_ptr<LockFile> lock)
      : parent_(std::move(parent)),
        parent_fd_(std::move(parent_fd)),
        prefix_(std::move(prefix)),
        suffix_(std::move(suffix)),
        folder_(std::move(folder)),
        lock_(std::move(lock)) {
    path_ = parent_ / (prefix_ + "partial-" + suffix_);
    root_ = path_.native() + "/";
    struct stat st;
    if (::fstat(folder_.get(), &st) == 0) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    }
    std::lock_guard<std::mutex> lock_holds(holds().m);
    holds().list.push_back(this);
  }
  ~PosixHold() override {
    {
      std::lock_guard<std::mutex> lock(holds().m);
      auto& l = holds().list;
      l.erase(std::remove(l.begin(), l.end(), this), l.end());
    }
    std::lock_guard<std::mutex> lock(m_);
    cache_.clear();
  }

  const fs::path& path() const override { return path_; }
  fs::path beside(std::string_view tag) const override {
    return parent_ / (prefix_ + std::string(tag) + suffix_);
  }
  bool intact() override {
    struct stat st;
    return ::fstatat(parent_fd_.get(), path_.filename().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISDIR(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_;
  }
  void moved_to(const fs::path& now) override {
    std::lock_guard<std::mutex> lock(holds().m);
    path_ = now;
    root_ = path_.native() + "/";
  }

  // The part of p below the held folder, or nothing when p does not lie below it.
  bool below(const fs::path& p, std::string& rel) const {
    const std::string& s = p.native();
    if (s.size() <= root_.size() || s.compare(0, root_.size(), root_) != 0) return false;
    rel = s.substr(root_.size());
    while (!rel.empty() && rel.back() == '/') rel.pop_back();
    return !rel.empty();
  }

  // The folder `dir` (components below the held one, "" for itself) as a descriptor, made
  // with its missing parents when `make`. Each component is opened with O_NOFOLLOW: a
  // link or a file in the way is no folder.
  std::shared_ptr<Fd> folder(const std::string& dir, bool make, std::error_code& ec) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto it = cache_.begin(); it != cache_.end(); ++it)
      if (it->first == dir) {
        cache_.splice(cache_.begin(), cache_, it);
        return cache_.front().second;
      }
    int cur = folder_.get();
    Fd held;
    std::size_t at = 0;
    while (at < dir.size()) {
      const std::size_t end = std::min(dir.find('/', at), dir.size());
      const std::string comp = dir.substr(at, end - at);
      at = end + 1;
      if (comp.empty()) continue;
      auto open_it = [&] {
        return retry([&] {
          return ::openat(cur, comp.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        });
      };
      int next = open_it();
      if (next < 0 && errno == ENOENT && make) {
        if (::mkdirat(cur, comp.c_str(), 0777) != 0 && errno != EEXIST) {
          ec = errno_code(errno);
          return nullptr;
        }
        next = open_it();
      }
      if (next < 0) {
        ec = errno == ELOOP || errno == ENOTDIR ? std::make_error_code(std::errc::not_a_directory)
                                                : errno_code(errno);
        return nullptr;
      }
      held = Fd(next);
      cur = next;
    }
    auto fd = std::make_shared<Fd>(held.ok() ? held.release() : ::dup(folder_.get()));
    cache_.emplace_front(dir, fd);
    if (cache_.size() > 8) cache_.pop_back();
    return fd;
  }

  int parent_fd() const { return parent_fd_.get(); }
  int folder_fd() const { return folder_.get(); }

 private:
  fs::path parent_;
  Fd parent_fd_;
  std::string prefix_, suffix_;
  Fd folder_;
  std::shared_ptr<LockFile> lock_;
  fs::path path_;
  std::string root_;  // path_ and a separator
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  std::mutex m_;
  // The folders below used last, newest first: a run writes one folder's pieces after
  // another. Shared, so that one taken out of the list stays open while it is in use.
  std::list<std::pair<std::string, std::shared_ptr<Fd>>> cache_;
};

// A held hidden file: written through its descriptor, renamed from its folder's descriptor,
// and removed when dropped uncommitted, if the name is still this file.
class PosixFileHold final : public FileHold {
 public:
  PosixFileHold(fs::path path, Fd parent, std::string name, Fd file, std::shared_ptr<LockFile> lock)
      : path_(std::move(path)),
        parent_(std::move(parent)),
        name_(std::move(name)),
        file_(std::move(file)),
        lock_(std::move(lock)) {
    struct stat st;
    if (::fstat(file_.get(), &st) == 0) {
      dev_ = st.st_dev;
      ino_ = st.st_ino;
    }
  }
  ~PosixFileHold() override {
    if (!committed_ && intact()) (void)::unlinkat(parent_.get(), name_.c_str(), 0);
  }

  const fs::path& path() const override { return path_; }
  std::error_code write(std::string_view bytes) override {
    if (!file_.ok()) return errno_code(EBADF);
    return write_all(file_.get(), bytes.data(), bytes.size());
  }
  std::error_code truncate() override {
    if (!file_.ok()) return errno_code(EBADF);
    if (retry([&] { return ::ftruncate(file_.get(), 0); }) != 0 ||
        ::lseek(file_.get(), 0, SEEK_SET) != 0)
      return errno_code(errno);
    return {};
  }
  std::error_code commit(const fs::path& target) override {
    if (!file_.ok()) return errno_code(EBADF);
    if (std::error_code ec = file_.close()) return ec;
    // The name must still be the file written, not something put in its place meanwhile.
    if (!intact()) return std::make_error_code(std::errc::operation_not_permitted);
    if (::renameat(parent_.get(), name_.c_str(), AT_FDCWD, target.c_str()) != 0)
      return errno_code(errno == ENOTEMPTY || errno == EEXIST ? EISDIR : errno);
    committed_ = true;
    return {};
  }

 private:
  bool intact() const {
    struct stat st;
    return ::fstatat(parent_.get(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISREG(st.st_mode) && st.st_dev == dev_ && st.st_ino == ino_;
  }

  fs::path path_;
  Fd parent_;
  std::string name_;
  Fd file_;
  std::shared_ptr<LockFile> lock_;
  dev_t dev_ = 0;
  ino_t ino_ = 0;
  bool committed_ = false;
};

// The hold p lies below, with the rest of p in rel; null when none.
PosixHold* hold_of(const fs::path& p, std::string& rel) {
  std::lock_guard<std::mutex> lock(holds().m);
  for (PosixHold* h : holds().list)
    if (h->below(p, rel)) return h;
  return nullptr;
}

// The folder part and the last name of a relative path.
std::pair<std::string, std::string> split_rel(const std::string& rel) {
  const std::size_t at = rel.rfind('/');
  if (at == std::string::npos) return {std::string(), rel};
  return {rel.substr(0, at), rel.substr(at + 1)};
}

// A suffix no other run picks: this process's id, the time and random bytes.
std::string fresh_suffix() {
  static std::mutex m;
  static std::mt19937_64 rng([] {
    std::random_device dev;
    return (static_cast<std::uint64_t>(dev()) << 32) ^ dev() ^
           static_cast<std::uint64_t>(::getpid());
  }());
  std::lock_guard<std::mutex> lock(m);
  char buf[64];
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  std::snprintf(buf, sizeof buf, "%ld-%llx-%016llx", static_cast<long>(::getpid()),
                static_cast<unsigned long long>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now).count()),
                static_cast<unsigned long long>(rng()));
  return buf;
}

}  // namespace

std::string utf8_path(const fs::path& p) {
  return p.native();
}

fs::path path_from_utf8(std::string_view utf8) {
  return fs::path(std::string(utf8));
}

long current_process_id() {
  return static_cast<long>(::getpid());
}

fs::path real_path(const fs::path& p) {
  char* r = ::realpath(p.c_str(), nullptr);
  if (!r) return {};
  fs::path out(r);
  std::free(r);
  return out;
}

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
    std::string rel;
    if (PosixHold* h = hold_of(p, rel)) {
      std::error_code ec;
      return h->folder(rel, true, ec) ? std::error_code() : ec;
    }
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

FileKind FileSystem::entry_kind(const fs::path& p) {
  struct stat st;
  if (::lstat(p.c_str(), &st) != 0) return FileKind::none;
  if (S_ISREG(st.st_mode)) return FileKind::regular;
  if (S_ISDIR(st.st_mode)) return FileKind::folder;
  return FileKind::other;
}

std::error_code FileSystem::remove_tree(const fs::path& p, const std::function<void()>& tick) {
  std::error_code first;
  try {
    unsigned count = 0;
    std::string rel;
    if (PosixHold* h = hold_of(p, rel)) {
      const auto split = split_rel(rel);
      const std::string &dir = split.first, &name = split.second;
      std::error_code ec;
      const std::shared_ptr<Fd> parent = h->folder(dir, false, ec);
      if (!parent) return ec == std::errc::no_such_file_or_directory ? std::error_code() : ec;
      remove_at(parent->get(), name, tick, count, first, 0);
      return first;
    }
    // The folder that holds p is taken as given (the user's own path); from there on,
    // nothing is followed.
    const auto split = split_last(p);
    const fs::path& dir = split.first;
    const std::string& name = split.second;
    if (name.empty() || name == "." || name == ".." || name == "/") return {};
    Fd parent(retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent.ok()) return errno == ENOENT ? std::error_code() : errno_code(errno);
    remove_at(parent.get(), name, tick, count, first, 0);
  } catch (const std::bad_alloc&) {
    first = std::make_error_code(std::errc::not_enough_memory);
  }
  return first;
}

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

std::error_code FileSystem::write_file(const fs::path& p, std::string_view bytes) {
  std::string rel;
  if (PosixHold* h = hold_of(p, rel)) {
    // Below a held folder a file is only ever created where none is, never through a link.
    const auto split = split_rel(rel);
    const std::string &dir = split.first, &name = split.second;
    std::error_code ec;
    const std::shared_ptr<Fd> parent = h->folder(dir, false, ec);
    if (!parent) return ec;
    const int at = parent->get();
    return write_opened(
        [&] {
          return ::openat(at, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
        },
        [&] { ::unlinkat(at, name.c_str(), 0); }, bytes);
  }
  return write_opened(
      [&] { return ::open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); },
      [&] { ::unlink(p.c_str()); }, bytes);
}

std::error_code FileSystem::append_file(const fs::path& p, std::string_view bytes) {
  std::string rel;
  if (PosixHold* h = hold_of(p, rel)) {
    const auto split = split_rel(rel);
    const std::string &dir = split.first, &name = split.second;
    std::error_code ec;
    const std::shared_ptr<Fd> parent = h->folder(dir, false, ec);
    if (!parent) return ec;
    const int at = parent->get();
    return write_opened(
        [&] { return ::openat(at, name.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC); },
        [&] { ::unlinkat(at, name.c_str(), 0); }, bytes);
  }
  return write_opened([&] { return ::open(p.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC); },
                      [&] { ::unlink(p.c_str()); }, bytes);
}

std::unique_ptr<FolderHold> FileSystem::hold_new_folder(const fs::path& parent,
                                                        const fs::path& prefix,
                                                        std::error_code& ec) {
  ec.clear();
  try {
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    Fd parent_fd(retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent_fd.ok()) {
      ec = errno_code(errno);
      return nullptr;
    }
    const std::string pre = prefix.native();
    for (int attempt = 0; attempt < 32; ++attempt) {
      const std::string suffix = fresh_suffix();
      const std::string name = pre + "partial-" + suffix;
      bool taken = false;
      auto held_lock = make_lock(parent_fd.get(), pre, suffix, taken, ec);
      if (taken) continue;
      if (!held_lock) return nullptr;
      if (::mkdirat(parent_fd.get(), name.c_str(), 0777) != 0) {
        if (errno == EEXIST) continue;  // the lock goes with held_lock
        ec = errno_code(errno);
        return nullptr;
      }
      Fd folder(retry([&] {
        return ::openat(parent_fd.get(), name.c_str(),
                        O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
      }));
      struct stat st;
      if (!folder.ok() || ::fstat(folder.get(), &st) != 0 || st.st_uid != ::geteuid()) {
        // Replaced between the making and the opening: someone else's, not used.
        ec = folder.ok() ? std::make_error_code(std::errc::operation_not_permitted)
                         : errno_code(errno);
        return nullptr;
      }
      return std::make_unique<PosixHold>(dir, std::move(parent_fd), pre, suffix, std::move(folder),
                                         std::move(held_lock));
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
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    Fd parent_fd(retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent_fd.ok()) {
      ec = errno_code(errno);
      return nullptr;
    }
    const std::string pre = prefix.native();
    for (int attempt = 0; attempt < 32; ++attempt) {
      const std::string suffix = fresh_suffix();
      const std::string name = pre + "partial-" + suffix;
      bool taken = false;
      auto held_lock = make_lock(parent_fd.get(), pre, suffix, taken, ec);
      if (taken) continue;
      if (!held_lock) return nullptr;
      Fd file(retry([&] {
        return ::openat(parent_fd.get(), name.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      }));
      if (!file.ok()) {
        if (errno == EEXIST) continue;  // the lock goes with held_lock
        ec = errno_code(errno);
        return nullptr;
      }
      return std::make_unique<PosixFileHold>(dir / name, std::move(parent_fd), name,
                                             std::move(file), std::move(held_lock));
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
    const fs::path dir = parent.empty() ? fs::path(".") : parent;
    Fd parent_fd(retry([&] { return ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); }));
    if (!parent_fd.ok()) return out;
    const std::string pre = prefix.native();
    // suffix -> what is there of it: its folders, its lock, a lock not yet linked.
    struct Found {
      std::vector<std::pair<std::string, bool>> folders;  // name, put aside
      bool lock = false;
      std::vector<std::string> tmp;
    };
    std::map<std::string, Found> runs;
    const int listed = ::dup(parent_fd.get());
    DIR* d = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (!d) {
      if (listed >= 0) ::close(listed);
      return out;
    }
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n.size() <= pre.size() || n.compare(0, pre.size(), pre) != 0) continue;
      const std::string rest = n.substr(pre.size());
      for (const char* tag : {"partial-", "old-", "lock-", "tmp-"}) {
        const std::string t = tag;
        if (rest.size() <= t.size() || rest.compare(0, t.size(), t) != 0) continue;
        Found& f = runs[rest.substr(t.size())];
        if (t == "lock-")
          f.lock = true;
        else if (t == "tmp-")
          f.tmp.push_back(n);
        else
          f.folders.emplace_back(n, t == "old-");
        break;
      }
    }
    ::closedir(d);
    for (auto& [suffix, f] : runs) {
      std::shared_ptr<LockFile> claim;
      if (f.lock) {
        claim = take_lock(parent_fd.get(), pre + "lock-" + suffix);
        if (!claim) continue;  // a live run's
      }
      for (const std::string& t : f.tmp) {
        // A lock its run never linked: gone with the claim of it.
        if (std::shared_ptr<LockFile> dead = take_lock(parent_fd.get(), t)) continue;
      }
      if (f.folders.empty()) continue;  // a lock alone: removed as the claim goes
      // Without a lock, only the names a run makes are taken: a version that made no lock
      // left them.
      if (!f.lock && !run_suffix(suffix)) continue;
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

namespace {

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
    // The whole file in one buffer of its size; a file that reports no size (a file of
    // /proc) or grows while it is read is taken on in larger steps.
    const std::size_t expected = st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    std::size_t at = 0;
    auto read_into = [&](char* buf, std::size_t n) noexcept {
      const std::size_t got = read_full(fd.get(), nullptr, buf, n, ec);
      at += got;
      return got;
    };
    out.resize(expected);
    out.resize(read_into(out.data(), expected));
    // A file that reported no size or grew since: the rest in steps.
    while (!ec && at == out.size()) {
      char probe[16384];
      const std::size_t n = read_into(probe, sizeof probe);
      if (n == 0) break;
      out.append(probe, n);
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
