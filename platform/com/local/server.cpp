// The connection thread and request handling of a local server. The connection thread owns the
// listening sockets, reads from connections and writes the replies the socket did not take at
// once; everything that touches an object runs on the apartment, which hands each reply to the
// connection's send queue and goes on without waiting for the client to read it.
#include "platform/com/local/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/local/byte_budget.h"
#include "platform/com/local/connection.h"
#include "platform/com/local/marshal_call.h"
#include "platform/com/local/send_queue.h"
#include "platform/com/type_description.h"
#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// How long the connection thread leaves the listeners alone after the process ran out of
// descriptors: the pending client stays readable on the listener, so retrying at once would spin.
constexpr std::int64_t kAcceptPauseMicros = 250 * 1000;
// The longest the connection thread waits without looking at the clock while something is timed.
constexpr int kTimedPollSliceMs = 100;

// The limits a server keeps against its clients, from the machine's settings ([com]).
struct ServerLimits {
  std::size_t max_connections = 256;
  // Frames read and not yet served plus replies not yet sent, over all connections. One largest
  // request and its reply must fit. When it is passed, the connection holding the most goes.
  std::size_t max_buffered_bytes = 64u * 1024u * 1024u;
  // What one connection may hold of it: a well-behaved client, whose calls wait for their
  // replies, holds one request or one reply and the buffers kept for it.
  std::size_t connection_share_bytes = 2 * (wire::kMaxFramePayloadBytes + wire::kFrameHeaderBytes);
  // How long a frame may take from its first byte to its last.
  std::int64_t frame_timeout_micros = 10LL * 1000 * 1000;
  // Replies waiting for one client.
  std::size_t reply_queue_limit_bytes = 2 * (wire::kMaxFramePayloadBytes + wire::kFrameHeaderBytes);
  // How long a client's replies may wait without the client taking any of them.
  std::int64_t reply_stall_timeout_micros = 10LL * 1000 * 1000;
};

std::size_t PositiveSetting(const MachineSettings& settings, const char* key,
                            std::size_t fallback) {
  int value = settings.GetInt("com", key, -1);
  return value > 0 ? static_cast<std::size_t>(value) : fallback;
}

std::int64_t PositiveMicrosSetting(const MachineSettings& settings, const char* key_ms,
                                   std::int64_t fallback_micros) {
  return static_cast<std::int64_t>(PositiveSetting(
             settings, key_ms, static_cast<std::size_t>(fallback_micros / 1000))) *
         1000;
}

ServerLimits ReadLimits(const MachineSettings& settings) {
  ServerLimits limits;
  limits.max_connections = PositiveSetting(settings, "MaxConnections", limits.max_connections);
  limits.max_buffered_bytes =
      PositiveSetting(settings, "MaxBufferedBytes", limits.max_buffered_bytes);
  limits.connection_share_bytes =
      std::min(limits.max_buffered_bytes,
               PositiveSetting(settings, "MaxBufferedBytesPerConnection",
                               limits.connection_share_bytes));
  limits.frame_timeout_micros =
      PositiveMicrosSetting(settings, "FrameTimeoutMs", limits.frame_timeout_micros);
  limits.reply_queue_limit_bytes =
      PositiveSetting(settings, "ReplyQueueLimitBytes", limits.reply_queue_limit_bytes);
  limits.reply_stall_timeout_micros =
      PositiveMicrosSetting(settings, "ReplyStallTimeoutMs", limits.reply_stall_timeout_micros);
  return limits;
}

// What one client holds. The object side is the apartment thread's; the connection's reads and
// the frame timing are the connection thread's; the send queue and the posted frames have their
// own locks.
struct ClientState {
  ~ClientState() { ClearPosted(); }
  // Gives back and frees the frames the apartment has not taken yet.
  void ClearPosted() {
    std::lock_guard<std::mutex> lock(posted_mutex);
    for (const wire::Frame& frame : posted) {
      account->Give(frame.payload.size());
    }
    posted.clear();
  }

