// The books of a batch, found in the arguments and their folders, split by a few worker
// threads; the main thread prints each book's line in the order of the list as soon as that
// book and those before it are over.
#include "cli/batch.hpp"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

#include "cli/by_plan.hpp"
#include "cli/terminal.hpp"
#include "platform/fs.hpp"

namespace filefg::cli {

namespace {

namespace fs = std::filesystem;

bool ends_with_txt(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  // The last four characters are lowered by hand for ASCII letters only, so "Book.TXT" and "a.Txt"
  // both match. A name shorter than four characters, or exactly ".txt", is handled before or by
  // this compare.
  return tail == ".txt";
}

// The books of one folder, then (with recurse) those of its subfolders, each group in the
// order of the names.
void scan_folder(const fs::path& folder, const std::string& shown, bool recurse,
                 std::vector<BatchBook>& books, std::vector<std::string>& notes) {
  std::error_code ec;
  std::vector<fs::path> files, folders;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const fs::path& p = it->path();
    const std::string name = utf8_path(p.filename());
    // An empty name or one starting with "." is skipped before its status is read, so hidden
    // folders are never entered.
    if (name.empty() || name[0] == '.') continue;
    std::error_code e;
    const fs::file_status link = it->symlink_status(e);
    if (e) continue;
    const fs::file_status st = fs::is_symlink(link) ? it->status(e) : link;
    if (e) continue;
    if (fs::is_directory(st)) {
      if (recurse && !fs::is_symlink(link)) folders.push_back(p);
    } else if (ends_with_txt(name)) {
      files.push_back(p);
    }
  }
  if (ec) {
    notes.push_back(escape_controls(shown) + "：无法读取文件夹：" + ec.message());
    return;
  }
  // Sorting the native paths gives the name order, so the result does not depend on the order the
  // directory iterator returns.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  // The output folders of this folder's books hold pieces, no books.
  std::set<fs::path> outputs;
  for (const fs::path& f : files) outputs.insert(output_folder_for(f).parent_path().filename());
  // A separator is added only when the shown prefix does not already end in one. For example,
  // "books" with "a.txt" gives "books/a.txt", and "books/" gives the same.
  const std::string sep = shown.empty() || shown.back() == '/' || shown.back() == '\\' ? "" : "/";
  for (const fs::path& f : files) books.push_back({f, shown + sep + utf8_path(f.filename())});
  for (const fs::path& d : folders)
    if (!outputs.count(d.filename()))
      scan_folder(d, shown + sep + utf8_path(d.filename()), recurse, books, notes);
}

// Runs one book and keeps what it says: the messages, joined into one line.
class BatchHost : public RunHost {
 public:
  BatchHost(bool numbering, const std::atomic<int>* stop) : numbering_(numbering), stop_(stop) {}
  void message(std::string_view text) override {
    // The bound is <= so that a text with no newline, or an empty text, still yields one piece.
    // find returns npos, and min turns it into the text's size.
    for (std::size_t at = 0; at <= text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      // Pieces of one message are joined with ": ", and separate messages with "；". For example,
      // "a\nb" and then "c" gives "a: b；c".
      if (!said.empty()) said += at ? ": " : "；";
      said += printable(text.substr(at, end - at));
      at = end + 1;
    }
  }
  bool numbering() override { return numbering_; }
  bool cancel_requested() override { return stop_ && *stop_ != 0; }

  std::string said;  // escaped UTF-8

 private:
  bool numbering_;
  const std::atomic<int>* stop_;
};

struct Outcome {
  int code = 0;  // as the exit status
  std::string line;
  bool to_stderr = false;
};

Outcome split_one(const BatchBook& book, const BatchOptions& o) {
  Outcome out;
  const std::string name = escape_controls(book.shown) + "：";
  // When the stop value is zero or there is none, 2 is added instead of a signal number, so the
  // code is 130.
  const auto cancelled = [&] {
    const int sig = o.stop ? o.stop->load() : 0;
    out.code = 128 + (sig ? sig : 2);
    out.line = name + "已取消，原来的输出保持不变";
    out.to_stderr = true;
    return out;
  };
  // Checked before any work starts, so once stop is set, the remaining books are reported as
  // cancelled without being opened.
  if (o.stop && *o.stop) return cancelled();
  // Each book gets its own copy of the inputs, because decide_plan writes the plan or marks into
  // it. Changing o.in in place would leak one book's plan into the next and race between workers.
  RunInputs in = o.in;
  in.source = book.path;
  // Books split side by side keep the cores busy already; a writer thread for each would
  // only take turns with them.
  if (o.jobs > 1) in.background_writer = false;  // o.jobs: the books split at once
  if (o.automatic) {
    // A refused plan makes the book fail with code 1. The last line of the choice is the reason,
    // or "无法分割" when the choice gives no lines.
    const PlanChoice c = decide_plan(in);
    if (!c.ok) {
      out.code = 1;
      out.line = name + (c.lines.empty() ? std::string("无法分割") : c.lines.back());
      out.to_stderr = true;
      return out;
    }
  }
  BatchHost host(o.numbering, o.stop);
  const RunResult r = run_split(in, host);
  if (r.status == RunStatus::cancelled) return cancelled();
  if (r.status != RunStatus::done) {
    out.code = 1;
    // The messages the run sent through the host are preferred over the result's single message
    // when there are any.
    out.line = name + (host.said.empty() ? printable(r.message) : host.said);
    out.to_stderr = true;
    return out;
  }
  out.line = name + (in.format == OutputFormat::epub
                         ? "电子书，" + std::to_string(r.pieces_written) + " 个部分"
                         : std::to_string(r.pieces_written) + " 个文件");
  // The warning parts are joined with "，" and added in brackets after the success line. The exit
  // code stays 0.
  std::string warn;
  if (r.bad_bytes > 0) warn += std::to_string(r.bad_bytes) + " 个无效字节已换成 U+FFFD";
  if (r.zero_bytes > 0)
    warn += (warn.empty() ? "" : "，") + std::to_string(r.zero_bytes) + " 个零字节";
  if (!host.said.empty()) warn += (warn.empty() ? "" : "，") + host.said;
  // The hint about --auto appears only when the default marks were used, no plan was chosen, and
  // the run found zero headings.
  if (o.default_marks && !o.automatic && r.headings == 0)
    warn += (warn.empty() ? "" : "，") + std::string("默认的特征标志没有找到章节标题，可试 --auto");
  if (!warn.empty()) out.line += "（警告：" + warn + "）";
  return out;
}

}  // namespace

