// A local server against clients that misbehave on purpose: one that never reads its replies,
// more connections than the server allows or than it has descriptors for, partial frames that
// would make it hold too much or that are never finished, and a peer of another user. Each runs against the real test server
// program while a well-behaved client of this process checks that the server still serves.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <poll.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <sstream>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/com/local/marshal_call.h"
#include "tests/com_server/com_server_fixture.h"

namespace comtest {
namespace {

constexpr std::int64_t kRawDeadlineMicros = 30LL * 1000 * 1000;

class HostileClientTest : public ComServerTest {
 protected:
  std::string SocketPath() {
    return LocalServerSocketPath(m_machine.machine().RunFolder(), CLSID_ComTestObject);
  }
  Clock& clock() { return m_machine.machine().clock(); }
  std::int64_t Deadline() { return clock().MonotonicMicros() + kRawDeadlineMicros; }

  std::unique_ptr<LocalConnection> ConnectRaw() {
    Result<std::unique_ptr<LocalConnection>> raw = LocalConnection::Connect(SocketPath());
    EXPECT_TRUE(raw.ok()) << raw.status().ToString();
    return raw.ok() ? std::move(raw.value()) : nullptr;
  }

  // Sends a creation request on raw; the status of waiting for its reply.
  Status CreateOn(LocalConnection& raw) {
    wire::ByteWriter request;
    WriteGuid(request, CLSID_ComTestObject);
    WriteGuid(request, IID_IComTest);
    PLAT_RETURN_IF_ERROR(
        raw.Send(wire::MessageKind::CreateInstance, request.bytes(), clock(), Deadline()));
    return raw.Receive(clock(), Deadline()).status();
  }

  // An Exchange call frame whose text has units characters; its reply is about as large.
  static std::vector<std::uint8_t> ExchangeFrame(std::size_t units) {
    Variant text{std::u16string_view(std::u16string(units, u'x'))};
    Variant reply{std::u16string_view(u"")};
    Variant reply_ref;
    reply_ref.SetReference(reply.get());
    Variant value{static_cast<LONG>(1)};
    Variant echoed;
    Variant echoed_ref;
    echoed_ref.SetReference(echoed.get());
    VARIANT rgvarg[4] = {*echoed_ref, *value, *reply_ref, *text};
    DISPPARAMS params{rgvarg, nullptr, 4, 0};
    std::vector<std::uint8_t> payload;
    EXPECT_EQ(EncodeInvokeRequest(ComTestDescription(), kDispidExchange, DISPATCH_METHOD, &params,
                                  &payload, nullptr),
              S_OK);
    return wire::EncodeFrame(wire::MessageKind::Invoke, payload);
  }

  // Reads frames until the connection fails; the whole frames read and how it ended.
  Status Drain(LocalConnection& raw, int* frames) {
    *frames = 0;
    for (;;) {
      Result<wire::Frame> frame = raw.Receive(clock(), Deadline());
      if (!frame.ok()) {
        return frame.status();
      }
      ++*frames;
    }
  }

  long ServerPid(IDispatch* object) { return CallForLong(object, kDispidServerPid); }
};

TEST_F(HostileClientTest, AClientThatDoesNotReadDelaysNoOneAndIsDropped) {
  // Our own calls give up after 5 s; a server that waits on the silent client's socket makes
  // them miss it.
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "CallTimeoutMs", "5000").ok());
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "ReplyQueueLimitBytes", "4194304").ok());
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  std::unique_ptr<LocalConnection> silent = ConnectRaw();
  ASSERT_TRUE(silent);
  ASSERT_TRUE(CreateOn(*silent).ok());

  // Eight calls whose replies (2 MiB each) it never reads; sends may fail once it is dropped.
  std::vector<std::uint8_t> call = ExchangeFrame(1 << 20);
  for (int i = 0; i < 8; ++i) {
    if (!silent->SendBytes(call.data(), call.size(), clock(), Deadline()).ok()) {
      break;
    }
  }
  for (int i = 0; i < 3; ++i) {
    Variant count;
    EXPECT_EQ(Call(object.get(), kDispidObjectCount, {}, count.get()), S_OK) << "call " << i;
  }
  // Its replies went over the queue's limit: it was dropped before all eight were queued.
  int frames = 0;
  Status end = Drain(*silent, &frames);
  EXPECT_TRUE(end.Is(kErrorHandleEof)) << end.ToString();
  EXPECT_LT(frames, 8);
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
}