  // First: they outlive the connection, queue and frames charged to them.
  std::shared_ptr<ByteBudget> budget;
  std::unique_ptr<ConnectionBudget> account;
  std::unique_ptr<LocalConnection> connection;
  std::unique_ptr<SendQueue> replies;
  // Frames read and waiting for the apartment, which takes them one at a time in order.
  std::mutex posted_mutex;
  std::deque<wire::Frame> posted;
  ComPtr<IUnknown> object;
  ComPtr<IDispatch> dispatch;
  TypeDescription description;
  std::atomic<bool> dropped{false};
  // Since when a frame has been arriving (0: none is), and the frames received when that was
  // last looked at, by which a frame that began after another ended is told apart.
  std::int64_t frame_started_micros = 0;
  std::uint64_t frames_seen = 0;
};

// A reply made by the apartment for a client.
struct Answer {
  wire::MessageKind kind;
  std::vector<std::uint8_t> payload;
};

struct Exposed {
  CLSID clsid;
  std::unique_ptr<FileLock> registration;
  // Shared with the connection thread, which may still poll it while a withdrawal erases it.
  std::shared_ptr<LocalListener> listener;
};

class LocalServerHost {
 public:
  static LocalServerHost& Get() {
    static LocalServerHost* host = new LocalServerHost();  // outlives late posts at exit
    return *host;
  }

  HRESULT Expose(REFCLSID clsid, DWORD cookie);
  void Withdraw(DWORD cookie);
  void Stop();
  void SetApartment(Apartment* apartment) { m_apartment = apartment; }
  LONG object_count() const { return m_object_count; }
  void SetReleaseHook(std::function<void(LONG)> hook) { m_release_hook = std::move(hook); }

 private:
  LocalServerHost() = default;
  Apartment& apartment() { return m_apartment != nullptr ? *m_apartment : MainMessageLoop(); }
  void EnsureThread();
  void Wake();
  // What one pass of the connection thread polls: the wake socket first, then the listeners (none
  // while accepting is paused), then the clients.
  struct PollSet {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<LocalListener>> listeners;
    std::vector<std::shared_ptr<ClientState>> clients;
  };
  // What the clients' sockets gave in one pass: clients whose connection ended, and how many
  // whole frames arrived from each of the others.
  struct PumpResults {
    std::vector<std::shared_ptr<ClientState>> gone;
    std::vector<std::pair<std::shared_ptr<ClientState>, std::size_t>> arrived;
  };

  void ThreadMain();
  // Connection thread: fills set for the next poll; false when the host is stopping (its
  // clients are then dropped).
  bool GatherPollSet(PollSet* set);
  // Connection thread, m_mutex held: shuts every client's socket and hands the release of its
  // object to the apartment.
  void DropAllClients();
  void DrainWakeSocket();
  // Connection thread: reads and writes what each client's socket is ready for.
  PumpResults PumpClients(const PollSet& set);
  // Connection thread: discards the clients gone, posts the frames that arrived to the apartment
  // and adds the clients accepted.
  void HandOver(const PumpResults& results,
                const std::vector<std::shared_ptr<ClientState>>& accepted);
  // Connection thread: accepts what the listener has pending into accepted.
  void AcceptPending(LocalListener& listener, std::size_t connected,
                     std::vector<std::shared_ptr<ClientState>>& accepted);
  int PollTimeoutMs(const std::vector<std::shared_ptr<ClientState>>& clients);
  // Connection thread: writes and reads what the client's socket has room or bytes for (events:
  // poll's), hands whole frames over to client->posted (counted in *arrived), and checks the
  // client's share and deadlines. An error drops the client.
  Status Pump(ClientState& client, short events, std::int64_t now, std::size_t* arrived);
  // Connection thread, m_mutex held: ends a client at once, freeing all it holds but the frame
  // in service, and hands the release of its object to the apartment.
  void Discard(const std::shared_ptr<ClientState>& client);
  // Connection thread, m_mutex held: while the buffers held pass the limit, discards the client
  // holding the most.
  void EnforceBudget();
  // Apartment: serves the client's oldest posted frame.
  void ServeNext(const std::shared_ptr<ClientState>& client);
  std::optional<Answer> Serve(const std::shared_ptr<ClientState>& client,
                              const wire::Frame& frame);
  void Drop(const std::shared_ptr<ClientState>& client, const std::string& why);
  void Release(const std::shared_ptr<ClientState>& client);
  void Reply(const std::shared_ptr<ClientState>& client, wire::MessageKind kind,
             std::vector<std::uint8_t> payload);

