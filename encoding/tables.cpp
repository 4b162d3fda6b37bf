// The code-page tables of the engine's text and of the readings of GB18030, Big5 and
// Windows-1252 files, built once: GB18030 from the data the program carries
// (gb18030_data.inc), Big5 from the platform's converter and the Hong Kong extension the
// program carries (big5_hkscs_data.inc), Windows-1252 from the list below.
#include "encoding/tables.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <memory>
#include <vector>

#include "encoding/cp936.hpp"
#include "encoding/engine_text.hpp"
#include "encoding/gb18030_tables.hpp"
#include "platform/codepage.hpp"

namespace filefg {

namespace gb18030 {
namespace {

struct FourRun {
  std::uint32_t index;
  char16_t cp;
};
struct PairRun {
  std::uint32_t index;
  char32_t cp;
  std::uint32_t count;
};
#include "encoding/gb18030_data.inc"

}  // namespace

Tables::Tables() {
  const std::uint16_t* cp936 = cp936_encode_table();
  for (unsigned cp = 1; cp < 0x10000; ++cp) enc[cp] = cp936[cp];
  for (unsigned l = 0x81; l <= 0xFE; ++l)
    for (unsigned t = 0x40; t <= 0xFE; ++t)
      dec2[pair_index(l, t)] =
          cp936_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));

  // A GB18030 file's pairs are code page 936's but for the runs that GB18030 reads
  // otherwise; its four-byte BMP forms come in runs of consecutive code points.
  for (unsigned i = 0; i < kPairs; ++i) gb2[i] = dec2[i];
  for (const PairRun& r : kPairRuns)
    for (unsigned k = 0; k < r.count; ++k) gb2[r.index + k] = r.cp ? r.cp + k : 0;
  for (std::size_t r = 0; r < std::size(kFourRuns); ++r) {
    const std::uint32_t end = r + 1 < std::size(kFourRuns) ? kFourRuns[r + 1].index : kFourBmp;
    for (std::uint32_t i = kFourRuns[r].index; i < end; ++i)
      gb4[i] = kFourRuns[r].cp ? static_cast<char16_t>(kFourRuns[r].cp + (i - kFourRuns[r].index))
                               : char16_t{0};
  }

  // The GB18030 forms of what code page 936 lacks: four-byte forms, then pairs.
  for (std::uint32_t i = 0; i < kFourBmp; ++i) {
    const char16_t u = gb4[i];
    if (u != 0 && enc[u] == 0) {
      enc[u] = four_code(i);
      dec4[i] = u;
    }
  }
  for (unsigned i = 0; i < kPairs; ++i) {
    const char32_t u = gb2[i];
    if (dec2[i] == 0 && u != 0 && u < 0x10000 && enc[u] == 0) {
      enc[u] = ((0x81 + i / kTrails) << 8) | (0x40 + i % kTrails);
      dec2[i] = u;
    }
  }
  // A character whose GB18030 pair code page 936 spends on a private-use character takes
  // that character's four-byte form.
  for (std::uint32_t i = 0; i < kFourBmp; ++i) {
    const char16_t u = gb4[i];
    if (u == 0 || dec4[i] != 0) continue;
    const std::uint32_t x = enc[u];
    if (x < 0x100 || x >= 0x10000) continue;
    const char32_t v = gb2[pair_index(x >> 8, x & 0xFF)];
    if (v != 0 && v < 0x10000 && enc[v] == 0) {
      enc[v] = four_code(i);
      dec4[i] = v;
    }
  }
  // Whatever is left (a few private-use characters whose GB18030 forms newer editions of
  // it gave to other characters; every BMP character, where the platform lacks GB18030)
  // takes a four-byte form beyond the last character of Unicode, so nothing is lost.
  for (unsigned cp = 1; cp < 0x10000; ++cp) {
    if (enc[cp] != 0 || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    enc[cp] = four_code(kBeyondUnicode + static_cast<std::uint32_t>(beyond.size()));
    beyond.push_back(static_cast<char16_t>(cp));
  }

  for (unsigned i = 0; i < kPairs; ++i) gb2_same[i] = gb2[i] != 0 && gb2[i] == dec2[i];
}

const Tables& tables() {
  static const std::unique_ptr<Tables> t = std::make_unique<Tables>();
  return *t;
}

}  // namespace gb18030

using namespace gb18030;

