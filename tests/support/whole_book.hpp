// Test helper: a book held in memory read into the engine's text in one go, its encoding
// detected as the run detects it (or given), for comparing with what the streaming reader
// hands on block by block.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "encoding/decoder.hpp"
#include "encoding/detector.hpp"

namespace filefg {

// A book read into the engine's text, and what the reading met.
struct DecodedBook {
  std::string text;                                // the engine's text: every character kept
  SourceEncoding encoding = SourceEncoding::utf8;  // the encoding it was read in
  std::size_t bad_bytes = 0;                       // malformed bytes, each now U+FFFD
  std::size_t zero_bytes = 0;                      // zero bytes, kept in the text
  std::uint64_t first_bad_offset = static_cast<std::uint64_t>(-1);  // in text; -1: none
};

// The encoding of a whole book held in memory, as the run's survey detects it.
inline Detection detect_encoding(std::string_view bytes) {
  EncodingDetector d;
  constexpr std::size_t kBlock = 1 << 20;
  for (std::size_t at = 0; at < bytes.size() && !d.decided(); at += kBlock)
    d.feed(bytes.substr(at, kBlock));
  return d.result();
}

inline DecodedBook decode_book(std::string bytes,
                               SourceEncoding encoding = SourceEncoding::automatic) {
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

}  // namespace filefg