BatchList collect_books(const std::vector<std::string>& args, bool recurse) {
  BatchList list;
  std::vector<BatchBook> found;
  for (const std::string& a : args) {
    const fs::path p = path_from_utf8(a);
    std::error_code ec;
    // is_directory with an error code returns false for a path that does not exist. Such an
    // argument becomes a book, and its run reports the missing file.
    if (!fs::is_directory(p, ec)) {
      found.push_back({p, a});
      continue;
    }
    const std::size_t before = found.size();
    scan_folder(p, a, recurse, found, list.notes);
    // A note is added only when the scan added no book at all. A folder that could not be read
    // already has its note from scan_folder.
    if (found.size() == before) list.notes.push_back(escape_controls(a) + "：文件夹里没有 .txt 书");
  }
  std::set<fs::path> seen;
  for (BatchBook& b : found) {
    std::error_code ec;
    // Duplicates are found by canonical path, or by the absolute path when that fails. Only the
    // first occurrence in argument order is kept.
    fs::path key = fs::weakly_canonical(b.path, ec);
    if (ec) key = fs::absolute(b.path, ec);
    if (seen.insert(key).second) list.books.push_back(std::move(b));
  }
  return list;
}

int run_batch(const std::vector<BatchBook>& books, const BatchOptions& given) {
  BatchOptions options = given;
  // The thread count is kept between 1 and the number of books. For example, 8 jobs for 3 books
  // gives 3 threads, and 0 jobs gives 1. An empty list still starts one worker, which finds
  // nothing and exits.
  options.jobs = static_cast<unsigned>(
      std::clamp<std::size_t>(given.jobs, 1, std::max<std::size_t>(books.size(), 1)));
  std::mutex m;
  std::condition_variable cv;
  std::vector<std::optional<Outcome>> done(books.size());
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    // Each fetch_add hands out a distinct index, so every book is split exactly once. The counter
    // running past the end on each worker's last try is harmless.
    for (std::size_t k; (k = next.fetch_add(1)) < books.size();) {
      Outcome o = split_one(books[k], options);
      // The lock is taken only after the split, so the books are split in parallel and only the
      // hand-over of results is serialised. notify_one is enough because only the main thread
      // waits.
      std::lock_guard<std::mutex> lock(m);
      done[k] = std::move(o);
      cv.notify_one();
    }
  };
  const unsigned jobs = options.jobs;
  std::vector<std::thread> workers;
  for (unsigned k = 0; k < jobs; ++k) workers.emplace_back(work);

  int worst = 0;
  std::size_t ok = 0, failed = 0, cancelled = 0;
  for (std::size_t k = 0; k < books.size(); ++k) {
    Outcome o;
    {
      std::unique_lock<std::mutex> lock(m);
      // The main thread waits for books strictly in list order. A finished later book is held
      // until every book before it has been printed.
      cv.wait(lock, [&] { return done[k].has_value(); });
      o = std::move(*done[k]);
    }
    // Cancelled codes are above 128, so any cancellation outweighs a failure in the exit status.
    worst = std::max(worst, o.code);
    (o.code == 0 ? ok : o.code == 1 ? failed : cancelled) += 1;
    if (o.to_stderr) {
      std::fprintf(stderr, "%s\n", o.line.c_str());
      std::fflush(stderr);
    } else if (!options.quiet) {
      std::printf("%s\n", o.line.c_str());
      std::fflush(stdout);
    }
  }
  // By now every slot is filled, but the threads must still be joined before their std::thread
  // objects are destroyed.
  for (std::thread& t : workers) t.join();
  // With quiet set, the count is still printed when something failed or was cancelled. It goes to
  // stderr in that case.
  if (!options.quiet || worst != 0) {
    std::string total =
        "共 " + std::to_string(books.size()) + " 本书：" + std::to_string(ok) + " 本已写入";
    if (failed) total += "，" + std::to_string(failed) + " 本失败";
    if (cancelled) total += "，" + std::to_string(cancelled) + " 本已取消";
    std::FILE* to = worst == 0 ? stdout : stderr;
    std::fprintf(to, "%s\n", total.c_str());
  }
  return worst;
}

}  // namespace filefg::cli
