// The platform's converters: a row of pairs asked at once reads as each pair asked alone.
#include "platform/codepage.hpp"

#include <gtest/gtest.h>

namespace filefg {
namespace {

TEST(PlatformDecoder, ARowReadsAsItsPairsOneByOne) {
  for (const LegacyCodePage page : {LegacyCodePage::gbk, LegacyCodePage::big5,
                                    LegacyCodePage::gb18030, LegacyCodePage::big5_hkscs}) {
    SCOPED_TRACE(static_cast<int>(page));
    PlatformDecoder d(page);
    if (!d.ok()) continue;  // the platform lacks the code page: nothing to compare
    std::size_t mapped = 0;
    char32_t row[PlatformDecoder::kRowTrails];
    for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
      d.decode_row(static_cast<unsigned char>(lead), row);
      for (unsigned t = 0; t < PlatformDecoder::kRowTrails; ++t) {
        const char pair[2] = {static_cast<char>(lead), static_cast<char>(0x40 + t)};
        ASSERT_EQ(row[t], d.decode(pair, 2)) << std::hex << lead << " " << 0x40 + t;
        mapped += row[t] != 0;
      }
    }
    // The rows hold both characters and holes (a row that gave up would be all holes).
    EXPECT_GT(mapped, 10000u);
    EXPECT_LT(mapped, 126u * PlatformDecoder::kRowTrails);
  }
}

}  // namespace
}  // namespace filefg
