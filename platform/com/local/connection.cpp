// Unix stream sockets for local-server calls. Descriptors are non-blocking and every wait is a
// poll() bounded by a deadline from the clock service.
#include "platform/com/local/connection.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace plat {
namespace {

// The longest single poll; the deadline is re-read from the clock between slices.
constexpr int kPollSliceMs = 100;
// Reads shorter than this go through a buffer on the stack, which may take several frames at once.
constexpr std::size_t kStagingBytes = 64 * 1024;
// What one ReadAvailable takes at most from one peer before the server turns to the others.
constexpr std::size_t kReadPerPassBytes = 4 * 1024 * 1024;

// Maps an errno value to the platform's error code, with kErrorGenFailure for any errno not
// listed, and keeps the strerror text after the caller's description: ECONNRESET on a send gives
// kErrorHandleEof with "send to local server peer: " followed by the system's message.
Status SocketError(int error, const std::string& what) {
  WinError code = kErrorGenFailure;
  if (error == EPIPE || error == ECONNRESET || error == ENOTCONN) {
    code = kErrorHandleEof;
  } else if (error == ECONNREFUSED || error == ENOENT) {
    code = kRpcServerUnavailable;
  } else if (error == EACCES || error == EPERM) {
    code = kErrorAccessDenied;
  } else if (error == EMFILE || error == ENFILE) {
    code = kErrorTooManyOpenFiles;
  }
  return Status::Error(code, what + ": " + std::strerror(error));
}

Status MakeNonBlocking(int fd) {
  // The current status flags are read first and O_NONBLOCK is ORed in, so the other flags (such as
  // O_APPEND) survive; a failure of either fcntl call reports that call's errno.
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) {
    return SocketError(errno, "fcntl O_NONBLOCK");
  }
  return Status::Ok();
}

Result<sockaddr_un> SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path's terminating NUL must also fit in sun_path, so a path whose size equals
  // sizeof(sun_path) is already refused; the copy below takes size() + 1 bytes for that NUL into
  // an address that starts zeroed.
  if (path.size() >= sizeof(address.sun_path)) {
    return Status::Error(kErrorFilenameExcedRange, "socket path too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

int RemainingSliceMs(Clock& clock, std::int64_t deadline_micros) {
  // Gives 0 once the deadline has passed.
  std::int64_t remaining = deadline_micros - clock.MonotonicMicros();
  if (remaining <= 0) {
    return 0;
  }
  // Rounds up to whole milliseconds, so 1500 µs left gives a 2 ms slice and a wait never becomes a
  // 0 ms poll while time remains; 5 s left gives only 100 ms, after which the clock is read again.
  return static_cast<int>(std::min<std::int64_t>((remaining + 999) / 1000, kPollSliceMs));
}

// Waits for events on fd until the deadline; true when one came.
bool WaitFor(int fd, short events, Clock& clock, std::int64_t deadline_micros) {
  // Ends only on an event, on a poll error other than EINTR, or after a zero-length slice found
  // nothing; a fake clock moved past the deadline is noticed within one slice.
  for (;;) {
    int slice_ms = RemainingSliceMs(clock, deadline_micros);
    pollfd entry{fd, events, 0};
    int rc = poll(&entry, 1, slice_ms);
    if (rc > 0) {
      return true;
    }
    if (rc < 0 && errno != EINTR) {
      return true;  // The following read or write reports the error.
    }
    // The last poll, with timeout 0, still runs once the deadline has passed, so an event already
    // pending is reported rather than lost.
    if (slice_ms == 0) {
      return false;
    }
  }
}

// Writes every byte of pieces in order, waiting for room until the deadline; pieces are used up.
Status SendPieces(int fd, std::vector<iovec>& pieces, Clock& clock,
                  std::int64_t deadline_micros) {
  std::size_t next = 0;  // the first piece not wholly sent
  while (next < pieces.size()) {
    msghdr message{};
    message.msg_iov = &pieces[next];
    // At most IOV_MAX pieces go per call; the rest follow in later passes of the loop.
    message.msg_iovlen = std::min<std::size_t>(pieces.size() - next, IOV_MAX);
    ssize_t rc = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (rc > 0) {
      auto sent = static_cast<std::size_t>(rc);
      // Moves past what sendmsg took: wholly sent pieces advance next, a partly sent one is
      // trimmed in place (why pieces is not const). With pieces of 16 and 100 bytes and rc 40, the
      // first is used up and the second keeps 76 bytes from its offset 24.
      while (sent > 0) {
        iovec& piece = pieces[next];
        std::size_t taken = std::min(sent, piece.iov_len);
        piece.iov_base = static_cast<std::uint8_t*>(piece.iov_base) + taken;
        piece.iov_len -= taken;
        sent -= taken;
        if (piece.iov_len == 0) {
          ++next;
        }
      }
      continue;
    }
    // errno is saved at once, before anything else can overwrite it.
    int error = errno;
    if (rc < 0 && error == EINTR) {
      continue;
    }
    // The socket buffer is full: the same pieces are retried once room appears, or the send fails
    // when the deadline passes first.
    if (rc < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      if (!WaitFor(fd, POLLOUT, clock, deadline_micros)) {
        return Status::Error(kWaitTimeout, "send to local server peer: deadline passed");
      }
      continue;
    }
    // A return of 0 with bytes still to send is treated as the peer having gone, mapped through
    // EPIPE to kErrorHandleEof.
    return SocketError(rc < 0 ? error : EPIPE, "send to local server peer");
  }
  return Status::Ok();
}

}  // namespace

bool WaitReadable(int fd, Clock& clock, std::int64_t deadline_micros) {
  return WaitFor(fd, POLLIN, clock, deadline_micros);
}

// The budget goes to the assembler; connections made by Connect and Pair pass none.
LocalConnection::LocalConnection(int fd, ConnectionBudget* budget) : m_fd(fd), m_assembler(budget) {}

LocalConnection::~LocalConnection() {
  if (m_fd >= 0) {
    close(m_fd);
  }
}

Result<std::unique_ptr<LocalConnection>> LocalConnection::Connect(const std::string& socket_path) {
  Result<sockaddr_un> address = SocketAddress(socket_path);
  if (!address.ok()) {
    return address.status();
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return SocketError(errno, "socket");
  }
  // The descriptor is owned before connect, so every error return below closes it through the
  // destructor.
  auto connection = std::make_unique<LocalConnection>(fd);
  int rc;
  do {
    rc = connect(fd, reinterpret_cast<const sockaddr*>(&address.value()), sizeof(sockaddr_un));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) {
    return SocketError(errno, "connect " + socket_path);
  }
  // The socket is made non-blocking only after connect, so connect itself runs on a blocking
  // socket.
  PLAT_RETURN_IF_ERROR(MakeNonBlocking(fd));
  return connection;
}

Status LocalConnection::Pair(std::unique_ptr<LocalConnection>& first,
                             std::unique_ptr<LocalConnection>& second) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) < 0) {
    return SocketError(errno, "socketpair");
  }
  // Both descriptors are owned by the caller's pointers before either fcntl, so a failure still
  // leaves them to be closed.
  first = std::make_unique<LocalConnection>(fds[0]);
  second = std::make_unique<LocalConnection>(fds[1]);
  PLAT_RETURN_IF_ERROR(MakeNonBlocking(fds[0]));
  return MakeNonBlocking(fds[1]);
}

