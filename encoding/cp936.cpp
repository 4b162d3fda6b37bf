// Code page 936 tables, built once from the platform's own converter: iconv on POSIX
// (glibc's "CP936" gives Windows' answers, 80 <-> U+20AC and A1 A4 <-> U+00B7), the
// Windows code-page functions on Windows; then the pairs Windows reads as private-use
// characters (the user-defined rows and the cells GBK leaves empty), which glibc's CP936
// does not map, from the runs below. The encode table is the exact inverse of the decode
// table, so nothing is mapped to a look-alike and every mapped pair round-trips.
#include "encoding/cp936.hpp"

#include "encoding/utf8.hpp"
#include "platform/codepage.hpp"

#include <array>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace filefg {
namespace {

constexpr unsigned kLeadFirst = 0x81, kLeadLast = 0xFE;
constexpr unsigned kTrailFirst = 0x40, kTrailLast = 0xFE;
constexpr unsigned kTrails = kTrailLast - kTrailFirst + 1;
constexpr unsigned kLeads = kLeadLast - kLeadFirst + 1;

// The pairs that Windows' code page 936 reads as private-use characters: from lead, trail
// on, `count` pairs of the row read as first, first + 1, .... Without them on POSIX, a
// private-use character of a book (as Windows writes one of these pairs when it reads GBK)
// had no pair in the engine's text, and the characters that newer GB18030 editions give
// some of these pairs took them instead: Linux and Windows wrote different files.
struct PrivateRun {
  unsigned char lead, trail;
  char16_t first;
  unsigned char count;
};
constexpr PrivateRun kPrivateRuns[] = {
    {0xA1, 0x40, 0xE4C6, 63}, {0xA1, 0x80, 0xE505, 33}, {0xA2, 0x40, 0xE526, 63},
    {0xA2, 0x80, 0xE565, 33}, {0xA2, 0xAB, 0xE766, 6},  {0xA2, 0xE3, 0xE76C, 2},
    {0xA2, 0xEF, 0xE76E, 2},  {0xA2, 0xFD, 0xE770, 2},  {0xA3, 0x40, 0xE586, 63},
    {0xA3, 0x80, 0xE5C5, 33}, {0xA4, 0x40, 0xE5E6, 63}, {0xA4, 0x80, 0xE625, 33},
    {0xA4, 0xF4, 0xE772, 11}, {0xA5, 0x40, 0xE646, 63}, {0xA5, 0x80, 0xE685, 33},
    {0xA5, 0xF7, 0xE77D, 8},  {0xA6, 0x40, 0xE6A6, 63}, {0xA6, 0x80, 0xE6E5, 33},
    {0xA6, 0xB9, 0xE785, 8},  {0xA6, 0xD9, 0xE78D, 7},  {0xA6, 0xEC, 0xE794, 2},
    {0xA6, 0xF3, 0xE796, 1},  {0xA6, 0xF6, 0xE797, 9},  {0xA7, 0x40, 0xE706, 63},
    {0xA7, 0x80, 0xE745, 33}, {0xA7, 0xC2, 0xE7A0, 15}, {0xA7, 0xF2, 0xE7AF, 13},
    {0xA8, 0x96, 0xE7BC, 11}, {0xA8, 0xBC, 0xE7C7, 1},  {0xA8, 0xBF, 0xE7C8, 1},
    {0xA8, 0xC1, 0xE7C9, 4},  {0xA8, 0xEA, 0xE7CD, 21}, {0xA9, 0x58, 0xE7E2, 1},
    {0xA9, 0x5B, 0xE7E3, 1},  {0xA9, 0x5D, 0xE7E4, 3},  {0xA9, 0x89, 0xE7E7, 13},
    {0xA9, 0x97, 0xE7F4, 13}, {0xA9, 0xF0, 0xE801, 15}, {0xAA, 0xA1, 0xE000, 94},
    {0xAB, 0xA1, 0xE05E, 94}, {0xAC, 0xA1, 0xE0BC, 94}, {0xAD, 0xA1, 0xE11A, 94},
    {0xAE, 0xA1, 0xE178, 94}, {0xAF, 0xA1, 0xE1D6, 94}, {0xD7, 0xFA, 0xE810, 5},
    {0xF8, 0xA1, 0xE234, 94}, {0xF9, 0xA1, 0xE292, 94}, {0xFA, 0xA1, 0xE2F0, 94},
    {0xFB, 0xA1, 0xE34E, 94}, {0xFC, 0xA1, 0xE3AC, 94}, {0xFD, 0xA1, 0xE40A, 94},
    {0xFE, 0x50, 0xE815, 47}, {0xFE, 0x80, 0xE844, 33}, {0xFE, 0xA1, 0xE468, 94}};

struct Tables {
  std::array<char16_t, 256> single{};
  std::array<char16_t, kLeads * kTrails> pair{};
  std::array<std::uint16_t, 0x10000> encode{};

