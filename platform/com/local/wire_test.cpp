// Frame cutting and scalar reading: frames split at every byte, malformed headers, and counts
// from the wire that claim more than the payload holds.
#include "platform/com/local/wire.h"

#include <gtest/gtest.h>

namespace plat {
namespace wire {
namespace {

std::vector<std::uint8_t> Header(std::uint32_t length, std::uint16_t kind, std::uint16_t reserved) {
  ByteWriter writer;
  writer.U32(length);
  writer.U16(kind);
  writer.U16(reserved);
  return writer.bytes();
}

TEST(WireFrameTest, FramesSurviveEverySplitPoint) {
  std::vector<std::uint8_t> stream = EncodeFrame(MessageKind::Invoke, {1, 2, 3});
  std::vector<std::uint8_t> second = EncodeFrame(MessageKind::InvokeReply, {});
  stream.insert(stream.end(), second.begin(), second.end());
  for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
    FrameAssembler assembler;
    assembler.Append(stream.data(), cut);
    std::vector<Frame> frames;
    for (Result<Frame> f = assembler.Next(); f.ok(); f = assembler.Next()) {
      frames.push_back(f.value());
    }
    EXPECT_TRUE(assembler.Next().status().Is(kErrorMoreData) || frames.size() == 2);
    assembler.Append(stream.data() + cut, stream.size() - cut);
    for (Result<Frame> f = assembler.Next(); f.ok(); f = assembler.Next()) {
      frames.push_back(f.value());
    }
    ASSERT_EQ(frames.size(), 2u) << "cut at " << cut;
    EXPECT_EQ(frames[0].kind, MessageKind::Invoke);
    EXPECT_EQ(frames[0].payload, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_EQ(frames[1].kind, MessageKind::InvokeReply);
    EXPECT_TRUE(frames[1].payload.empty());
    EXPECT_EQ(assembler.pending_bytes(), 0u);
  }
}

struct BadHeader {
  const char* name;
  std::uint32_t length;
  std::uint16_t kind;
  std::uint16_t reserved;
};

TEST(WireFrameTest, MalformedHeadersFailForGood) {
  const BadHeader cases[] = {
      {"oversized", kMaxFramePayloadBytes + 1, 3, 0},
      {"kind zero", 0, 0, 0},
      {"unknown kind", 0, 99, 0},
      {"reserved bits", 0, 3, 1},
  };
  for (const BadHeader& c : cases) {
    FrameAssembler assembler;
    std::vector<std::uint8_t> bytes = Header(c.length, c.kind, c.reserved);
    assembler.Append(bytes.data(), bytes.size());
    EXPECT_TRUE(assembler.Next().status().Is(kErrorInvalidData)) << c.name;
    // A good frame after a bad one is not read: the stream is out of step.
    std::vector<std::uint8_t> good = EncodeFrame(MessageKind::Invoke, {});
    assembler.Append(good.data(), good.size());
    EXPECT_TRUE(assembler.Next().status().Is(kErrorInvalidData)) << c.name;
  }
}

TEST(WireFrameTest, LargestFrameIsAccepted) {
  FrameAssembler assembler;
  std::vector<std::uint8_t> bytes = Header(kMaxFramePayloadBytes, 4, 0);
  assembler.Append(bytes.data(), bytes.size());
  EXPECT_TRUE(assembler.Next().status().Is(kErrorMoreData));
}

TEST(ByteReaderTest, ReadsBackWhatWasWrittenAndStopsAtTheEnd) {
  ByteWriter writer;
  writer.U8(0xAB);
  writer.U16(0x1234);
  writer.U32(0xDEADBEEF);
  writer.U64(0x0102030405060708ull);
  ByteReader reader(writer.bytes());
  EXPECT_EQ(reader.U8(), 0xAB);
  EXPECT_EQ(reader.U16(), 0x1234);
  EXPECT_EQ(reader.U32(), 0xDEADBEEFu);
  EXPECT_EQ(reader.U64(), 0x0102030405060708ull);
  EXPECT_TRUE(reader.ok());
  EXPECT_TRUE(reader.at_end());
  EXPECT_EQ(reader.U32(), 0u);
  EXPECT_FALSE(reader.ok());
}

TEST(ByteReaderTest, CountsLargerThanThePayloadAreRefusedBeforeUse) {
  ByteWriter writer;
  writer.U32(0xFFFFFFFF);  // a count claiming four billion items
  writer.U16(7);
  ByteReader reader(writer.bytes());
  std::uint32_t count = reader.U32();
  EXPECT_FALSE(reader.CanRead(count, 2));
  EXPECT_FALSE(reader.ok());
  std::uint8_t out[4];
  EXPECT_FALSE(reader.Bytes(out, 1));
}

TEST(WireFrameTest, PayloadsAreChargedAsTheyArriveUntilTheirReceiverGivesThemBack) {
  ByteBudget server(1024);
  ConnectionBudget budget(server, 1024);
  {
    // A header announcing the largest frame costs nothing; the bytes that follow it do.
    FrameAssembler announcing(&budget);
    std::vector<std::uint8_t> bytes = Header(kMaxFramePayloadBytes, 3, 0);
    bytes.insert(bytes.end(), {7, 7, 7});
    announcing.Append(bytes.data(), bytes.size());
    EXPECT_TRUE(announcing.Next().status().Is(kErrorMoreData));
    EXPECT_EQ(budget.held_bytes(), 3u);

    FrameAssembler whole(&budget);
    std::vector<std::uint8_t> six = EncodeFrame(MessageKind::Invoke, {1, 2, 3, 4, 5, 6});
    whole.Append(six.data(), six.size());
    ASSERT_TRUE(whole.Next().ok());
    EXPECT_EQ(budget.held_bytes(), 9u);  // the frame until its receiver has served it
    budget.Give(6);
  }
  // An assembler that ends gives back the frame it was filling.
  EXPECT_EQ(budget.held_bytes(), 0u);
  EXPECT_EQ(server.held_bytes(), 0u);
}

}  // namespace
}  // namespace wire
}  // namespace plat
