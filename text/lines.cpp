// Splitting a text into lines.
#include "text/lines.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace filefg {

namespace {

// The lines are found sixty-four bytes at a time: one mask of the CRs and LFs of each
// stretch, whose set bits are the breaks in order. Books have a break every hundred bytes or
// so; a mask costs a few instructions per stretch and one bit scan per line, where a search
// from each line's start cost a call and a rescan of the bytes between.

#if defined(__SSE2__)
inline std::uint64_t break_mask_sse2(const char* p) noexcept {
  const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  std::uint64_t m = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
    const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr));
    m |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * k);
  }
  return m;
}
#endif

#if !defined(__SSE2__)
inline std::uint64_t break_mask_plain(const char* p) noexcept {
  std::uint64_t m = 0;
  for (int k = 0; k < 64; ++k) m |= std::uint64_t(p[k] == '\n' || p[k] == '\r') << k;
  return m;
}
#endif

// The first byte of the line [b, e) once trimmed, or 0 when nothing is left. A "?" counts
// as a blank: a title reads it as one.
inline unsigned char head_of(const char* b, const char* e) noexcept {
  while (b < e && (static_cast<unsigned char>(*b) <= 0x20 || *b == '?')) ++b;
  return b < e ? static_cast<unsigned char>(*b) : 0;
}

// Inlined into each caller, so that the AVX2 one's masks are made inline too.
template <std::uint64_t (*Mask)(const char*) noexcept>
[[gnu::always_inline]] inline void split_with(const char* p, const char* const end,
                                              std::vector<std::string_view>& lines,
                                              std::vector<unsigned char>* heads) {
  const char* line = p;  // where the line being read begins
  auto add = [&](const char* e) {
    lines.emplace_back(line, static_cast<std::size_t>(e - line));
    if (heads) heads->push_back(head_of(line, e));
  };
  // A break at q: the line before it ends there; CR LF is one break.
  auto at_break = [&](const char* q) {
    if (q < line) return;  // the LF of a CR LF whose CR was met
    add(q);
    line = (*q == '\r' && q + 1 < end && q[1] == '\n') ? q + 2 : q + 1;
  };
  for (; end - p >= 64; p += 64)
    for (std::uint64_t m = Mask(p); m != 0; m &= m - 1) at_break(p + __builtin_ctzll(m));
  for (; p < end; ++p)
    if (*p == '\n' || *p == '\r') at_break(p);
  // The end of the text: a last line without a break, if any. Zero bytes are text.
  if (line < end) add(end);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define FILEFG_HAVE_AVX2_PATH 1
__attribute__((target("avx2"))) inline std::uint64_t break_mask_avx2(const char* p) noexcept {
  const __m256i lf = _mm256_set1_epi8('\n'), cr = _mm256_set1_epi8('\r');
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  const auto lo = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(a, lf), _mm256_cmpeq_epi8(a, cr))));
  const auto hi = static_cast<unsigned>(
      _mm256_movemask_epi8(_mm256_or_si256(_mm256_cmpeq_epi8(b, lf), _mm256_cmpeq_epi8(b, cr))));
  return std::uint64_t(hi) << 32 | lo;
}

__attribute__((target("avx2"))) void split_avx2(const char* p, const char* end,
                                                std::vector<std::string_view>& lines,
                                                std::vector<unsigned char>* heads) {
  split_with<break_mask_avx2>(p, end, lines, heads);
}
#endif

void split(const char* p, const char* const end, std::vector<std::string_view>& lines,
           std::vector<unsigned char>* heads) {
  // Lines of a book average well above 32 bytes; reserving on that guess avoids most
  // regrowth without holding much spare room.
  lines.reserve(lines.size() + static_cast<std::size_t>(end - p) / 32 + 1);
#ifdef FILEFG_HAVE_AVX2_PATH
  static const bool avx2 = __builtin_cpu_supports("avx2");
  if (avx2) return split_avx2(p, end, lines, heads);
#endif
#if defined(__SSE2__)
  split_with<break_mask_sse2>(p, end, lines, heads);
#else
  split_with<break_mask_plain>(p, end, lines, heads);
#endif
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