namespace {

struct HkscsSequence {
  unsigned char lead, trail;
  char32_t first, second;
};
#include "encoding/big5_hkscs_data.inc"

constexpr unsigned kBig5Trails = 157;  // 40..7E, A1..FE
constexpr bool is_big5_trail(unsigned t) {
  return (t >= 0x40 && t <= 0x7E) || (t >= 0xA1 && t <= 0xFE);
}
constexpr unsigned big5_trail_index(unsigned t) {
  return t <= 0x7E ? t - 0x40 : t - 0xA1 + 0x3F;
}

// The private-use character Windows reads a pair of the rows code page 950 leaves to the
// user as: FA..FE, 8E..A0, 81..8D, then C6A1..C8FE, one after the other from U+E000 on. 0
// for any other pair.
constexpr char32_t user_defined(unsigned l, unsigned t) {
  if (!is_big5_trail(t)) return 0;
  const unsigned k = big5_trail_index(t);
  if (l >= 0xFA && l <= 0xFE) return 0xE000 + (l - 0xFA) * kBig5Trails + k;
  if (l >= 0x8E && l <= 0xA0) return 0xE311 + (l - 0x8E) * kBig5Trails + k;
  if (l >= 0x81 && l <= 0x8D) return 0xEEB8 + (l - 0x81) * kBig5Trails + k;
  if (l == 0xC6 && t >= 0xA1) return 0xF6B1 + (t - 0xA1);
  if (l == 0xC7 || l == 0xC8) return 0xF6B1 + 94 + (l - 0xC7) * kBig5Trails + k;
  return 0;
}

const HkscsSequence* sequence_of(unsigned l, unsigned t) {
  for (const HkscsSequence& s : kHkscsSequences)
    if (s.lead == l && s.trail == t) return &s;
  return nullptr;
}

// Each pair read as big5_decode_pair tells: code page 950's own characters first, then
// HKSCS's, then the private-use characters of the user's rows.
struct Big5Table {
  std::array<char32_t, kPairs> pair{};
  Big5Table() {
    PlatformDecoder big5(LegacyCodePage::big5);
    if (big5.ok()) {
      char32_t row[PlatformDecoder::kRowTrails];
      for (unsigned l = 0x81; l <= 0xFE; ++l) {
        big5.decode_row(static_cast<unsigned char>(l), row);
        for (unsigned t = 0x40; t <= 0xFE; ++t) {
          const char32_t u = row[t - 0x40];
          if (!is_private_use(u)) pair[pair_index(l, t)] = u;
        }
      }
    }
    for (std::size_t r = 0; r < std::size(kHkscsLeads); ++r)
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        if (!is_big5_trail(t)) continue;
        char32_t& u = pair[pair_index(kHkscsLeads[r], t)];
        if (u == 0) u = kHkscsRows[r][big5_trail_index(t)];
      }
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        char32_t& u = pair[pair_index(l, t)];
        if (u == 0 && !sequence_of(l, t)) u = user_defined(l, t);
      }
  }
};

const Big5Table& big5_table() {
  static const std::unique_ptr<Big5Table> t = std::make_unique<Big5Table>();
  return *t;
}

// Windows-1252's bytes 80..9F; the rest is ISO-8859-1, each byte its own code point.
constexpr char16_t k1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80..87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88..8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90..97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98..9F
};

}  // namespace

std::size_t gb18030_decode(const unsigned char* p, const unsigned char* e, char32_t& cp) noexcept {
  const Tables& t = tables();
  return gb18030::decode(
      p, e, cp, [&](unsigned lead, unsigned trail) { return t.gb2[pair_index(lead, trail)]; },
      [&](std::uint32_t n) -> char32_t { return n < kFourBmp ? t.gb4[n] : supplementary(n); },
      [](unsigned char) { return char32_t{0}; });
}

bool gb18030_pair_same(unsigned char lead, unsigned char trail) noexcept {
  return is_lead(lead) && is_trail(trail) && tables().gb2_same[pair_index(lead, trail)] != 0;
}

char32_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept {
  if (!is_lead(lead) || !is_trail(trail)) return 0;
  return big5_table().pair[pair_index(lead, trail)];
}

bool big5_user_row(unsigned char lead, unsigned char trail) noexcept {
  return user_defined(lead, trail) != 0;
}

bool big5_pair_sequence(unsigned char lead, unsigned char trail, char32_t out[2]) noexcept {
  const HkscsSequence* s = sequence_of(lead, trail);
  if (!s) return false;
  out[0] = s->first;
  out[1] = s->second;
  return true;
}

const std::uint32_t* big5_pair_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    const Big5Table& big5 = big5_table();
    auto f = std::make_unique<std::uint32_t[]>(0x10000);  // zero-filled
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t)
        if (const char32_t u = big5.pair[pair_index(l, t)]) f[(l << 8) | t] = engine_form(u);
    return f;
  }();
  return forms.get();
}

char16_t windows1252_decode(unsigned char b) noexcept {
  return b >= 0x80 && b <= 0x9F ? k1252High[b - 0x80] : char16_t{b};
}

const std::uint32_t* windows1252_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    auto f = std::make_unique<std::uint32_t[]>(256);
    for (unsigned b = 0; b < 256; ++b)
      f[b] = engine_form(windows1252_decode(static_cast<unsigned char>(b)));
    return f;
  }();
  return forms.get();
}

}  // namespace filefg