  std::mutex m_mutex;  // guards m_exposed, m_clients, m_stopping, m_thread
  std::map<DWORD, Exposed> m_exposed;
  std::vector<std::shared_ptr<ClientState>> m_clients;
  std::thread m_thread;
  bool m_stopping = false;
  int m_wake[2] = {-1, -1};
  Clock* m_clock = nullptr;
  Apartment* m_apartment = nullptr;
  // Set by the first Expose, before the connection thread starts; fixed from then on.
  ServerLimits m_limits;
  std::shared_ptr<ByteBudget> m_budget;
  // Connection thread only.
  std::int64_t m_accept_resume_micros = 0;
  // Apartment thread only.
  LONG m_object_count = 0;
  std::function<void(LONG)> m_release_hook;
};

HRESULT LocalServerHost::Expose(REFCLSID clsid, DWORD cookie) {
  Machine& machine = CurrentMachine();
  // Bind the default apartment here, on the thread that registers the classes and will run the
  // loop, not on the connection thread that posts to it.
  Apartment& serving = apartment();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_apartment = &serving;
  if (m_exposed.count(cookie) != 0) {
    return S_OK;
  }
  m_clock = &machine.clock();
  if (!m_budget) {
    // Read once: the connection thread uses them without the lock.
    m_limits = ReadLimits(machine.settings());
    m_budget = std::make_shared<ByteBudget>(m_limits.max_buffered_bytes);
  }
  Status folder = PrepareSocketFolder(machine.RunFolder());
  if (!folder.ok()) {
    std::fprintf(stderr, "local server: %s\n", folder.ToString().c_str());
    return HRESULT_FROM_WIN32(folder.code());
  }
  // The lock says which process serves the class; it vanishes with its holder, so a socket file
  // left by a crashed server is known to be stale and can be replaced.
  Result<std::unique_ptr<FileLock>> registration = machine.fs().Lock(
      LocalServerRegistrationLockPath(machine.RunFolder(), clsid), LockWait::NoWait);
  if (!registration.ok()) {
    return HRESULT_FROM_WIN32(registration.status().Is(kErrorSharingViolation)
                                  ? kErrorAlreadyExists
                                  : registration.status().code());
  }
  std::string socket_path = LocalServerSocketPath(machine.RunFolder(), clsid);
  static_cast<void>(machine.fs().Remove(socket_path));
  Result<std::unique_ptr<LocalListener>> listener = LocalListener::Listen(socket_path, machine.fs());
  if (!listener.ok()) {
    return HRESULT_FROM_WIN32(listener.status().code());
  }
  Exposed exposed{clsid, std::move(registration.value()), std::move(listener.value())};
  m_exposed.emplace(cookie, std::move(exposed));
  m_stopping = false;
  EnsureThread();
  Wake();
  return S_OK;
}

void LocalServerHost::Withdraw(DWORD cookie) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_exposed.erase(cookie);
  Wake();
}

void LocalServerHost::Stop() {
  std::thread thread;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_exposed.clear();
    m_stopping = true;
    Wake();
    thread = std::move(m_thread);
  }
  if (thread.joinable()) {
    thread.join();
  }
}

