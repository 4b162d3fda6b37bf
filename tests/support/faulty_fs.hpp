// A file system that fails where a test tells it to, as a damaged disk or a full one would,
// and notes what it was asked to change. Shared by every test that needs a fault.
#pragma once

#include <cerrno>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/fs.hpp"

namespace filefg::test {

// A file whose every read fails with one error.
class FailingRead : public InFile {
 public:
  FailingRead(std::unique_ptr<InFile> in, int err) : in_(std::move(in)), err_(err) {}
  std::size_t read_at(std::uint64_t, char*, std::size_t, std::error_code& ec) override {
    ec = std::error_code(err_, std::generic_category());
    return 0;
  }
  FileStamp stamp(std::error_code& ec) override { return in_->stamp(ec); }

 private:
  std::unique_ptr<InFile> in_;
  int err_;
};

namespace fs = std::filesystem;

// A held file whose writes count among the file system's writes, one of which may fail.
class FaultyFileHold : public FileHold {
 public:
  FaultyFileHold(std::unique_ptr<FileHold> in, std::function<std::error_code()> next_write)
      : in_(std::move(in)), next_write_(std::move(next_write)) {}
  const fs::path& path() const override { return in_->path(); }
  std::error_code write(std::string_view bytes) override {
    if (std::error_code ec = next_write_()) return ec;
    return in_->write(bytes);
  }
  std::error_code truncate() override { return in_->truncate(); }
  std::error_code commit(const fs::path& target) override { return in_->commit(target); }

 private:
  std::unique_ptr<FileHold> in_;
  std::function<std::error_code()> next_write_;
};

class FaultyFs : public FileSystem {
 public:
  int read_errno = 0;        // not 0: every read fails with it
  int fail_write_at = -1;    // index of the write that fails (counted from 0), -1: none
  int write_errno = ENOSPC;  // the error of that write
  std::function<bool(const fs::path&)> refuse_dir;  // folders that cannot be created

  int writes = 0;  // writes attempted
  // Writes of pieces that succeeded, in order (the run's manifest is no piece and is left
  // out; `manifest` holds it).
  std::vector<std::pair<fs::path, std::string>> written;
  std::string manifest;
  std::vector<fs::path> touched;  // every path asked to change

  std::string read_file(const fs::path& p, std::error_code& ec) override {
    if (read_errno) {
      ec = std::error_code(read_errno, std::generic_category());
      return {};
    }
    return FileSystem::read_file(p, ec);
  }
  // The file opens; every read of it fails.
  std::unique_ptr<InFile> open_read(const fs::path& p, std::error_code& ec) override {
    std::unique_ptr<InFile> in = FileSystem::open_read(p, ec);
    if (!in || !read_errno) return in;
    return std::make_unique<FailingRead>(std::move(in), read_errno);
  }
  // A run makes folders in its own thread while another writes the files: the notes are
  // taken under a lock.
  std::error_code create_dirs(const fs::path& p) override {
    note(p);
    if (refuse_dir && refuse_dir(p)) return std::make_error_code(std::errc::permission_denied);
    return FileSystem::create_dirs(p);
  }
  std::error_code write_file(const fs::path& p, std::string_view bytes) override {
    {
      std::lock_guard<std::mutex> lock(m_);
      touched.push_back(p);
      if (writes++ == fail_write_at) return std::error_code(write_errno, std::generic_category());
    }
    std::error_code ec = FileSystem::write_file(p, bytes);
    std::lock_guard<std::mutex> lock(m_);
    if (!ec && p.filename() == ".filefg-manifest")
      manifest = std::string(bytes);
    else if (!ec)
      written.emplace_back(p, std::string(bytes));
    return ec;
  }
  // The further bytes of a piece larger than the writer's buffer: part of the same write.
  std::error_code append_file(const fs::path& p, std::string_view bytes) override {
    std::error_code ec = FileSystem::append_file(p, bytes);
    std::lock_guard<std::mutex> lock(m_);
    if (!ec && !written.empty() && written.back().first == p) written.back().second += bytes;
    return ec;
  }
  // The run's hidden folder is a folder it makes too: refused alike.
  std::unique_ptr<FolderHold> hold_new_folder(const fs::path& parent, const fs::path& prefix,
                                              std::error_code& ec) override {
    const fs::path would_be = parent / (prefix.native() + "partial-");
    if (refuse_dir && refuse_dir(would_be)) {
      ec = std::make_error_code(std::errc::permission_denied);
      return nullptr;
    }
    std::unique_ptr<FolderHold> h = FileSystem::hold_new_folder(parent, prefix, ec);
    if (h) note(h->path());
    return h;
  }
  // A run's hidden file: its writes are counted with the others, and may fail alike.
  std::unique_ptr<FileHold> hold_new_file(const fs::path& parent, const fs::path& prefix,
                                          std::error_code& ec) override {
    std::unique_ptr<FileHold> h = FileSystem::hold_new_file(parent, prefix, ec);
    if (!h) return h;
    note(h->path());
    return std::make_unique<FaultyFileHold>(std::move(h), [this]() -> std::error_code {
      std::lock_guard<std::mutex> lock(m_);
      if (writes++ == fail_write_at) return std::error_code(write_errno, std::generic_category());
      return {};
    });
  }
  std::error_code remove_tree(const fs::path& p, const std::function<void()>& tick) override {
    note(p);
    return FileSystem::remove_tree(p, tick);
  }
  std::error_code rename(const fs::path& from, const fs::path& to) override {
    note(from);
    note(to);
    return FileSystem::rename(from, to);
  }
  std::error_code exchange(const fs::path& a, const fs::path& b) override {
    note(a);
    note(b);
    return FileSystem::exchange(a, b);
  }

 private:
  void note(const fs::path& p) {
    std::lock_guard<std::mutex> lock(m_);
    touched.push_back(p);
  }
  std::mutex m_;
};

}  // namespace filefg::test