  Tables() {
    for (unsigned b = 0; b < 0x80; ++b) single[b] = static_cast<char16_t>(b);
    fill_from_platform();
    // Windows' code page has the euro sign on 80; a converter that only knows GBK lacks it.
    if (single[0x80] == 0) single[0x80] = 0x20AC;
    // The private-use pairs, where the converter left them empty (on Windows it has them).
    for (const PrivateRun& r : kPrivateRuns)
      for (unsigned k = 0; k < r.count; ++k) {
        char16_t& u = pair[(r.lead - kLeadFirst) * kTrails + (r.trail + k - kTrailFirst)];
        if (u == 0) u = static_cast<char16_t>(r.first + k);
      }
    // The inverse, lowest bytes first; single bytes win over pairs.
    for (unsigned i = 0; i < pair.size(); ++i) {
      const char16_t u = pair[i];
      if (u != 0 && encode[u] == 0)
        encode[u] = static_cast<std::uint16_t>(((kLeadFirst + i / kTrails) << 8) |
                                               (kTrailFirst + i % kTrails));
    }
    for (unsigned b = 1; b < 256; ++b)
      if (single[b] != 0) encode[single[b]] = static_cast<std::uint16_t>(b);
    encode[0] = 0;
  }

#ifdef _WIN32
  static char16_t decode_platform(const char* in, int n) {
    wchar_t out[4];
    const int got = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, in, n, out, 4);
    return got == 1 ? static_cast<char16_t>(out[0]) : 0;
  }
  void fill_from_platform() {
    for (unsigned b = 0x80; b < 256; ++b) {
      const char in = static_cast<char>(b);
      single[b] = decode_platform(&in, 1);
    }
    for (unsigned l = kLeadFirst; l <= kLeadLast; ++l)
      for (unsigned t = kTrailFirst; t <= kTrailLast; ++t) {
        const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
        pair[(l - kLeadFirst) * kTrails + (t - kTrailFirst)] = decode_platform(in, 2);
      }
  }
#else
  // One character through iconv; 0 when it is not exactly one BMP code unit.
  static char16_t decode_platform(iconv_t cd, const char* in, std::size_t n) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    unsigned char out[8];
    char* ip = const_cast<char*>(in);
    char* op = reinterpret_cast<char*>(out);
    std::size_t il = n, ol = sizeof out;
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) return 0;
    if (sizeof out - ol != 2) return 0;
    const char16_t u = static_cast<char16_t>(out[0] | (out[1] << 8));
    return (u >= 0xD800 && u <= 0xDFFF) ? 0 : u;
  }
  void fill_from_platform() {
    iconv_t cd = reinterpret_cast<iconv_t>(-1);
    for (const char* name : {"CP936", "WINDOWS-936", "GBK"}) {
      cd = iconv_open("UTF-16LE", name);
      if (cd != reinterpret_cast<iconv_t>(-1)) break;
    }
    if (cd == reinterpret_cast<iconv_t>(-1)) return;  // ASCII only
    for (unsigned b = 0x80; b < 256; ++b) {
      const char in = static_cast<char>(b);
      single[b] = decode_platform(cd, &in, 1);
    }
    iconv_close(cd);
    // The pairs a row at a time: one call of the converter for each lead byte, not one for
    // each of its 191 pairs (which made every run wait some 20 ms before its first name).
    PlatformDecoder rows(LegacyCodePage::gbk);
    static_assert(PlatformDecoder::kRowTrails == kTrails);
    char32_t row[kTrails];
    for (unsigned l = kLeadFirst; l <= kLeadLast; ++l) {
      rows.decode_row(static_cast<unsigned char>(l), row);
      for (unsigned t = 0; t < kTrails; ++t)
        // One BMP character, not a surrogate: what the table can hold.
        pair[(l - kLeadFirst) * kTrails + t] =
            row[t] < 0x10000 && !(row[t] >= 0xD800 && row[t] <= 0xDFFF)
                ? static_cast<char16_t>(row[t])
                : 0;
    }
  }
