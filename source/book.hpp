// A book opened for splitting: the one way the run, the preview, the suggestion and the
// mark check open a book and read its lines. loadsource checks the source, opens it and
// surveys its head, before anything else is touched; read_book then streams its lines, and
// where the head misled the survey (a "////" or an encoding further on) surveys the whole
// book and streams it again. Every failure is a status with the message the user is shown.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "encoding/source_encoding.hpp"
#include "platform/fs.hpp"
#include "source/book_stream.hpp"

namespace filefg {

enum class BookStatus {
  ok,
  missing,  // "源文件不存在，请先选择源文件!": nothing at the path (or an empty path)
  not_regular,  // "源文件不是普通文件：" and the path: a folder, device, FIFO or socket
  unreadable,   // "无法读取源文件：" and the path
  changed,      // "源文件在处理中被修改": the book changed while it was being read
};

// What the user is told of a book that failed with `status`, in code page 936; empty for ok.
std::string book_message(BookStatus status, const std::filesystem::path& source);

// Whether the source is a regular file: ok, missing or not_regular. Looks at the path only.
BookStatus check_source(const std::filesystem::path& source, FileSystem& fs);

struct OpenedBook {
  BookStatus status = BookStatus::ok;
  std::string message;  // book_message of the status
  std::filesystem::path source;
  SourceEncoding requested = SourceEncoding::automatic;
  std::unique_ptr<InFile> file;  // null unless ok
  BookSurvey survey;             // of the head; of the whole book once a stream restarted
};

// Checks that the source is a regular file, opens it and surveys its head: the encoding
// (detected, unless `encoding` names one), the preamble's end, the room a long line takes.
// Reads the source only.
OpenedBook loadsource(const std::filesystem::path& source, FileSystem& fs,
                      SourceEncoding encoding = SourceEncoding::automatic);

// The lines of the book, once. `receiver` is asked for the receiver of each stream, once or
// twice: the second time (after the whole book was surveyed), whoever it hands the lines to
// must drop what the first stream gave. ok when the receiver stopped the stream, too.
// Sets book.status and book.message on failure.
BookStatus read_book(OpenedBook& book,
                     const std::function<LineReceiver*(const BookSurvey&)>& receiver,
                     StreamReport* report = nullptr);

// Reading a book in parts at once (stream_part), each from the start of a line: where the
// second and later of `parts` parts begin, each the byte after the first LF at or past its
// share of the book (k / parts of its bytes), in order. Empty when the book is to be read in
// one pass: of fewer than `from_bytes` bytes, of a gigabyte or more, in UTF-16, of an
// encoding the head could not settle, or with no LF within a megabyte of a share's start.
std::vector<std::uint64_t> part_starts(OpenedBook& book, std::size_t parts,
                                       std::uint64_t from_bytes);

// What a stream of the book ended in, for the book: ok, or the status (its message set) that
// read_book gives for it.
BookStatus stream_outcome(OpenedBook& book, StreamStatus status);

}  // namespace filefg