TEST_F(HostileClientTest, ConnectionsBeyondTheCapAreRefused) {
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "MaxConnections", "2").ok());
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  std::unique_ptr<LocalConnection> second = ConnectRaw();
  ASSERT_TRUE(second);
  EXPECT_TRUE(CreateOn(*second).ok());
  std::unique_ptr<LocalConnection> third = ConnectRaw();
  ASSERT_TRUE(third);
  Status refused = CreateOn(*third);
  EXPECT_TRUE(refused.Is(kErrorHandleEof)) << refused.ToString();
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 2);

  // A place freed by a client that left is taken by the next one.
  second.reset();
  third.reset();
  // Once the server has released the object, it has seen the connection end.
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
  std::unique_ptr<LocalConnection> fourth = ConnectRaw();
  ASSERT_TRUE(fourth);
  EXPECT_TRUE(CreateOn(*fourth).ok());
}

// The CPU time (user and system) a process has used, in seconds.
double CpuSeconds(long pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::size_t end_of_name = text.rfind(')');
  if (end_of_name == std::string::npos) {
    return -1;
  }
  std::istringstream fields(text.substr(end_of_name + 2));
  std::string field;
  long user = 0;
  long system = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14) {
      user = std::stol(field);
    } else if (i == 15) {
      system = std::stol(field);
    }
  }
  return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

TEST_F(HostileClientTest, RunningOutOfDescriptorsNeitherSpinsNorStopsTheServer) {
  // The server inherits a low descriptor limit from this process while it is started.
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 24;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  ComPtr<IDispatch> object = Create();
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);
  ASSERT_TRUE(object);
  long pid = ServerPid(object.get());

  // More clients than the server has descriptors left: the rest wait in the listen backlog.
  std::vector<std::unique_ptr<LocalConnection>> crowd;
  for (int i = 0; i < 40; ++i) {
    crowd.push_back(ConnectRaw());
    ASSERT_TRUE(crowd.back());
  }
  EXPECT_EQ(ServerPid(object.get()), pid);  // the server has seen the crowd by now
  // A spinning accept loop would burn a whole core; an idle server uses next to nothing. The
  // one real wait of this test: spinning can only be seen over wall-clock time.
  double before = CpuSeconds(pid);
  poll(nullptr, 0, 1000);
  double used = CpuSeconds(pid) - before;
  EXPECT_LT(used, 0.3) << "seconds of CPU in one second of waiting";
  EXPECT_EQ(ServerPid(object.get()), pid);

  crowd.clear();
  ComPtr<IDispatch> after = Create();
  ASSERT_TRUE(after);
  EXPECT_EQ(ServerPid(after.get()), pid);
}

struct PartialSender {
  std::size_t sent_kib;  // of a frame of 6 MiB
  bool dropped;
};

struct BufferLimitCase {
  const char* name;
  const char* max_buffered_bytes;
  const char* share_bytes;
  std::vector<PartialSender> senders;  // in the order they send
};

class BufferLimitTest : public HostileClientTest,
                        public ::testing::WithParamInterface<BufferLimitCase> {};

