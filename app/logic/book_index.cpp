// One pass over the book's blocks: the raw bytes give the offsets of the line starts, the
// decoded text the characters of each line. Both break lines as the run does: at CR LF, at
// a lone CR and at a lone LF. No byte of a multi-byte character of the byte encodings is CR
// or LF; UTF-16 is looked at in whole code units.
#include "app/logic/book_index.hpp"

#include <algorithm>

#include "encoding/decoder.hpp"
#include "source/book.hpp"
#include "text/bytes.hpp"

namespace filefg::window {

namespace {

constexpr std::size_t kBlock = 256u << 10;

// The line breaks of the raw bytes: calls start(offset) at the start of every line after the
// first, whatever the blocks' boundaries.
class RawBreaks {
 public:
  RawBreaks(SourceEncoding e)
      : unit_(e == SourceEncoding::utf16le || e == SourceEncoding::utf16be ? 2 : 1),
        be_(e == SourceEncoding::utf16be) {}

  template <class F>
  void feed(const char* p, std::size_t n, std::uint64_t at, F&& start) {
    std::size_t k = 0;
    if (unit_ == 2 && odd_) {  // the second byte of a unit cut by the block's end
      take(pending_, static_cast<unsigned char>(p[0]), at, start);
      k = 1;
      odd_ = false;
    }
    for (; k + unit_ <= n; k += unit_) {
      if (unit_ == 1) {
        const unsigned char c = static_cast<unsigned char>(p[k]);
        if (c != '\r' && c != '\n' && !cr_) continue;
        unit(c, at + k + 1, start);
      } else {
        take(static_cast<unsigned char>(p[k]), static_cast<unsigned char>(p[k + 1]), at + k, start);
      }
    }
    if (k < n) {
      pending_ = static_cast<unsigned char>(p[k]);
      odd_ = true;
    }
  }

 private:
  template <class F>
  void take(unsigned char b0, unsigned char b1, std::uint64_t unit_at, F&& start) {
    const unsigned char hi = be_ ? b0 : b1, lo = be_ ? b1 : b0;
    unit(hi == 0 ? lo : 0x100, unit_at + 2, start);
  }
  // A unit (value c; 0x100 for none of CR, LF) ending at `after`.
  template <class F>
  void unit(unsigned c, std::uint64_t after, F&& start) {
    const std::uint64_t this_unit = after - unit_;
    if (cr_) {
      cr_ = false;
      if (c == '\n') {  // CR LF: the line starts after the LF
        start(after);
        return;
      }
      start(this_unit);  // a lone CR: the line started at this unit
    }
    if (c == '\r') {
      cr_ = true;
    } else if (c == '\n') {
      start(after);
    }
  }

  const std::size_t unit_;
  const bool be_;
  bool cr_ = false;
  bool odd_ = false;
  unsigned char pending_ = 0;
};

}  // namespace

std::shared_ptr<const BookIndex> BookIndex::build(const std::filesystem::path& source,
                                                  FileSystem& fs, SourceEncoding encoding,
                                                  const std::atomic<bool>* cancel) {
  auto index = std::make_shared<BookIndex>();
  index->source_ = source;
  index->fs_ = &fs;
  OpenedBook book = loadsource(source, fs, encoding);
  if (book.status != BookStatus::ok) return index;
  index->encoding_ = book.survey.encoding;
  const std::size_t bom = book.survey.bom;

  SourceDecoder decoder(index->encoding_, bom);
  RawBreaks breaks(index->encoding_);
  std::vector<std::uint32_t>& starts = index->char_start_;
  std::vector<std::uint64_t>& offsets = index->offset_;
  starts.reserve(book.survey.line_count + 2);
  std::size_t raw_lines = 1;  // lines begun in the raw bytes
  offsets.push_back(bom);
  std::uint64_t chars = 0;    // before the line in progress
  std::uint32_t in_line = 0;  // characters of the line in progress
  bool line_open = false;     // the decoded text has begun a line not yet ended
  bool cr = false;            // the decoded text's last byte was a CR
  starts.push_back(0);

  // Counts the decoded text's characters line by line.
  auto count = [&](std::string_view text) {
    std::size_t k = 0;
    while (k < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[k]);
      if (c == '\n' || c == '\r') {
        if (c == '\n' && cr) {
          cr = false;
          ++k;
          continue;
        }
        chars += in_line;
        in_line = 0;
        starts.push_back(static_cast<std::uint32_t>(chars));
        line_open = false;
        cr = c == '\r';
        ++k;
        continue;
      }
      cr = false;
      line_open = true;
      k += c < 0x80 ? 1 : char_len(text, k);
      ++in_line;
    }
  };