void LocalServerHost::EnsureThread() {
  if (m_wake[0] < 0) {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, m_wake) < 0) {
      m_wake[0] = m_wake[1] = -1;
    }
  }
  if (!m_thread.joinable()) {
    m_thread = std::thread([this] { ThreadMain(); });
  }
}

void LocalServerHost::Wake() {
  if (m_wake[1] >= 0) {
    char byte = 1;
    static_cast<void>(send(m_wake[1], &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT));
  }
}

void LocalServerHost::AcceptPending(LocalListener& listener, std::size_t connected,
                                    std::vector<std::shared_ptr<ClientState>>& accepted) {
  for (;;) {
    // Declared before the connection, which is charged to it, so that it outlives it.
    auto account =
        std::make_unique<ConnectionBudget>(*m_budget, m_limits.connection_share_bytes);
    Result<std::unique_ptr<LocalConnection>> connection = listener.Accept(account.get());
    if (connection.ok()) {
      if (connected + accepted.size() >= m_limits.max_connections) {
        // Closed at once: the client's creation fails instead of waiting in the backlog.
        std::fprintf(stderr, "local server: refusing a client: %zu connections already\n",
                     connected + accepted.size());
        continue;
      }
      auto client = std::make_shared<ClientState>();
      client->budget = m_budget;
      client->account = std::move(account);
      client->connection = std::move(connection.value());
      client->replies = std::make_unique<SendQueue>(client->connection->fd(), *client->account,
                                                    m_limits.reply_queue_limit_bytes);
      accepted.push_back(std::move(client));
      continue;
    }
    const Status& why = connection.status();
    if (why.Is(kErrorAccessDenied)) {
      std::fprintf(stderr, "local server: %s\n", why.ToString().c_str());
      continue;
    }
    if (why.Is(kErrorTooManyOpenFiles)) {
      // The client stays pending on the listener until a descriptor is free again.
      std::fprintf(stderr, "local server: pausing accepts: %s\n", why.ToString().c_str());
      m_accept_resume_micros = m_clock->MonotonicMicros() + kAcceptPauseMicros;
    }
    return;
  }
}

int LocalServerHost::PollTimeoutMs(const std::vector<std::shared_ptr<ClientState>>& clients) {
  bool timed = m_accept_resume_micros != 0;
  for (const auto& client : clients) {
    timed = timed || client->replies->pending_bytes() > 0 || client->frame_started_micros != 0;
  }
  // Otherwise the connection thread waits for the next event without a deadline: it is the
  // server's idle state, and Stop() wakes it.
  return timed ? kTimedPollSliceMs : -1;
}

Status LocalServerHost::Pump(ClientState& client, short events, std::int64_t now,
                             std::size_t* arrived) {
  *arrived = 0;
  Status state = Status::Ok();
  if ((events & POLLOUT) != 0) {
    state = client.replies->Flush(now);
  }
  if (state.ok() && client.replies->pending_bytes() > 0 &&
      now - client.replies->waiting_since_micros() > m_limits.reply_stall_timeout_micros) {
    state = Status::Error(kWaitTimeout, "client has not read its replies in time");
  }
  if (state.ok() && (events & ~POLLOUT) != 0) {
    state = client.connection->ReadAvailable();
    for (;;) {
      Result<wire::Frame> frame = client.connection->NextBufferedFrame();
      if (!frame.ok()) {
        if (state.ok() && !frame.status().Is(kErrorMoreData)) {
          state = frame.status();
        }
        break;
      }
      std::lock_guard<std::mutex> lock(client.posted_mutex);
      client.posted.push_back(std::move(frame.value()));
      ++*arrived;
    }
  }
  PLAT_RETURN_IF_ERROR(state);
  if (client.account->over_share()) {
    return Status::Error(kErrorNotEnoughMemory,
                         "client holds " + std::to_string(client.account->held_bytes()) +
                             " bytes, more than its share of the server's buffers");
  }
  // A frame is timed from the pass that saw its first bytes; one that began after another
  // ended in the same pass starts now.
  const std::uint64_t received = client.connection->frames_received();
  if (client.connection->partial_frame_bytes() == 0) {
    client.frame_started_micros = 0;
  } else if (client.frame_started_micros == 0 || received != client.frames_seen) {
    client.frame_started_micros = now;
  }
  client.frames_seen = received;
  if (client.frame_started_micros != 0 &&
      now - client.frame_started_micros > m_limits.frame_timeout_micros) {
    return Status::Error(kWaitTimeout, "client has not completed its frame in time");
  }
  return Status::Ok();
}