TEST_P(BufferLimitTest, PartialFramesAreChargedAsSentAndTheLargestHolderGoes) {
  const BufferLimitCase& c = GetParam();
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "MaxBufferedBytes", c.max_buffered_bytes).ok());
  ASSERT_TRUE(
      m_machine.machine().SetSetting("com", "MaxBufferedBytesPerConnection", c.share_bytes).ok());
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  wire::ByteWriter header;
  header.U32(6 * 1024 * 1024);
  header.U16(static_cast<std::uint16_t>(wire::MessageKind::Invoke));
  header.U16(0);
  std::vector<std::unique_ptr<LocalConnection>> connections;
  for (const PartialSender& sender : c.senders) {
    std::vector<std::uint8_t> part = header.bytes();
    part.resize(part.size() + sender.sent_kib * 1024, 0x55);
    connections.push_back(ConnectRaw());
    ASSERT_TRUE(connections.back());
    // A sender already dropped fails here; the check below covers it.
    static_cast<void>(
        connections.back()->SendBytes(part.data(), part.size(), clock(), Deadline()));
  }
  for (std::size_t i = 0; i < connections.size(); ++i) {
    // A kept sender has nothing to read: a short wait tells it from a dropped one.
    Result<wire::Frame> reply =
        connections[i]->Receive(clock(), clock().MonotonicMicros() + 2000000);
    EXPECT_EQ(reply.status().Is(kErrorHandleEof), c.senders[i].dropped) << "sender " << i;
  }
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Limits, BufferLimitTest,
    ::testing::Values(
        // 8 MiB in all: the last sender takes the server past it, and the first, who holds
        // the most, goes instead of it.
        BufferLimitCase{"TheLargestGoesNotTheNewcomer", "8388608", "8388608",
                        {{3584, true}, {2560, false}, {2560, false}}},
        // A share of 4 MiB each: the one who sends more goes, though the server has room.
        BufferLimitCase{"OneOverItsShareGoes", "67108864", "4194304",
                        {{5120, true}, {3584, false}}}),
    [](const ::testing::TestParamInfo<BufferLimitCase>& param) { return param.param.name; });

TEST_F(HostileClientTest, AFrameThatDoesNotCompleteInTimeDropsItsSender) {
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "FrameTimeoutMs", "200").ok());
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  std::unique_ptr<LocalConnection> slow = ConnectRaw();
  ASSERT_TRUE(slow);
  std::vector<std::uint8_t> call = ExchangeFrame(16);
  ASSERT_TRUE(slow->SendBytes(call.data(), call.size() - 1, clock(), Deadline()).ok());
  Result<wire::Frame> end = slow->Receive(clock(), Deadline());
  EXPECT_TRUE(end.status().Is(kErrorHandleEof)) << end.status().ToString();
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
}

int FileMode(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 07777) : -1;
}

TEST_F(HostileClientTest, SocketAndItsFolderAreTheOwnersOnly) {
  std::string run = m_machine.machine().RunFolder();
  ASSERT_EQ(chmod(run.c_str(), 0755), 0);  // as a folder made by someone else might be
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  EXPECT_EQ(FileMode(run), 0700);
  EXPECT_EQ(FileMode(SocketPath()), 0600);
}

TEST_F(HostileClientTest, ConnectionsFromAnotherUserAreRefused) {
  if (geteuid() != 0) {
    GTEST_SKIP() << "needs root to connect as another user";
  }
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  // Open the way to the socket, so that only the server's own check stands between the other
  // user and the object.
  std::string path = SocketPath();
  const std::filesystem::path temp = std::filesystem::temp_directory_path();
  for (std::filesystem::path folder = m_machine.root(); folder != temp && folder.has_relative_path();
       folder = folder.parent_path()) {
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0) << folder;
  }
  ASSERT_EQ(chmod(m_machine.machine().RunFolder().c_str(), 0755), 0);
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  wire::ByteWriter request;
  WriteGuid(request, CLSID_ComTestObject);
  WriteGuid(request, IID_IComTest);
  std::vector<std::uint8_t> frame =
      wire::EncodeFrame(wire::MessageKind::CreateInstance, request.bytes());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof(address.sun_path));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

  // The child uses plain system calls only. Exit codes: 0 refused, 1 served, 2 setup failed.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) {
      _exit(2);
    }
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
      _exit(2);
    }
    static_cast<void>(send(fd, frame.data(), frame.size(), MSG_NOSIGNAL));
    char byte;
    _exit(recv(fd, &byte, 1, 0) > 0 ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the other user was served; 2: setup failed";
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
}

}  // namespace
}  // namespace comtest
