// The source loader: reads the book with one open and hands it over in the engine's text.
// The encoding is detected (source/encoding.hpp) unless the caller names it; a GBK book is
// handed back as the very buffer that was read, any other is converted into a new one,
// every character kept.
//
// decode_source is the first conversion of the loader: a file that starts with the UTF-8
// byte-order mark, or whose every byte passes the UTF-8 scan, is converted (no-break spaces
// first become "&nbsp;", characters code page 936 lacks "?"); any other file is taken byte
// for byte. It runs inside the buffer that was read.
#include "source/loader.hpp"

#include <cstring>
#include <new>

#include "source/util_utf8.hpp"

namespace filefg {
namespace {

constexpr unsigned char kBom[3] = {0xEF, 0xBB, 0xBF};

bool has_bom(const std::string& s) {
  return s.size() >= 3 && std::memcmp(s.data(), kBom, 3) == 0;
}

}  // namespace

bool isutf8(const char* buf, std::int64_t len) noexcept {
  if (len <= 0) return true;
  return scan_utf8(buf, static_cast<std::size_t>(len));
}

std::string fixnbsp(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t pos = 0;
  while (pos < text.size()) {
    const void* hit = std::memchr(text.data() + pos, 0xC2, text.size() - pos);
    if (!hit) break;
    const std::size_t c2 = static_cast<std::size_t>(static_cast<const char*>(hit) - text.data());
    if (c2 + 1 < text.size() && static_cast<unsigned char>(text[c2 + 1]) == 0xA0) {
      out.append(text, pos, c2 - pos);
      out.append("&nbsp;");
      pos = c2 + 2;
    } else {
      out.append(text, pos, c2 + 1 - pos);  // the C2 stays; the search goes on after it
      pos = c2 + 1;
    }
  }
  out.append(text, pos, std::string_view::npos);
  return out;
}

std::string decode_source(std::string bytes) {
  if (has_bom(bytes)) {
    // No scan after the mark: whatever follows is converted.
    utf8_to_ansi_in_place(bytes, 3, true);
  } else {
    // The scan and the conversion together: the bytes stay as they were when the scan
    // answers no, and the text is then ANSI, handed on byte for byte (C2 A0 and zero bytes
    // included).
    utf8_to_ansi_if_utf8(bytes);
  }
  return bytes;
}

DecodedBook decode_book(std::string bytes, SourceEncoding encoding) {
  DecodedBook book;
  Detection d;
  if (encoding == SourceEncoding::automatic) {
    d = detect_encoding(bytes);
  } else {
    d.encoding = encoding;
    d.bom = bom_length(encoding, bytes);
  }
  book.encoding = d.encoding;
  if (d.encoding == SourceEncoding::gbk) {
    // Byte for byte: the engine's text is code page 936.
    for (const char* z = bytes.data();
         (z = static_cast<const char*>(
              std::memchr(z, 0, static_cast<std::size_t>(bytes.data() + bytes.size() - z))));
         ++z)
      ++book.zero_bytes;
    book.text = std::move(bytes);
    return book;
  }
  SourceDecoder decoder(d.encoding, d.bom);
  decoder.feed(bytes, book.text);
  decoder.finish(book.text);
  book.bad_bytes = decoder.bad_bytes();
  book.zero_bytes = decoder.zero_bytes();
  book.first_bad_offset = decoder.first_bad_offset();
  return book;
}

std::string fileisutf8(const std::filesystem::path& path, FileSystem& fs) {
  std::error_code ec;
  const std::string bytes = fs.read_file(path, ec);
  // A file that cannot be read is not shown to be UTF-8.
  if (ec) return "0";
  return isutf8(bytes.data(), static_cast<std::int64_t>(bytes.size())) ? "1" : "0";
}

LoadResult loadsource(const std::filesystem::path& path, FileSystem& fs, SourceEncoding encoding) {
  LoadResult result;
  try {
    if (!fs.file_exists(path)) {
      result.status = LoadStatus::missing;
      return result;
    }
    std::error_code ec;
    std::string bytes = fs.read_file(path, ec);
    if (ec) {
      // Gone, or replaced by a folder, between the test and the read: still missing.
      const bool gone =
          ec == std::errc::no_such_file_or_directory || ec == std::errc::is_a_directory;
      result.status = gone ? LoadStatus::missing : LoadStatus::unreadable;
      return result;
    }
    DecodedBook book = decode_book(std::move(bytes), encoding);
    result.text = std::move(book.text);
    result.encoding = book.encoding;
    result.bad_bytes = book.bad_bytes;
    result.zero_bytes = book.zero_bytes;
    result.first_bad_offset = book.first_bad_offset;
    result.status = LoadStatus::ok;
  } catch (...) {
    // Exhausted memory during the conversion, or a file system that throws: never a part
    // of the text.
    result.text.clear();
    result.status = LoadStatus::unreadable;
  }
  return result;
}

}  // namespace filefg
