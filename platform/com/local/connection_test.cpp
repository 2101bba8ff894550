// Connections over a socket pair: frames cut by the peer's close, malformed frames, and waits
// that end at their deadline (a fake clock already past it) instead of hanging.
#include "platform/com/local/connection.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

constexpr std::int64_t kLongDeadline = std::int64_t{1} << 60;

class LocalConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LocalConnection::Pair(m_client, m_server).ok()); }
  testing::FakeClock m_clock;
  std::unique_ptr<LocalConnection> m_client;
  std::unique_ptr<LocalConnection> m_server;
};

TEST_F(LocalConnectionTest, FramesArriveWholeAndAPartialOneEndsWithThePeer) {
  ASSERT_TRUE(m_client->Send(wire::MessageKind::Invoke, {9, 8}, m_clock, kLongDeadline).ok());
  std::vector<std::uint8_t> frame = wire::EncodeFrame(wire::MessageKind::Invoke, {1, 2, 3, 4});
  ASSERT_TRUE(m_client->SendBytes(frame.data(), frame.size() - 1, m_clock, kLongDeadline).ok());
  Result<wire::Frame> first = m_server->Receive(m_clock, kLongDeadline);
  ASSERT_TRUE(first.ok());
  EXPECT_EQ(first->payload, (std::vector<std::uint8_t>{9, 8}));
  m_client.reset();
  EXPECT_TRUE(m_server->Receive(m_clock, kLongDeadline).status().Is(kErrorHandleEof));
}

// Runs lent from elsewhere land at their offsets of the payload: at its start, between its
// bytes, two at one place, at its end, and a long one the socket takes in many writes while the
// peer reads.
TEST_F(LocalConnectionTest, AGatheredFrameArrivesWithItsRunsInPlace) {
  const std::vector<std::uint8_t> first(3, 0xA1);
  const std::vector<std::uint8_t> second(2, 0xB2);
  std::vector<std::uint8_t> long_run(3u * 1024u * 1024u);
  for (std::size_t i = 0; i < long_run.size(); ++i) {
    long_run[i] = static_cast<std::uint8_t>(i * 7);
  }
  const std::vector<std::uint8_t> own = {1, 2, 3, 4};
  const std::vector<wire::ExternalRun> runs = {{0, first.data(), first.size()},
                                               {2, second.data(), second.size()},
                                               {2, long_run.data(), long_run.size()},
                                               {4, first.data(), first.size()}};
  std::vector<std::uint8_t> expected = first;
  expected.insert(expected.end(), {1, 2});
  expected.insert(expected.end(), second.begin(), second.end());
  expected.insert(expected.end(), long_run.begin(), long_run.end());
  expected.insert(expected.end(), {3, 4});
  expected.insert(expected.end(), first.begin(), first.end());

  Result<wire::Frame> received = Status::Error(kErrorMoreData, "not yet");
  std::thread reader([&] { received = m_server->Receive(m_clock, kLongDeadline); });
  Status sent = m_client->Send(wire::MessageKind::Invoke, own, runs, m_clock, kLongDeadline);
  reader.join();
  ASSERT_TRUE(sent.ok()) << sent.ToString();
  ASSERT_TRUE(received.ok()) << received.status().ToString();
  EXPECT_EQ(received->kind, wire::MessageKind::Invoke);
  EXPECT_TRUE(received->payload == expected);
}

TEST_F(LocalConnectionTest, AMalformedFrameIsAnError) {
  const std::uint8_t garbage[] = {0, 0, 0, 0, 0xEE, 0, 0, 0};
  ASSERT_TRUE(m_client->SendBytes(garbage, sizeof(garbage), m_clock, kLongDeadline).ok());
  EXPECT_TRUE(m_server->Receive(m_clock, kLongDeadline).status().Is(kErrorInvalidData));
}

TEST_F(LocalConnectionTest, WaitsEndAtTheirDeadline) {
  EXPECT_TRUE(m_server->Receive(m_clock, m_clock.MonotonicMicros()).status().Is(kWaitTimeout));
  // A peer that never reads: the send fills the socket buffer and then gives up.
  std::vector<std::uint8_t> big(8u * 1024u * 1024u, 0x55);
  EXPECT_TRUE(m_client->Send(wire::MessageKind::Invoke, big, m_clock, m_clock.MonotonicMicros())
                  .Is(kWaitTimeout));
}

TEST(LocalListenerTest, ASecondListenerIsRefusedAndAStaleSocketReplaced) {
  std::string folder = testing::MakeTempFolder("vexa-listener-");
  std::string path = folder + "/socket";
  std::unique_ptr<FileSystem> fs = NewHostFileSystem();
  {
    Result<std::unique_ptr<LocalListener>> first = LocalListener::Listen(path, *fs);
    ASSERT_TRUE(first.ok()) << first.status().ToString();
    EXPECT_TRUE(LocalListener::Listen(path, *fs).status().Is(kErrorAlreadyExists));
    Result<std::unique_ptr<LocalConnection>> client = LocalConnection::Connect(path);
    ASSERT_TRUE(client.ok());
    // The refused listener's probe and the client are pending.
    EXPECT_TRUE(first.value()->Accept().ok());
    EXPECT_TRUE(first.value()->Accept().ok());
    EXPECT_TRUE(first.value()->Accept().status().Is(kErrorNoMoreItems));
  }
  EXPECT_TRUE(LocalConnection::Connect(path).status().Is(kRpcServerUnavailable));

  // What a crashed server leaves: a socket file that nobody listens on.
  int stale = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(bind(stale, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
  close(stale);
  Result<std::unique_ptr<LocalListener>> replaced = LocalListener::Listen(path, *fs);
  ASSERT_TRUE(replaced.ok()) << replaced.status().ToString();
  EXPECT_TRUE(LocalConnection::Connect(path).ok());
  replaced.value().reset();
  testing::RemoveTree(folder);
}

}  // namespace
}  // namespace plat
