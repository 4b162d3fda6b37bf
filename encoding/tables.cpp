// The code-page tables of the engine's text and of the readings of GB18030 and Big5 files,
// built once: GB18030 from the data the program carries (gb18030_data.inc), Big5 from the
// platform's converter.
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

struct Big5Table {
  std::array<char16_t, kPairs> pair{};
  Big5Table() {
    PlatformDecoder big5(LegacyCodePage::big5);
    if (!big5.ok()) return;
    char32_t row[PlatformDecoder::kRowTrails];
    for (unsigned l = 0x81; l <= 0xFE; ++l) {
      big5.decode_row(static_cast<unsigned char>(l), row);
      for (unsigned t = 0x40; t <= 0xFE; ++t) {
        const char32_t u = row[t - 0x40];
        pair[pair_index(l, t)] = u < 0x10000 ? static_cast<char16_t>(u) : 0;
      }
    }
  }
};

const Big5Table& big5_table() {
  static const std::unique_ptr<Big5Table> t = std::make_unique<Big5Table>();
  return *t;
}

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

char16_t big5_decode_pair(unsigned char lead, unsigned char trail) noexcept {
  if (!is_lead(lead) || !is_trail(trail)) return 0;
  return big5_table().pair[pair_index(lead, trail)];
}

const std::uint32_t* big5_pair_forms() noexcept {
  static const std::unique_ptr<std::uint32_t[]> forms = [] {
    const Big5Table& big5 = big5_table();
    auto f = std::make_unique<std::uint32_t[]>(0x10000);  // zero-filled
    for (unsigned l = 0x81; l <= 0xFE; ++l)
      for (unsigned t = 0x40; t <= 0xFE; ++t)
        if (const char16_t u = big5.pair[pair_index(l, t)]) f[(l << 8) | t] = engine_form(u);
    return f;
  }();
  return forms.get();
}

}  // namespace filefg
