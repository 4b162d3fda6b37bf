// The quick UTF-8 test (isutf8). A book is mostly Chinese, three bytes a character
// in UTF-8: the scan checks 32 bytes at a time with byte masks while they hold only ASCII,
// three-byte leads and continuation bytes, and goes one character at a time elsewhere.
#include <cstdint>

#include "encoding/utf8.hpp"
#include "encoding/utf8_steps.hpp"

namespace filefg {
namespace {

using namespace utf8_steps;

// The number of bytes after a lead byte that the scan asks for; 0 for a byte that never
// begins a character.
constexpr unsigned scan_tail(unsigned c) {
  return c < 0xC0 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : c <= 0xF4 ? 3 : 0;
}

enum class ScanStep { next, no, yes };

// One character of the scan at r (r < e): moves r past it, or gives the answer.
inline ScanStep scan_one(const unsigned char*& r, const unsigned char* e) {
  const unsigned c = *r;
  if (c < 0x80) {
    r += ascii_span(r, e);
    return ScanStep::next;
  }
  const unsigned tail = scan_tail(c);
  if (tail == 0) return ScanStep::no;
  if (static_cast<std::size_t>(e - r) <= tail) return ScanStep::yes;  // cut off by the end
  for (unsigned i = 1; i <= tail; ++i)
    if ((r[i] & 0xC0) != 0x80) return ScanStep::no;
  r += tail + 1;
  return ScanStep::next;
}

}  // namespace

bool isutf8(const char* buf, std::int64_t len) noexcept {
  if (len <= 0) return true;
  const auto* r = reinterpret_cast<const unsigned char*>(buf);
  const auto* e = r + len;
#if defined(FILEFG_UTF8_SSE2)
  // 32 bytes at a time while every sequence that begins in them also ends in the buffer.
  // Where they hold only ASCII, three-byte leads (E0..EF) and continuation bytes (80..BF),
  // the continuation bytes must be exactly those the leads ask for: the two after each
  // lead, the first one or two of them perhaps owed by a lead at the end of the last 32.
  std::uint64_t owed = 0;
  while (e - r >= 32 + 3) {
    const __m128i v0 = load16(r), v1 = load16(r + 16);
    const std::uint64_t high = static_cast<unsigned>(_mm_movemask_epi8(v0)) |
                               (std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(v1))} << 16);
    const std::uint64_t cont =
        bytes_where(v0, -64, -128) | (std::uint64_t{bytes_where(v1, -64, -128)} << 16);
    const std::uint64_t lead3 =
        bytes_where(v0, -16, -32) | (std::uint64_t{bytes_where(v1, -16, -32)} << 16);
    if ((high & ~(cont | lead3)) == 0) {
      const std::uint64_t asked = (lead3 << 1) | (lead3 << 2) | owed;
      if ((asked & 0xFFFFFFFFu) != cont) return false;
      owed = asked >> 32;
      r += 32;
      continue;
    }
    // Other lead bytes: these 32 go one character at a time, from the lead byte of a
    // sequence left open by the last 32 (owed 0b11: one byte back, 0b01: two).
    const unsigned char* end = r + 32;
    r -= owed == 3 ? 1 : owed == 1 ? 2 : 0;
    owed = 0;
    while (r < end) {
      const ScanStep step = scan_one(r, e);
      if (step != ScanStep::next) return step == ScanStep::yes;
    }
  }
  r -= owed == 3 ? 1 : owed == 1 ? 2 : 0;
#endif
  while (r < e) {
    const ScanStep step = scan_one(r, e);
    if (step != ScanStep::next) return step == ScanStep::yes;
  }
  return true;
}

}  // namespace filefg