void LocalServerHost::ThreadMain() {
  for (;;) {
    if (m_accept_resume_micros != 0 && m_clock->MonotonicMicros() >= m_accept_resume_micros) {
      m_accept_resume_micros = 0;
    }
    PollSet set;
    if (!GatherPollSet(&set)) {
      return;
    }
    if (poll(set.fds.data(), set.fds.size(), PollTimeoutMs(set.clients)) < 0) {
      continue;
    }
    if (set.fds[0].revents != 0) {
      DrainWakeSocket();
    }
    std::vector<std::shared_ptr<ClientState>> accepted;
    for (std::size_t i = 0; i < set.listeners.size(); ++i) {
      if (set.fds[1 + i].revents != 0 && m_accept_resume_micros == 0) {
        AcceptPending(*set.listeners[i], set.clients.size(), accepted);
      }
    }
    PumpResults results = PumpClients(set);
    HandOver(results, accepted);
  }
}

bool LocalServerHost::GatherPollSet(PollSet* set) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      DropAllClients();
      return false;
    }
    set->fds.push_back(pollfd{m_wake[0], POLLIN, 0});
    if (m_accept_resume_micros == 0) {
      for (auto& entry : m_exposed) {
        set->listeners.push_back(entry.second.listener);
        set->fds.push_back(pollfd{entry.second.listener->fd(), POLLIN, 0});
      }
    }
    set->clients = m_clients;
  }
  for (auto& client : set->clients) {
    short events = POLLIN;
    if (client->replies->pending_bytes() > 0) {
      events |= POLLOUT;
    }
    set->fds.push_back(pollfd{client->connection->fd(), events, 0});
  }
  return true;
}

void LocalServerHost::DropAllClients() {
  // Clients are dropped through the apartment, which releases their objects in order after the
  // calls already queued.
  for (auto& client : m_clients) {
    shutdown(client->connection->fd(), SHUT_RDWR);
    apartment().Post([this, client] { Release(client); });
  }
  m_clients.clear();
}