Result<std::size_t> SendWithoutWaiting(int fd,
                                       const std::uint8_t (&header)[wire::kFrameHeaderBytes],
                                       const std::vector<std::uint8_t>& payload,
                                       std::size_t offset) {
  // offset counts bytes of the whole frame, header included; the result is only what this call
  // wrote, which the caller adds to its offset before the next call.
  std::size_t written = 0;
  std::size_t total = wire::kFrameHeaderBytes + payload.size();
  while (offset < total) {
    // Header and payload go out in one call, so a small frame is one segment, not two.
    iovec parts[2];
    int count = 0;
    if (offset < wire::kFrameHeaderBytes) {
      parts[count++] = iovec{const_cast<std::uint8_t*>(header) + offset,
                             wire::kFrameHeaderBytes - offset};
    }
    // Below the header's end the whole payload follows the header's remaining bytes; past it the
    // payload resumes at offset minus kFrameHeaderBytes.
    std::size_t payload_offset = offset < wire::kFrameHeaderBytes
                                     ? 0
                                     : offset - wire::kFrameHeaderBytes;
    if (payload_offset < payload.size()) {
      parts[count++] = iovec{const_cast<std::uint8_t*>(payload.data()) + payload_offset,
                             payload.size() - payload_offset};
    }
    msghdr message{};
    message.msg_iov = parts;
    message.msg_iovlen = static_cast<std::size_t>(count);
    ssize_t rc = sendmsg(fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (rc > 0) {
      offset += static_cast<std::size_t>(rc);
      written += static_cast<std::size_t>(rc);
      continue;
    }
    int error = errno;
    if (rc < 0 && error == EINTR) {
      continue;
    }
    if (rc < 0 && (error == EAGAIN || error == EWOULDBLOCK)) {
      // A full socket ends the call with what was written so far, possibly 0, instead of waiting.
      break;
    }
    return SocketError(rc < 0 ? error : EPIPE, "send to local server peer");
  }
  return written;
}

Status LocalConnection::Send(wire::MessageKind kind, const std::vector<std::uint8_t>& payload,
                             Clock& clock, std::int64_t deadline_micros) {
  return Send(kind, payload, {}, clock, deadline_micros);
}

Status LocalConnection::Send(wire::MessageKind kind, const std::vector<std::uint8_t>& payload,
                             const std::vector<wire::ExternalRun>& runs, Clock& clock,
                             std::int64_t deadline_micros) {
  std::uint8_t header[wire::kFrameHeaderBytes];
  // The header announces the gathered size of the payload's own bytes and all runs together, not
  // payload.size().
  wire::EncodeFrameHeader(kind, wire::GatheredSize(payload, runs), header);
  // The frame in order: the header, then the payload's own bytes cut where each run belongs.
  std::vector<iovec> pieces;
  // Room for the header, one piece of own bytes before each run, the run itself, and the own bytes
  // after the last run.
  pieces.reserve(2 + 2 * runs.size());
  pieces.push_back(iovec{header, sizeof(header)});
  auto* bytes = const_cast<std::uint8_t*>(payload.data());
  std::size_t from = 0;
  for (const wire::ExternalRun& run : runs) {
    // run.at is an offset into payload's own bytes; a run at the same offset as the previous one
    // (as two runs at 2) adds no own-bytes piece between them, since from already equals at.
    if (run.at > from) {
      pieces.push_back(iovec{bytes + from, run.at - from});
      from = run.at;
    }
    // Empty runs and empty stretches of own bytes add no piece, so sendmsg never sees a
    // zero-length piece.
    if (run.size > 0) {
      pieces.push_back(iovec{const_cast<std::uint8_t*>(run.data), run.size});
    }
  }
  if (payload.size() > from) {
    pieces.push_back(iovec{bytes + from, payload.size() - from});
  }
  return SendPieces(m_fd, pieces, clock, deadline_micros);
}

Status LocalConnection::SendBytes(const std::uint8_t* data, std::size_t n, Clock& clock,
                                  std::int64_t deadline_micros) {
  std::vector<iovec> pieces;
  if (n > 0) {
    pieces.push_back(iovec{const_cast<std::uint8_t*>(data), n});
  }
  return SendPieces(m_fd, pieces, clock, deadline_micros);
}

Status LocalConnection::ReadAvailable() {
  std::uint8_t staging[kStagingBytes];
  std::size_t pass_left = kReadPerPassBytes;
  // Stops once the assembler has failed on a malformed frame; the error is reported by Next, not
  // here.
  while (pass_left > 0 && !m_assembler.failed()) {
    // A long payload is read straight into its own buffer; headers, short frames and the start
    // of a long one through the staging buffer, several at a time.
    std::size_t room = 0;
    std::uint8_t* tail = m_assembler.PayloadTail(&room);
    // When the assembler has a payload buffer open with at least kStagingBytes of room, the bytes
    // go straight into it and are only committed, saving a copy through staging.
    bool direct = tail != nullptr && room >= kStagingBytes;
    // Direct reads are capped by pass_left, so one call never takes more than kReadPerPassBytes in
    // them.
    std::size_t wanted = direct ? std::min(room, pass_left) : sizeof(staging);
    ssize_t rc = recv(m_fd, direct ? tail : staging, wanted, MSG_DONTWAIT);
    if (rc > 0) {
      auto got = static_cast<std::size_t>(rc);
      if (direct) {
        m_assembler.CommitPayload(got);
      } else {
        m_assembler.Append(staging, got);
      }
      // A short read means the socket is drained for now, so no further recv is made only to meet
      // EAGAIN.
      if (got < wanted) {
        return Status::Ok();
      }
      // With 4 MiB per pass, 64 full staged reads of 64 KiB use it up; the loop then ends with
      // data possibly still waiting, which the event loop reads on its next pass after serving
      // other peers.
      pass_left -= std::min(pass_left, got);
      continue;
    }
    // End of stream, also when it cuts a frame short.
    if (rc == 0) {
      return Status::Error(kErrorHandleEof, "local server peer closed the connection");
    }
    int error = errno;
    if (error == EINTR) {
      continue;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
      return Status::Ok();
    }
    return SocketError(error, "receive from local server peer");
  }
  return Status::Ok();
}

Result<wire::Frame> LocalConnection::Receive(Clock& clock, std::int64_t deadline_micros) {
  for (;;) {
    // Frames already buffered by an earlier read are returned before any wait; only kErrorMoreData
    // leads to reading more, and any other error, such as a malformed frame, is returned as it is.
    Result<wire::Frame> frame = m_assembler.Next();
    if (frame.ok() || !frame.status().Is(kErrorMoreData)) {
      return frame;
    }
    if (!WaitReadable(m_fd, clock, deadline_micros)) {
      return Status::Error(kWaitTimeout, "reply from local server: deadline passed");
    }
    PLAT_RETURN_IF_ERROR(ReadAvailable());
  }
}

LocalListener::~LocalListener() {
  // The socket file is removed through fs, and a failure to remove it is ignored.
  close(m_fd);
  static_cast<void>(m_fs.Remove(m_path));
}

Result<std::unique_ptr<LocalListener>> LocalListener::Listen(const std::string& socket_path,
                                                             FileSystem& fs) {
  Result<sockaddr_un> address = SocketAddress(socket_path);
  if (!address.ok()) {
    return address.status();
  }
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return SocketError(errno, "socket");
  }
  const auto* raw = reinterpret_cast<const sockaddr*>(&address.value());
  if (bind(fd, raw, sizeof(sockaddr_un)) < 0) {
    int error = errno;
    // EADDRINUSE means a file already exists at the path; it is only replaced below when nothing
    // accepts on it.
    if (error != EADDRINUSE) {
      close(fd);
      return SocketError(error, "bind " + socket_path);
    }
    // A socket file without a listener is what a crashed server leaves; one that answers is a
    // live registration of another process.
    Result<std::unique_ptr<LocalConnection>> probe = LocalConnection::Connect(socket_path);
    // The probe's connection stays pending in the live listener's queue until that server accepts
    // it.
    if (probe.ok()) {
      close(fd);
      return Status::Error(kErrorAlreadyExists, "another server listens at " + socket_path);
    }
    // The removal's own result is ignored; the second bind reports it if the file is still there.
    static_cast<void>(fs.Remove(socket_path));
    if (bind(fd, raw, sizeof(sockaddr_un)) < 0) {
      error = errno;
      close(fd);
      return SocketError(error, "bind " + socket_path);
    }
  }
  // The folder is the owner's only already; the socket is made so as well.
  if (chmod(socket_path.c_str(), 0600) != 0) {
    // The socket file made by bind is removed on this failure and on a failing listen, so no stale
    // file is left behind.
    int error = errno;
    close(fd);
    static_cast<void>(fs.Remove(socket_path));
    return SocketError(error, "chmod 0600 " + socket_path);
  }
  // Up to 64 connections may wait for Accept.
  if (listen(fd, 64) < 0) {
    int error = errno;
    close(fd);
    static_cast<void>(fs.Remove(socket_path));
    return SocketError(error, "listen " + socket_path);
  }
  // Owned before MakeNonBlocking, so a failure there closes the descriptor and removes the file
  // through the destructor.
  std::unique_ptr<LocalListener> listener(new LocalListener(fd, socket_path, fs));
  PLAT_RETURN_IF_ERROR(MakeNonBlocking(fd));
  return listener;
}