  std::string block(kBlock, '\0');
  std::string decoded;
  std::uint64_t at = 0;
  std::error_code ec;
  while (true) {
    if (cancel && cancel->load(std::memory_order_relaxed)) return index;
    const std::size_t n = book.file->read_at(at, block.data(), kBlock, ec);
    if (ec) return index;
    if (n == 0) break;
    const std::size_t skip = at < bom ? static_cast<std::size_t>(bom - at) : 0;
    if (skip < n)
      breaks.feed(block.data() + skip, n - skip, at + skip, [&](std::uint64_t line_at) {
        if (raw_lines++ % kStride == 0) offsets.push_back(line_at);
      });
    decoded.clear();
    decoder.feed(std::string_view(block.data(), n), decoded);
    count(decoded);
    at += n;
    if (n < kBlock) break;
  }
  decoded.clear();
  decoder.finish(decoded);
  count(decoded);
  // The last line, when the book does not end with a break (an empty book has no line).
  if (line_open) starts.push_back(static_cast<std::uint32_t>(chars + in_line));
  index->ok_ = true;
  return index;
}

std::uint64_t BookIndex::chars(std::size_t first, std::size_t end) const {
  end = std::min(end, lines());
  if (first >= end) return 0;
  return static_cast<std::uint32_t>(char_start_[end] - char_start_[first]);
}

std::vector<std::string> BookIndex::read_lines(std::size_t first, std::size_t count,
                                               std::size_t max_bytes) const {
  std::vector<std::string> out;
  count = std::min(count, lines() > first ? lines() - first : 0);
  if (!ok_ || count == 0 || first / kStride >= offset_.size()) return out;
  std::error_code ec;
  const std::unique_ptr<InFile> file = fs_->open_read(source_, ec);
  if (ec || !file) return out;
  std::size_t line = first / kStride * kStride;  // the line `at` begins
  std::uint64_t at = offset_[first / kStride];
  SourceDecoder decoder(encoding_, 0);
  std::string block(64u << 10, '\0');
  std::string text, current;
  bool cr = false, ended = false;
  auto keep = [&](std::string_view part) {
    if (line >= first && current.size() < max_bytes) current.append(part);
  };
  auto end_line = [&] {
    if (line >= first) {
      // Cut on a character boundary.
      if (current.size() > max_bytes) {
        std::size_t k = 0;
        while (k < current.size() && k + char_len(current, k) <= max_bytes)
          k += char_len(current, k);
        current.resize(k);
      }
      out.push_back(std::move(current));
    }
    current.clear();
    ++line;
    ended = out.size() >= count;
  };
  while (!ended) {
    const std::size_t n = file->read_at(at, block.data(), block.size(), ec);
    if (ec) break;
    text.clear();
    if (n == 0) {
      decoder.finish(text);
    } else {
      decoder.feed(std::string_view(block.data(), n), text);
    }
    std::size_t from = 0;
    for (std::size_t k = 0; k < text.size() && !ended; ++k) {
      const char c = text[k];
      if (c != '\r' && c != '\n') continue;
      if (c == '\n' && cr && k == from) {  // the LF of a CR LF
        cr = false;
        from = k + 1;
        continue;
      }
      keep(std::string_view(text).substr(from, k - from));
      end_line();
      cr = c == '\r';
      from = k + 1;
    }
    if (!ended && from < text.size()) {
      keep(std::string_view(text).substr(from));
      cr = false;
    }
    if (n == 0) {
      if (!ended && !current.empty()) end_line();
      break;
    }
    at += n;
  }
  return out;
}

}  // namespace filefg::window