void LocalServerHost::DrainWakeSocket() {
  char buffer[64];
  while (recv(m_wake[0], buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
  }
}

LocalServerHost::PumpResults LocalServerHost::PumpClients(const PollSet& set) {
  const std::int64_t now = m_clock->MonotonicMicros();
  const std::size_t first_client = 1 + set.listeners.size();
  PumpResults results;
  for (std::size_t i = 0; i < set.clients.size(); ++i) {
    std::size_t frames = 0;
    Status state = Pump(*set.clients[i], set.fds[first_client + i].revents, now, &frames);
    if (!state.ok()) {
      if (!state.Is(kErrorHandleEof)) {
        std::fprintf(stderr, "local server: dropping a client: %s\n", state.ToString().c_str());
      }
      results.gone.push_back(set.clients[i]);
    } else if (frames > 0) {
      results.arrived.emplace_back(set.clients[i], frames);
    }
  }
  return results;
}

void LocalServerHost::HandOver(const PumpResults& results,
                               const std::vector<std::shared_ptr<ClientState>>& accepted) {
  // Ends of connections are handed to the apartment before the requests read in the same pass:
  // a request sent after its sender saw another client die then finds that client's objects
  // released.
  std::lock_guard<std::mutex> lock(m_mutex);
  for (auto& client : results.gone) {
    Discard(client);
  }
  for (auto& entry : results.arrived) {
    std::shared_ptr<ClientState> client = entry.first;
    for (std::size_t i = 0; i < entry.second; ++i) {
      apartment().Post([this, client] { ServeNext(client); });
    }
  }
  m_clients.insert(m_clients.end(), accepted.begin(), accepted.end());
  EnforceBudget();
}

void LocalServerHost::Discard(const std::shared_ptr<ClientState>& client) {
  m_clients.erase(std::remove(m_clients.begin(), m_clients.end(), client), m_clients.end());
  client->dropped = true;
  shutdown(client->connection->fd(), SHUT_RDWR);
  // No one is left to answer: what it sent and what was meant for it go now, not when the
  // apartment gets round to it.
  client->connection->DiscardReceived();
  client->ClearPosted();
  client->replies->Clear();
  apartment().Post([this, client] { Release(client); });
}

void LocalServerHost::EnforceBudget() {
  while (m_budget->over_limit()) {
    std::shared_ptr<ClientState> largest;
    for (const auto& client : m_clients) {
      if (!largest || client->account->held_bytes() > largest->account->held_bytes()) {
        largest = client;
      }
    }
    if (!largest || largest->account->held_bytes() == 0) {
      return;  // what is left is being served or written, and goes when it is done
    }
    std::fprintf(stderr,
                 "local server: dropping a client: the server's buffers hold %zu bytes, over "
                 "their limit, and it holds the most (%zu)\n",
                 m_budget->held_bytes(), largest->account->held_bytes());
    Discard(largest);
  }
}

void LocalServerHost::ServeNext(const std::shared_ptr<ClientState>& client) {
  wire::Frame frame;
  {
    std::lock_guard<std::mutex> lock(client->posted_mutex);
    if (client->posted.empty()) {
      return;  // discarded with its client
    }
    frame = std::move(client->posted.front());
    client->posted.pop_front();
  }
  std::optional<Answer> answer;
  if (!client->dropped) {
    answer = Serve(client, frame);
  }
  // The request is given back before its reply is queued: the client may send its next one as
  // soon as it has the reply, and must then not be charged for both.
  client->account->Give(frame.payload.size());
  if (!client->dropped) {
    client->connection->RecyclePayload(std::move(frame.payload));
  }
  if (answer) {
    Reply(client, answer->kind, std::move(answer->payload));
  }
}

void LocalServerHost::Reply(const std::shared_ptr<ClientState>& client, wire::MessageKind kind,
                            std::vector<std::uint8_t> payload) {
  Status queued = client->replies->Push(kind, std::move(payload), m_clock->MonotonicMicros());
  if (!queued.ok()) {
    Drop(client, queued.ToString());
    return;
  }
  if (client->replies->pending_bytes() > 0 || m_budget->over_limit()) {
    Wake();  // the connection thread writes the rest when the client reads, or makes room
  }
}

void LocalServerHost::Drop(const std::shared_ptr<ClientState>& client, const std::string& why) {
  if (!client->dropped) {
    std::fprintf(stderr, "local server: dropping a client: %s\n", why.c_str());
  }
  client->dropped = true;
  client->replies->Clear();
  // The connection thread sees the end of stream and releases the object through the apartment.
  shutdown(client->connection->fd(), SHUT_RDWR);
}

void LocalServerHost::Release(const std::shared_ptr<ClientState>& client) {
  client->dropped = true;
  if (!client->object) {
    return;
  }
  client->dispatch.Reset();
  client->object.Reset();
  --m_object_count;
  if (m_release_hook) {
    m_release_hook(m_object_count);
  }
}

std::optional<Answer> LocalServerHost::Serve(const std::shared_ptr<ClientState>& client,
                                             const wire::Frame& frame) {
  wire::ByteReader reader(frame.payload);
  if (frame.kind == wire::MessageKind::CreateInstance) {
    CLSID clsid = ReadGuid(reader);
    IID iid = ReadGuid(reader);
    if (!reader.ok() || !reader.at_end() || client->object) {
      Drop(client, "malformed creation request");
      return std::nullopt;
    }
    HRESULT hr = S_OK;
    ComPtr<IClassFactory> factory;
    ComPtr<IUnknown> object;
    ComPtr<IDispatch> dispatch;
    TypeDescription description;
    hr = GetRegisteredClassObject(clsid, CLSCTX_LOCAL_SERVER, IID_IClassFactory,
                                  factory.ReceiveVoid());
    if (SUCCEEDED(hr)) {
      hr = factory->CreateInstance(nullptr, iid, object.ReceiveVoid());
    }
    if (SUCCEEDED(hr)) {
      hr = object.As(IID_IDispatch, &dispatch);
    }
    if (SUCCEEDED(hr) && !FindTypeDescription(iid, &description)) {
      ComPtr<ITypeInfo> info;
      hr = dispatch->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Receive());
      if (SUCCEEDED(hr)) {
        description = info->GetTypeDescription();
        hr = description.iid == iid || iid == IID_IDispatch || iid == IID_IUnknown
                 ? S_OK
                 : E_NOINTERFACE;
      }
    }
    wire::ByteWriter writer;
    writer.U32(static_cast<std::uint32_t>(hr));
    if (SUCCEEDED(hr)) {
      WriteTypeDescription(writer, description);
      client->object = object;
      client->dispatch = dispatch;
      client->description = std::move(description);
      ++m_object_count;
    }
    return Answer{wire::MessageKind::CreateInstanceReply, std::move(writer.bytes())};
  }
  if (frame.kind == wire::MessageKind::Invoke && client->dispatch) {
    std::vector<std::uint8_t> reply = client->replies->TakeSpare();
    if (!ServeInvokeRequest(client->dispatch.get(), client->description, frame.payload, &reply)) {
      Drop(client, "malformed call request");
      return std::nullopt;
    }
    return Answer{wire::MessageKind::InvokeReply, std::move(reply)};
  }
  Drop(client, "unexpected message kind " + std::to_string(static_cast<int>(frame.kind)));
  return std::nullopt;
}

}  // namespace