#endif
};

const Tables& tables() {
  static const Tables t;  // built on first use; the language makes this thread-safe
  return t;
}

constexpr bool is_lead(unsigned char c) {
  return c >= kLeadFirst && c <= kLeadLast;
}
constexpr bool is_trail(unsigned char c) {
  return c >= kTrailFirst && c <= kTrailLast;
}

}  // namespace

const std::uint16_t* cp936_encode_table() noexcept {
  return tables().encode.data();
}

std::uint16_t cp936_encode(char32_t cp) noexcept {
  return cp < 0x10000 ? tables().encode[cp] : 0;
}

char16_t cp936_decode_pair(unsigned char lead, unsigned char trail) noexcept {
  if (!is_lead(lead) || !is_trail(trail)) return 0;
  return tables().pair[(lead - kLeadFirst) * kTrails + (trail - kTrailFirst)];
}

char16_t cp936_decode_byte(unsigned char b) noexcept {
  return tables().single[b];
}

namespace {

// Appends the code page 936 bytes of cp, "?" (clearing ok) when the code page lacks it.
void put_cp936(std::string& out, char32_t cp, bool& ok) {
  const std::uint16_t g = cp < 0x10000 ? tables().encode[cp] : 0;
  if (cp == 0) {
    out.push_back('\0');
  } else if (g == 0) {
    out.push_back('?');
    ok = false;
  } else if (g < 0x100) {
    out.push_back(static_cast<char>(g));
  } else {
    out.push_back(static_cast<char>(g >> 8));
    out.push_back(static_cast<char>(g & 0xFF));
  }
}

}  // namespace

std::string wide_to_cp936(std::u16string_view wide, bool* lossless) {
  bool ok = true;
  std::string out;
  out.reserve(wide.size() * 2);
  for (std::size_t i = 0; i < wide.size(); ++i) {
    char32_t cp = wide[i];
    if (cp >= 0xD800 && cp <= 0xDFFF) {
      // A character beyond the BMP: the code page has none of them. A high surrogate
      // followed by a low one is one character; a lone surrogate is one as well.
      if (cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF)
        ++i;
      cp = kReplacementChar;
    }
    put_cp936(out, cp, ok);
  }
  if (lossless) *lossless = ok;
  return out;
}

std::string utf8_to_cp936(std::string_view utf8, bool* lossless) {
  bool ok = true;
  std::string out;
  out.reserve(utf8.size());
  const auto* r = reinterpret_cast<const unsigned char*>(utf8.data());
  const auto* e = r + utf8.size();
  while (r < e) {
    if (*r < 0x80) {
      out.push_back(static_cast<char>(*r++));
      continue;
    }
    char32_t cp;
    r += decode_utf8(r, e, cp);  // U+FFFD for a malformed byte; the code page lacks it
    put_cp936(out, cp, ok);
  }
  if (lossless) *lossless = ok;
  return out;
}

}  // namespace filefg
