// Opening a book, and the two passes over it with the restart after a misleading head.
#include "source/book.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "encoding/paths.hpp"
#include "text/literals.hpp"

namespace filefg {

std::string book_message(BookStatus status, const std::filesystem::path& source) {
  switch (status) {
    case BookStatus::ok:
      return {};
    case BookStatus::missing:
      return std::string(lit::kMsgSourceMissing);
    case BookStatus::not_regular:
      return std::string(lit::kMsgSourceNotRegular) + cp936_path(source);
    case BookStatus::unreadable:
      return std::string(lit::kMsgSourceUnreadable) + cp936_path(source);
    case BookStatus::changed:
      return std::string(lit::kMsgSourceChanged);
  }
  return {};
}

namespace {

BookStatus failed(OpenedBook& book, BookStatus status) {
  book.status = status;
  book.message = book_message(status, book.source);
  book.file.reset();
  return status;
}

}  // namespace

BookStatus check_source(const std::filesystem::path& source, FileSystem& fs) {
  switch (source.empty() ? FileKind::none : fs.kind(source)) {
    case FileKind::none:
      return BookStatus::missing;
    case FileKind::folder:
    case FileKind::other:
      return BookStatus::not_regular;
    case FileKind::regular:
      break;
  }
  return BookStatus::ok;
}

OpenedBook loadsource(const std::filesystem::path& source, FileSystem& fs,
                      SourceEncoding encoding) {
  OpenedBook book;
  book.source = source;
  book.requested = encoding;
  if (const BookStatus s = check_source(source, fs); s != BookStatus::ok) {
    failed(book, s);
    return book;
  }
  std::error_code ec;
  book.file = fs.open_read(source, ec);
  if (!book.file) {
    // Gone, or replaced by a folder, between the test and the open: still missing.
    failed(book, ec == std::errc::no_such_file_or_directory || ec == std::errc::is_a_directory
                     ? BookStatus::missing
                     : BookStatus::unreadable);
    return book;
  }
  // Its head is enough for most books; the second pass learns the rest on its way.
  if (survey_book(*book.file, book.survey, ec, encoding, SurveyReach::head) != StreamStatus::ok)
    failed(book, BookStatus::unreadable);
  return book;
}

BookStatus read_book(OpenedBook& book,
                     const std::function<LineReceiver*(const BookSurvey&)>& receiver,
                     StreamReport* report) {
  if (book.status != BookStatus::ok) return book.status;
  std::error_code ec;
  StreamStatus status = stream_book(*book.file, book.survey, *receiver(book.survey), ec, report);
  if (status == StreamStatus::restart) {
    if (survey_book(*book.file, book.survey, ec, book.requested, SurveyReach::whole) !=
        StreamStatus::ok)
      return failed(book, BookStatus::unreadable);
    if (report) *report = StreamReport{};
    status = stream_book(*book.file, book.survey, *receiver(book.survey), ec, report);
  }
  return stream_outcome(book, status);
}

BookStatus stream_outcome(OpenedBook& book, StreamStatus status) {
  switch (status) {
    case StreamStatus::ok:
      return BookStatus::ok;
    case StreamStatus::unreadable:
      return failed(book, BookStatus::unreadable);
    case StreamStatus::changed:
    case StreamStatus::restart:  // not after a whole survey
      return failed(book, BookStatus::changed);
  }
  return BookStatus::ok;
}

std::vector<std::uint64_t> part_starts(OpenedBook& book, std::size_t parts,
                                       std::uint64_t from_bytes) {
  const BookSurvey& s = book.survey;
  // Below a gigabyte, what a reader keeps of the lines stays within its own bounds whichever
  // part it comes from (the plan keeps at most two copies of a line, and stops at 2 GiB).
  constexpr std::uint64_t kPartsBelow = std::uint64_t{1} << 30;
  if (parts < 2 || book.status != BookStatus::ok || !book.file || !s.settled) return {};
  if (s.bytes < from_bytes || s.bytes < parts || s.bytes >= kPartsBelow) return {};
  // An LF in a UTF-16 book may be half of another character; in every other encoding the
  // book can hold, an LF byte is a line break and nothing else.
  if (s.encoding == SourceEncoding::utf16le || s.encoding == SourceEncoding::utf16be ||
      s.encoding == SourceEncoding::automatic)
    return {};
  std::unique_ptr<char[]> block(new (std::nothrow) char[kBookBlock]);
  if (!block) return {};
  // The first line that begins at or after `from`; 0 when none is found near it.
  const auto line_after = [&](std::uint64_t at) -> std::uint64_t {
    for (int k = 0; k < 16 && at < s.bytes; ++k) {
      std::error_code ec;
      const std::size_t n = book.file->read_at(at, block.get(), kBookBlock, ec);
      if (ec || n == 0) return 0;  // the stream will tell
      if (const void* lf = std::memchr(block.get(), '\n', n))
        return at + static_cast<std::uint64_t>(static_cast<const char*>(lf) - block.get()) + 1;
      at += n;
    }
    return 0;
  };
  std::vector<std::uint64_t> starts;
  for (std::size_t k = 1; k < parts; ++k) {
    const std::uint64_t share = s.bytes / parts * k;
    const std::uint64_t from = starts.empty() ? share : std::max(share, starts.back());
    const std::uint64_t start = line_after(from);
    if (start == 0 || start >= s.bytes) break;
    starts.push_back(start);
  }
  return starts;
}

}  // namespace filefg
