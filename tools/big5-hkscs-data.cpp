// Writes encoding/big5_hkscs_data.inc, the Hong Kong extension of Big5 that the engine
// carries, from the system's converters (iconv's BIG5-HKSCS and CP950): for every pair that
// code page 950 reads as no character or as a private-use one (the rows it leaves to the
// user, 81..A0, C6..C8 and FA..FE), what HKSCS-2008 reads it as.
//   g++ -std=c++20 tools/big5-hkscs-data.cpp -o /tmp/gen
//   /tmp/gen > encoding/big5_hkscs_data.inc && clang-format -i encoding/big5_hkscs_data.inc
#include <iconv.h>

#include <cstdio>
#include <vector>

namespace {

// The code points of the bytes [p, p + n) as one conversion; none when they are not
// exactly whole characters of the code page.
std::vector<char32_t> decode(iconv_t cd, const char* p, std::size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[32];
  char* ip = const_cast<char*>(p);
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = n, ol = sizeof out;
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il) return {};
  // A converter that holds a character back until it knows the next one gives it here.
  iconv(cd, nullptr, nullptr, &op, &ol);
  std::vector<char32_t> cps;
  for (std::size_t k = 0; k + 4 <= sizeof out - ol; k += 4)
    cps.push_back(out[k] | (out[k + 1] << 8) | (out[k + 2] << 16) | (char32_t(out[k + 3]) << 24));
  return cps;
}

bool private_use(char32_t u) {
  return u >= 0xE000 && u <= 0xF8FF;
}

}  // namespace

int main() {
  iconv_t hkscs = iconv_open("UTF-32LE", "BIG5-HKSCS");
  iconv_t cp950 = iconv_open("UTF-32LE", "CP950");
  if (hkscs == reinterpret_cast<iconv_t>(-1) || cp950 == reinterpret_cast<iconv_t>(-1)) return 1;
  struct Sequence {
    unsigned lead, trail;
    char32_t first, second;
  };
  std::vector<unsigned> leads;
  std::vector<std::vector<char32_t>> rows;
  std::vector<Sequence> sequences;
  for (unsigned l = 0x81; l <= 0xFE; ++l) {
    std::vector<char32_t> row;
    bool any = false;
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      if (t >= 0x7F && t <= 0xA0) continue;  // no trail byte of Big5
      const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
      const std::vector<char32_t> own = decode(cp950, in, 2);
      const std::vector<char32_t> ext = decode(hkscs, in, 2);
      char32_t u = 0;
      if ((own.empty() || (own.size() == 1 && private_use(own[0]))) && !ext.empty()) {
        if (ext.size() == 1)
          u = ext[0];
        else if (ext.size() == 2)
          sequences.push_back({l, t, ext[0], ext[1]});
      }
      any = any || u != 0;
      row.push_back(u);
    }
    if (any) {
      leads.push_back(l);
      rows.push_back(row);
    }
  }
  std::printf(
      "// The Hong Kong extension of Big5 (HKSCS-2008, which holds the ETEN extension too), "
      "so that\n"
      "// every platform reads it alike (Windows has no converter for it): written by\n"
      "// tools/big5-hkscs-data.cpp from the system's converters (iconv's BIG5-HKSCS and "
      "CP950).\n"
      "// It gives only the pairs that code page 950 reads as no character or as a private-use\n"
      "// one: a pair code page 950 has a character for keeps that character.\n//\n"
      "// The rows that hold such pairs, by their lead bytes; each row the code points of its\n"
      "// 157 pairs in the order of the trail bytes (40..7E, then A1..FE), 0 where HKSCS gives\n"
      "// the pair no character (or two: kHkscsSequences).\n"
      "constexpr unsigned char kHkscsLeads[] = {\n");
  for (unsigned l : leads) std::printf("0x%02X,\n", l);
  std::printf("};\nconstexpr char32_t kHkscsRows[][157] = {\n");
  for (const auto& row : rows) {
    std::printf("{\n");
    for (char32_t u : row) std::printf("0x%X,\n", static_cast<unsigned>(u));
    std::printf("},\n");
  }
  std::printf(
      "};\n\n"
      "// The pairs that stand for two characters: a letter and the combining mark above it.\n"
      "constexpr HkscsSequence kHkscsSequences[] = {\n");
  for (const Sequence& s : sequences)
    std::printf("{0x%02X, 0x%02X, 0x%04X, 0x%04X},\n", s.lead, s.trail,
                static_cast<unsigned>(s.first), static_cast<unsigned>(s.second));
  std::printf("};\n");
  iconv_close(hkscs);
  iconv_close(cp950);
}
