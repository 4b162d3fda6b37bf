// Writes encoding/gb18030_data.inc, the GB18030 data the engine carries, from the system's
// GB18030 converter (iconv): the runs of four-byte BMP forms and the runs of pairs whose
// GB18030 meaning differs from code page 936.
//   cmake --build --preset dev --target filefg_encoding
//   g++ -std=c++20 -I. tools/gb18030-data.cpp build/encoding/libfilefg_encoding.a \
//       build/platform/libfilefg_platform.a -o /tmp/gen
//   /tmp/gen > encoding/gb18030_data.inc && clang-format -i encoding/gb18030_data.inc
#include <iconv.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "encoding/cp936.hpp"

namespace {

// Resets the converter's state, then converts the n bytes; 0 unless all of them are used and
// exactly one 4-byte code point comes out that is neither a surrogate nor above 10FFFF.
char32_t decode(iconv_t cd, const char* p, std::size_t n) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  unsigned char out[16];
  char* ip = const_cast<char*>(p);
  char* op = reinterpret_cast<char*>(out);
  std::size_t il = n, ol = sizeof out;
  // il left over means the bytes were not whole characters; sizeof out - ol is the count of bytes
  // written.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il || sizeof out - ol != 4)
    return 0;
  // UTF-32LE: the first output byte is the lowest.
  const char32_t u = out[0] | (out[1] << 8) | (out[2] << 16) | (char32_t(out[3]) << 24);
  return (u >= 0xD800 && u <= 0xDFFF) || u > 0x10FFFF ? 0 : u;
}

}  // namespace

int main() {
  iconv_t cd = iconv_open("UTF-32LE", "GB18030");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 1;
  std::printf(
      "// GB18030's own data, so that every platform reads GB18030 alike (code page 54936 is\n"
      "// not on every Windows, nor under wine): written by tools/gb18030-data.cpp from the\n"
      "// system's GB18030 converter.\n//\n"
      "// The four-byte forms of the BMP, 81 30 81 30 on, in runs: the linear number of a run's\n"
      "// first form and the code point it stands for; the forms after it stand for the code\n"
      "// points after it, up to the next run. Code point 0: forms that stand for nothing.\n"
      "constexpr FourRun kFourRuns[] = {\n");
  // -2 matches neither "nothing" (-1) nor any code point's predecessor, so the first form always
  // starts a run.
  long prev = -2;
  // Each i is split into digits of bases 10, 126, 10 from the lowest: i = 1260 gives 81 31 81 30,
  // and the last, 39419, gives 84 31 A4 39.
  for (std::uint32_t i = 0; i < 39420; ++i) {
    std::uint32_t n = i;
    const char b4 = static_cast<char>(0x30 + n % 10);
    n /= 10;
    const char b3 = static_cast<char>(0x81 + n % 126);
    n /= 126;
    const char b2 = static_cast<char>(0x30 + n % 10);
    const char b1 = static_cast<char>(0x81 + n / 10);
    const char in[4] = {b1, b2, b3, b4};
    char32_t u = decode(cd, in, 4);
    // Code points above the BMP count as nothing, so this table keeps only BMP forms.
    if (u >= 0x10000) u = 0;
    const long v = u ? static_cast<long>(u) : -1;
    // A run starts where the forms switch between nothing and a character, or where the code point
    // is not one more than the last.
    if (!((v == -1 && prev == -1) || (v != -1 && prev != -1 && v == prev + 1)))
      std::printf("{%u, 0x%04X},\n", i, static_cast<unsigned>(u));
    prev = v;
  }
  std::printf(
      "};\n\n"
      "// The pairs whose GB18030 meaning is not their code page 936 one, in runs: the index of\n"
      "// the first pair ((lead - 81) * 191 + trail - 40), its code point (0: the pair stands\n"
      "// for nothing) and the run's length, pairs and code points counting up together.\n"
      "constexpr PairRun kPairRuns[] = {\n");
  struct Run {
    unsigned index, cp, n;
  };
  std::vector<Run> runs;
  // 126 leads by 191 trails, 40..FE each.
  for (unsigned l = 0x81; l <= 0xFE; ++l)
    for (unsigned t = 0x40; t <= 0xFE; ++t) {
      // 82 40 gives (1 * 191) + 0 = 191.
      const unsigned index = (l - 0x81) * 191 + (t - 0x40);
      const char in[2] = {static_cast<char>(l), static_cast<char>(t)};
      // 7F is not a trail byte, so that pair is taken as nothing without asking the converter.
      const char32_t g = t == 0x7F ? 0 : decode(cd, in, 2);
      const char32_t c =
          filefg::cp936_decode_pair(static_cast<unsigned char>(l), static_cast<unsigned char>(t));
      // Only the pairs where GB18030 and code page 936 differ are kept.
      if (g == c) continue;
      // A pair extends the run when its index follows the run's end and it is nothing after
      // nothing, or its code point follows the run's last one.
      if (!runs.empty() && runs.back().index + runs.back().n == index &&
          ((g == 0 && runs.back().cp == 0) ||
           (g != 0 && runs.back().cp != 0 && runs.back().cp + runs.back().n == g)))
        ++runs.back().n;
      else
        runs.push_back({index, static_cast<unsigned>(g), 1});
    }
  for (const Run& r : runs) std::printf("{%u, 0x%05X, %u},\n", r.index, r.cp, r.n);
  std::printf("};\n");
  iconv_close(cd);
}
