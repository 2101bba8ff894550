// The RC5-CBC block fill: fill values one below the fill count, and reading back the last byte.
#include "foundation/quelvix/block_fill.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vexa {
namespace {

struct PadCase {
  int len;
  int padded_len;
  unsigned char fill;
};

class PadBlockTest : public ::testing::TestWithParam<PadCase> {};

TEST_P(PadBlockTest, AppendsCountMinusOne) {
  const PadCase c = GetParam();
  std::vector<unsigned char> in(static_cast<std::size_t>(c.len), 0xAB);
  std::vector<unsigned char> out(static_cast<std::size_t>(c.len) + 8, 0xEE);
  ASSERT_EQ(PadBlock(in.data(), c.len, out.data(), 8), c.padded_len);
  for (int i = 0; i < c.len; ++i) {
    EXPECT_EQ(out[i], 0xAB);
  }
  for (int i = c.len; i < c.padded_len; ++i) {
    EXPECT_EQ(out[i], c.fill) << "at " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(BlockSizeEight, PadBlockTest,
                         ::testing::Values(PadCase{0, 8, 0x07}, PadCase{7, 8, 0x00},
                                           PadCase{8, 16, 0x07}, PadCase{13, 16, 0x02}),
                         [](const ::testing::TestParamInfo<PadCase>& param_info) {
                           return "Length" + std::to_string(param_info.param.len);
                         });

TEST(PadBlockTest, WorksInPlaceAndRefusesBadArguments) {
  unsigned char buffer[16] = {'a', 'b', 'c'};
  EXPECT_EQ(PadBlock(buffer, 3, buffer, 8), 8);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 8), std::string("abc\4\4\4\4\4"));
  EXPECT_EQ(PadBlock(buffer, -1, buffer, 8), -1);
  EXPECT_EQ(PadBlock(buffer, 3, buffer, 0), -1);
}

TEST(UnpadLengthTest, ReadsOnlyTheLastByteOfWholeBlocks) {
  unsigned char data[16] = {};
  EXPECT_EQ(UnpadLength(data, 12, 8), 12);  // not whole blocks
  EXPECT_EQ(UnpadLength(data, 0, 8), 0);
  data[15] = 0x0F;  // 15 mod 8 = 7
  EXPECT_EQ(UnpadLength(data, 16, 8), 8);
  data[15] = 0x00;
  EXPECT_EQ(UnpadLength(data, 16, 8), 15);
}

TEST(UnpadLengthTest, UndoesPadBlockForEveryLength) {
  for (int len = 0; len <= 24; ++len) {
    std::vector<unsigned char> buffer(static_cast<std::size_t>(len) + 8, 0x5A);
    const int padded = PadBlock(buffer.data(), len, buffer.data(), 8);
    EXPECT_EQ(UnpadLength(buffer.data(), padded, 8), len);
  }
}

}  // namespace
}  // namespace vexa
