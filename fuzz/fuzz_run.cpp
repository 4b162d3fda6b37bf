// Fuzzes a whole split run on disk: a fuzzed book (any bytes, any encoding) split with the
// window's marks or fuzzed ones. Every file and folder the run makes must lie inside the
// output folder, and the files, read back in the order they were written, must hold every
// line of the book but the start-mark line, in book order (all of them when the run ends
// normally, a leading part of them when a write fails). The files are written into the
// run's hidden folder beside the output folder; a run that ends early leaves nothing.
//
// Input: byte 0 holds the numbering option (bit 0), whether the marks come from the input
// (bit 1) and which of the window's marks to use otherwise (bits 2..7). With bit 1 set,
// the input goes on with mark 1, mark 2 and mark 3, each ended by "\n", then the book;
// otherwise the book follows byte 0 directly.
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_split.hpp"
#include "platform/fs.hpp"
#include "reference.hpp"
#include "split/host.hpp"
#include "split/run.hpp"
#include "whole_book.hpp"

namespace fs = std::filesystem;

namespace {

using filefg::fuzz::fail;

// The drop-down lists of the window (mark 1, mark 2, mark 3), with "" for an empty mark.
const char* const kMark1[] = {
    "\xB5\xDA%\xBE\xED",      // 第%卷
    "\xB5\xDA%\xB1\xE0",      // 第%编
    "\xB5\xDA%\xBD\xDA",      // 第%节
    "\xB5\xDA%\xD5\xC2",      // 第%章
    "??\xD4\xC2??\xC8\xD5%",  // ??月??日%
};
const char* const kMark2[] = {"\xB5\xDA%\xBD\xDA", "\xB5\xDA%\xD5\xC2", " ", ""};
const char* const kMark3[] = {
    "\xB5\xDA%\xBD\xDA",                               // 第%节
    "\xB5\xDA%\xB2\xBF\xB7\xD6",                       // 第%部分
    "\xB5\xDA%\xBD\xDA//\xB5\xDA%\xB2\xBF\xB7\xD6//",  // 第%节//第%部分//
    "\xB5\xDA%\xB2\xBF\xB7\xD6//\xB5\xDA%\xBD\xDA//",  // 第%部分//第%节//
    "",
};

class Host : public filefg::RunHost {
 public:
  explicit Host(bool number) : number_(number) {}
  std::vector<std::string> messages;
  void message(std::string_view t) override { messages.emplace_back(t); }
  bool numbering() override { return number_; }

 private:
  bool number_;
};

// The real file system, keeping the successful writes in order.
class RecordingFs : public filefg::FileSystem {
 public:
  std::vector<std::pair<fs::path, std::string>> writes;
  std::error_code write_file(const fs::path& p, std::string_view bytes) override {
    std::error_code ec = FileSystem::write_file(p, bytes);
    if (!ec && p.filename() != ".filefg-manifest") writes.emplace_back(p, std::string(bytes));
    return ec;
  }
};

std::string read_all(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

// A folder of this process, /tmp/filefg-fuzz-run-<pid>, made once. libFuzzer ends
// without running exit handlers, so the folders of processes that are gone are removed
// when the next one starts, and each input's files are removed after it.
const fs::path& root() {
  static const fs::path r = [] {
    const fs::path tmp = fs::temp_directory_path();
    const std::string prefix = "filefg-fuzz-run-";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp, ec)) {
      const std::string name = e.path().filename().string();
      if (name.rfind(prefix, 0) != 0) continue;
      const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
      if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
        fs::remove_all(e.path(), ec);
    }
    const fs::path p = tmp / (prefix + std::to_string(::getpid()));
    fs::create_directories(p / "d");
    return p;
  }();
  return r;
}

