// Splitting a text into lines.
#include "text/lines.hpp"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace filefg {

namespace {

// Finds the first byte in [p, end) that is CR or LF, or end. Books are mostly text with a
// break every hundred bytes or so: looking at sixteen (or, where the processor has AVX2,
// thirty-two) bytes at a time for either beats a memchr call per byte kind and line.
inline const char* find_break_tail(const char* p, const char* end) noexcept {
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

#if defined(__SSE2__)
inline const char* find_break_sse2(const char* p, const char* end) noexcept {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  while (end - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    if (const int mask = _mm_movemask_epi8(hit))
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    p += 16;
  }
  return find_break_tail(p, end);
}
#endif

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FILEFG_HAVE_AVX2_PATH 1
__attribute__((target("avx2"))) const char* find_break_avx2(const char* p,
                                                            const char* end) noexcept {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  while (end - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i hit = _mm256_or_si256(_mm256_cmpeq_epi8(v, lf), _mm256_cmpeq_epi8(v, cr));
    if (const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)))
      return p + __builtin_ctz(mask);
    p += 32;
  }
  return find_break_sse2(p, end);
}
#endif

using FindBreak = const char* (*)(const char*, const char*) noexcept;

FindBreak pick_find_break() noexcept {
#ifdef FILEFG_HAVE_AVX2_PATH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return find_break_avx2;
#endif
#if defined(__SSE2__)
  return find_break_sse2;
#else
  return find_break_tail;
#endif
}

// The first byte of the line [b, e) once trimmed, or 0 when nothing is left. A "?" counts
// as a blank: a title reads it as one.
inline unsigned char head_of(const char* b, const char* e) noexcept {
  while (b < e && (static_cast<unsigned char>(*b) <= 0x20 || *b == '?')) ++b;
  return b < e ? static_cast<unsigned char>(*b) : 0;
}

void split(const char* p, const char* const end, std::vector<std::string_view>& lines,
           std::vector<unsigned char>* heads) {
  auto add = [&](const char* b, const char* e) {
    lines.emplace_back(b, static_cast<std::size_t>(e - b));
    if (heads) heads->push_back(head_of(b, e));
  };
  // Lines of a book average well above 32 bytes; reserving on that guess avoids most
  // regrowth without holding much spare room.
  lines.reserve(lines.size() + static_cast<std::size_t>(end - p) / 32 + 1);
  const auto find = pick_find_break();
  const char* line = p;
  while (true) {
    const char* q = find(p, end);
    // The end of the text: a last line without a break, if any. Zero bytes are text.
    if (q == end) {
      if (q > line) add(line, q);
      break;
    }
    add(line, q);
    p = (*q == '\r' && q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
    line = p;
    if (p == end) break;
  }
}

}  // namespace

std::vector<std::string_view> split_lines(std::string_view text,
                                          std::vector<unsigned char>* heads) {
  if (heads) heads->clear();
  std::vector<std::string_view> lines;
  if (text.empty()) return lines;
  if (heads) heads->reserve(text.size() / 32 + 1);
  split(text.data(), text.data() + text.size(), lines, heads);
  return lines;
}

void split_range(const char* begin, const char* end, std::vector<std::string_view>& lines,
                 std::vector<unsigned char>& heads) {
  lines.clear();
  heads.clear();
  if (begin == end) return;
  heads.reserve(static_cast<std::size_t>(end - begin) / 32 + 1);
  split(begin, end, lines, &heads);
}

}  // namespace filefg