Result<std::unique_ptr<LocalConnection>> LocalListener::Accept(ConnectionBudget* budget) {
  for (;;) {
    // accept4 makes the new descriptor non-blocking and close-on-exec in the same call, without
    // separate fcntl calls.
    int fd = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      int error = errno;
      // ECONNABORTED means a peer went away before being accepted; the next pending one is tried.
      if (error == EINTR || error == ECONNABORTED) {
        continue;
      }
      if (error == EAGAIN || error == EWOULDBLOCK) {
        return Status::Error(kErrorNoMoreItems, "no pending connection");
      }
      return SocketError(error, "accept " + m_path);
    }
    // Wrapped before the credential check, so a refused or failed peer's descriptor is closed by
    // the destructor on return.
    auto connection = std::make_unique<LocalConnection>(fd, budget);
    // The folder's mode keeps others out; the peer's credentials are checked as well, since the
    // folder may have been opened up by someone who could.
    ucred peer{};
    socklen_t size = sizeof(peer);
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) {
      return SocketError(errno, "peer credentials on " + m_path);
    }
    // The peer is compared with this process's effective user id.
    if (peer.uid != geteuid()) {
      return Status::Error(kErrorAccessDenied, "refused a peer of user " +
                                                   std::to_string(peer.uid) + " (process " +
                                                   std::to_string(peer.pid) + ")");
    }
    return connection;
  }
}

Status PrepareSocketFolder(const std::string& folder) {
  struct stat info {};
  // lstat does not follow a symbolic link, so a link at folder fails the directory check and is
  // refused rather than followed.
  if (lstat(folder.c_str(), &info) != 0) {
    return SocketError(errno, "stat " + folder);
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return Status::Error(kErrorAccessDenied, folder + " is not a folder of this user");
  }
  // chmod runs only when the mode bits differ from 0700; the 07777 mask includes the setuid,
  // setgid and sticky bits, so a folder at 01700 is also reset.
  if ((info.st_mode & 07777) != 0700 && chmod(folder.c_str(), 0700) != 0) {
    return SocketError(errno, "chmod 0700 " + folder);
  }
  return Status::Ok();
}

}  // namespace plat