std::string LocalServerSocketPath(const std::string& run_folder, REFCLSID clsid) {
  return run_folder + "/com-" + FormatGuid(clsid);
}

std::string LocalServerRegistrationLockPath(const std::string& run_folder, REFCLSID clsid) {
  return run_folder + "/com-" + FormatGuid(clsid) + ".lock";
}

HRESULT RegisterLocalServerClass(REFCLSID clsid, IUnknown* class_object, DWORD flags,
                                 DWORD* cookie) {
  if (cookie == nullptr) {
    return E_POINTER;
  }
  HRESULT hr = CoRegisterClassObject(clsid, class_object, CLSCTX_LOCAL_SERVER, flags, cookie);
  if (FAILED(hr)) {
    return hr;
  }
  hr = ExposeLocalServerClass(clsid, *cookie);
  if (FAILED(hr)) {
    static_cast<void>(CoRevokeClassObject(*cookie));
    *cookie = 0;
  }
  return hr;
}

HRESULT RevokeLocalServerClass(DWORD cookie) {
  WithdrawLocalServerClass(cookie);
  return CoRevokeClassObject(cookie);
}

HRESULT ExposeLocalServerClass(REFCLSID clsid, DWORD cookie) {
  return LocalServerHost::Get().Expose(clsid, cookie);
}

void WithdrawLocalServerClass(DWORD cookie) { LocalServerHost::Get().Withdraw(cookie); }

void SetLocalServerApartment(Apartment* apartment) { LocalServerHost::Get().SetApartment(apartment); }

LONG LocalServerObjectCount() { return LocalServerHost::Get().object_count(); }

void SetLocalServerReleaseHook(std::function<void(LONG remaining)> hook) {
  LocalServerHost::Get().SetReleaseHook(std::move(hook));
}

void StopLocalServer() { LocalServerHost::Get().Stop(); }

}  // namespace plat
