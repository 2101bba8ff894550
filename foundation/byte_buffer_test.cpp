#include "foundation/byte_buffer.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vexa {
namespace {

TEST(ByteBufferTest, Int64IsWrittenMostSignificantFirst) {
  struct Case {
    std::int64_t value;
    std::string bytes;
  } cases[] = {
      {(std::int64_t{1} << 56) + 2, std::string("\x01\0\0\0\0\0\0\x02", 8)},
      {-2, std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFE", 8)},
      {1141722302000, std::string("\0\0\x01\x09\xD3\xF3\xC6\x30", 8)},
  };
  for (const Case& c : cases) {
    ByteBuffer buffer(20000, 10000);
    buffer.AppendInt64BE(c.value);
    EXPECT_EQ(buffer.GetString(), c.bytes) << c.value;
  }
}

TEST(ByteBufferTest, FillingABlockAddsTheNextAtOnce) {
  ByteBuffer buffer(4, 2);
  buffer.AppendString("abcdef");
  EXPECT_EQ(buffer.GetString(), "abcdef");
  EXPECT_EQ(buffer.GetGrowBlockCount(), 2) << "the last further block is already there, empty";
}

// Every length across block edges, for block shapes where the first block is smaller, equal
// and larger than the others, and for blocks of one byte.
TEST(ByteBufferTest, ReturnsEveryByteInOrderAcrossBlocks) {
  const int shapes[][2] = {{4, 2}, {3, 3}, {2, 5}, {1, 1}, {20000, 10000}};
  for (const auto& shape : shapes) {
    ByteBuffer buffer(shape[0], shape[1]);
    std::string expected;
    for (int i = 0; i < 40; ++i) {
      char byte = static_cast<char>(i % 3 == 0 ? 0 : 'a' + i % 26);  // NUL bytes included
      buffer.AppendByte(byte);
      expected.push_back(byte);
      ASSERT_EQ(buffer.GetString(), expected) << shape[0] << "/" << shape[1] << " after " << i + 1;
    }
  }
}

TEST(ByteBufferTest, FreeBlocksEmptiesTheBuffer) {
  ByteBuffer buffer(4, 2);
  buffer.AppendString(std::string("a\0bcdefg", 8));
  buffer.FreeBlocks();
  EXPECT_EQ(buffer.GetString(), "");
  EXPECT_EQ(buffer.GetGrowBlockCount(), 0);
  buffer.AppendString("xyz12");
  EXPECT_EQ(buffer.GetString(), "xyz12");
}

}  // namespace
}  // namespace vexa
