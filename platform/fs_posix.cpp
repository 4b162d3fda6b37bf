// The real file system on POSIX: the system calls themselves, one open, one read or write
// loop, a checked close; a failed write removes the file it was writing. Descriptors are
// closed by their owners' destructors, and every call interrupted by a signal goes again
// through one retry helper. Nothing here throws: every failure comes back as an error code.
#include "platform/fs.hpp"

#include <cerrno>
#include <new>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat2 where the C library has it

namespace fs = std::filesystem;

namespace filefg {
namespace {

std::error_code errno_code(int e) {
  return {e, std::generic_category()};
}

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

bool process_running(long pid) {
  if (pid <= 0) return false;
  // A process of another user answers EPERM: it runs all the same.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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
      out.resize(expected);
      out.resize(read_into(out.data(), expected));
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

}  // namespace filefg
