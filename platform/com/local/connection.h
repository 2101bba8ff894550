// One end of a connection to or from a local server: a Unix stream socket in the machine's run/
// folder carrying wire frames. Sockets stay real (a local server is a real process); only the
// deadlines come from the clock service.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/com/local/byte_budget.h"
#include "platform/com/local/wire.h"
#include "platform/machine/file_system.h"
#include "platform/machine/clock.h"

namespace plat {

// RPC_S_SERVER_UNAVAILABLE: nothing listens at the socket (no server, or it has died).
constexpr WinError kRpcServerUnavailable = 1722;

// Not thread-safe: one thread at a time sends or receives (the client proxy holds a mutex; the
// server's connection thread receives while only its apartment thread sends).
class LocalConnection {
 public:
  // Takes ownership of a connected socket. budget: what the payloads of frames received are
  // charged to (a server connection's part of the server's budget), or null.
  explicit LocalConnection(int fd, ConnectionBudget* budget = nullptr);
  ~LocalConnection();
  LocalConnection(const LocalConnection&) = delete;
  LocalConnection& operator=(const LocalConnection&) = delete;

  // Connects to the server socket at socket_path (a host path). kRpcServerUnavailable when no
  // process listens there; kErrorFilenameExcedRange when the path does not fit a socket address.
  static Result<std::unique_ptr<LocalConnection>> Connect(const std::string& socket_path);
  // Two connected ends, for tests and benchmarks.
  static Status Pair(std::unique_ptr<LocalConnection>& first,
                     std::unique_ptr<LocalConnection>& second);

  // Sends one whole frame, waiting for room until deadline (clock's monotonic micros).
  // kErrorHandleEof when the peer has gone; kWaitTimeout past the deadline.
  Status Send(wire::MessageKind kind, const std::vector<std::uint8_t>& payload, Clock& clock,
              std::int64_t deadline_micros);
  // The same for a payload whose runs lie elsewhere (wire::ExternalRun): the frame is written
  // gathered from payload and the runs, which must stay unchanged until Send returns.
  Status Send(wire::MessageKind kind, const std::vector<std::uint8_t>& payload,
              const std::vector<wire::ExternalRun>& runs, Clock& clock,
              std::int64_t deadline_micros);
  // Sends raw bytes (tests write malformed frames with it).
  Status SendBytes(const std::uint8_t* data, std::size_t n, Clock& clock,
                   std::int64_t deadline_micros);
  // Waits for the next whole frame. kErrorHandleEof when the peer closed (a frame cut short by
  // the close included); kErrorInvalidData for a malformed frame; kWaitTimeout past the
  // deadline. After any error the connection is unusable and the caller drops it.
  Result<wire::Frame> Receive(Clock& clock, std::int64_t deadline_micros);

  // For an event loop that polls fd(): reads what has arrived without waiting (at most a few MiB,
  // so that one busy peer does not starve the others). kErrorHandleEof at end of stream; OK
  // otherwise (also when nothing was there). A malformed frame is reported by NextBufferedFrame.
  Status ReadAvailable();
  // The next buffered frame; kErrorMoreData when none is whole yet.
  Result<wire::Frame> NextBufferedFrame() { return m_assembler.Next(); }
  // Gives a received frame's payload back for reuse by a later frame. Thread-safe.
  void RecyclePayload(std::vector<std::uint8_t> payload) {
    m_assembler.Recycle(std::move(payload));
  }
  // Frees what has been received and not handed out, and reads nothing more: the connection is
  // being dropped. Same thread as ReadAvailable.
  void DiscardReceived() { m_assembler.Discard(); }
  // Bytes of a frame begun and not yet whole, and the count of frames made whole so far.
  std::size_t partial_frame_bytes() const { return m_assembler.pending_bytes(); }
  std::uint64_t frames_received() const { return m_assembler.frames_finished(); }

  int fd() const { return m_fd; }

 private:
  int m_fd;
  wire::FrameAssembler m_assembler;
};

// A listening socket at a path in the run/ folder. The socket file is removed (through fs, which
// must outlive the listener) when the listener is destroyed.
class LocalListener {
 public:
  ~LocalListener();
  LocalListener(const LocalListener&) = delete;
  LocalListener& operator=(const LocalListener&) = delete;

  // Listens at socket_path. When a socket file is already there: kErrorAlreadyExists if a process
  // still accepts on it, else the stale file (left by a server that died) is replaced.
  static Result<std::unique_ptr<LocalListener>> Listen(const std::string& socket_path,
                                                       FileSystem& fs);
  // Accepts one pending connection without waiting; its frames' payloads are charged to budget
  // (may be null; must outlive the connection). kErrorNoMoreItems when none is pending; kErrorAccessDenied when the peer runs as
  // another user (its connection is closed at once; call again for the next);
  // kErrorTooManyOpenFiles when the process has no descriptor left for it.
  Result<std::unique_ptr<LocalConnection>> Accept(ConnectionBudget* budget = nullptr);

  int fd() const { return m_fd; }
  const std::string& path() const { return m_path; }

 private:
  LocalListener(int fd, std::string path, FileSystem& fs)
      : m_fd(fd), m_path(std::move(path)), m_fs(fs) {}
  int m_fd;
  std::string m_path;
  FileSystem& m_fs;
};

// Makes folder, where server sockets live, reachable by its owner only (mode 0700), whoever
// made it. kErrorAccessDenied when it is not a folder of the user this process runs as: a socket
// there could be reached or replaced by someone else.
Status PrepareSocketFolder(const std::string& folder);

// Writes as much of a frame (its header, then payload) from offset on as the socket takes now,
// without waiting; the count of bytes written (0 when the socket is full). kErrorHandleEof when
// the peer has gone.
Result<std::size_t> SendWithoutWaiting(int fd, const std::uint8_t (&header)[wire::kFrameHeaderBytes],
                                       const std::vector<std::uint8_t>& payload,
                                       std::size_t offset);

// Waits until fd is readable (or has hung up) or the deadline passes; true when readable.
// Waits in slices so that a clock moved by a test is seen.
bool WaitReadable(int fd, Clock& clock, std::int64_t deadline_micros);

}  // namespace plat