// True when p is `folder` or lies below it. Both are parsed afresh from their text: a
// path grown with += from one that ends in a separator can carry a wrong list of names
// (seen with GCC 12's library), which would hide a name from the comparison.
bool inside(const fs::path& path, const fs::path& dir) {
  const fs::path p = fs::path(path.native()).lexically_normal();
  const fs::path folder = fs::path(dir.native()).lexically_normal();
  auto a = folder.begin(), b = p.begin();
  for (; a != folder.end(); ++a, ++b) {
    if (a->empty()) continue;  // the trailing separator
    if (b == p.end() || *a != *b) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  std::string mark1, mark2, mark3;
  std::string_view book;
  if (flags & 2) {
    const auto f = filefg::fuzz::fields(data + 1, size - 1, 4);
    mark1 = f[0], mark2 = f[1], mark3 = f[2];
    book = f[3];
  } else {
    const unsigned k = flags >> 2;
    mark1 = kMark1[k % 5];
    mark2 = kMark2[(k / 5) % 4];
    mark3 = kMark3[(k / 20) % 5];
    book = std::string_view(reinterpret_cast<const char*>(data + 1), size - 1);
  }

  const fs::path source = root() / "d" / "book.txt";
  struct Cleanup {
    fs::path source;
    ~Cleanup() {
      std::error_code ec;
      fs::remove_all(filefg::output_folder_for(source), ec);
      fs::remove(source, ec);
    }
  } cleanup{source};
  {
    std::ofstream out(source, std::ios::binary | std::ios::trunc);
    out.write(book.data(), static_cast<std::streamsize>(book.size()));
  }

  RecordingFs rfs;
  Host host(flags & 1);
  filefg::RunInputs in;
  in.source = source;
  in.mark1 = mark1;
  in.mark2 = mark2;
  in.mark3 = mark3;
  in.reset_mode = filefg::ResetMode::create_at_once;
  in.fs = &rfs;
  const filefg::RunResult r = filefg::run_split(in, host);
  const fs::path out = filefg::output_folder_for(source);
  // The run's hidden folder: the first write's, "<prefix>partial-" and the run's suffix.
  const std::string prefix = filefg::hidden_prefix_for(out).native() + "partial-";
  fs::path partial;
  if (!rfs.writes.empty()) {
    const std::string& first = rfs.writes.front().first.native();
    if (first.compare(0, prefix.size(), prefix) != 0)
      fail("written outside the run's hidden folder: " + first);
    partial = fs::path(first.substr(0, first.find('/', prefix.size())));
  }

  // Containment: nothing but the book and the output tree below the test folder, and no
  // symbolic link anywhere.
  std::size_t files = 0;
  for (auto it = fs::recursive_directory_iterator(root()); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    if (it->is_symlink()) fail("symbolic link made: " + p.string());
    if (p == root() / "d" || p == source) continue;
    if (!inside(p, out)) fail("made outside the output folder: " + p.string());
    if (it->is_regular_file() && p.filename() != ".filefg-manifest") ++files;
  }

  // The lines the run works on: the loaded text, every byte of it ("?" and zero bytes too).
  const std::string text = filefg::decode_book(std::string(book)).text;
  std::string want;
  bool start_seen = false;
  for (const std::string& l : filefg::ref::split_lines(text)) {
    if (!start_seen && l.find("////") != std::string::npos) {
      start_seen = true;
      continue;
    }
    want += l + "\r\n";
  }

  const bool done = r.status == filefg::RunStatus::done;
  std::string got;
  for (const auto& [p, bytes] : rfs.writes) {
    if (!inside(p, partial)) fail("written outside the run's hidden folder: " + p.string());
    // Where the file lies now that the new tree has taken the output folder's place.
    const fs::path now(out.native() + p.native().substr(partial.native().size() + 1));
    if (done && read_all(now) != bytes) fail("file on disk differs from its write: " + p.string());
    got += bytes;
  }
  if (files != (done ? rfs.writes.size() : 0)) fail("a file was written twice or left over");

  if (mark1.empty()) {
    if (r.status != filefg::RunStatus::mark1_empty || !rfs.writes.empty()) fail("empty mark 1");
    return 0;
  }
  const bool ended_early = r.status == filefg::RunStatus::write_failed;
  if (!ended_early && !done) fail("unexpected run status");
  if (r.pieces_written != rfs.writes.size()) fail("pieces_written");
  if (ended_early) {
    if (want.compare(0, got.size(), got) != 0) fail("written lines are not a leading part");
    if (host.messages.size() != 1 || host.messages[0] != r.message)
      fail("failed write not reported once");
  } else {
    if (got != want) fail("lines lost or reordered");
    if (!host.messages.empty()) fail("message on a normal run");
  }
  return 0;
}
