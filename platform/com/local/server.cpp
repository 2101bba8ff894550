// The connection thread and request handling of a local server. The connection thread owns the
// listening sockets and reads from connections; everything that touches an object runs on the
// apartment, which also writes the replies (a socket may be read and written by two threads).
#include "platform/com/local/server.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/com/local/connection.h"
#include "platform/com/local/marshal_call.h"
#include "platform/com/type_description.h"
#include "platform/fs/file_system.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// How long the apartment waits to hand a reply to a client that does not read; past it the
// client is dropped rather than the whole server stalled.
constexpr std::int64_t kReplyDeadlineMicros = 10 * 1000 * 1000;

// What one client holds. Apartment thread only, apart from the connection's descriptor, which
// the connection thread reads.
struct ClientState {
  std::unique_ptr<LocalConnection> connection;
  ComPtr<IUnknown> object;
  ComPtr<IDispatch> dispatch;
  TypeDescription description;
  bool dropped = false;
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
  void ThreadMain();
  void Serve(const std::shared_ptr<ClientState>& client, wire::Frame frame);
  void Drop(const std::shared_ptr<ClientState>& client, const std::string& why);
  void Release(const std::shared_ptr<ClientState>& client);
  bool Reply(const std::shared_ptr<ClientState>& client, wire::MessageKind kind,
             const std::vector<std::uint8_t>& payload);

  std::mutex m_mutex;  // guards m_exposed, m_clients, m_stopping, m_thread
  std::map<DWORD, Exposed> m_exposed;
  std::vector<std::shared_ptr<ClientState>> m_clients;
  std::thread m_thread;
  bool m_stopping = false;
  int m_wake[2] = {-1, -1};
  Clock* m_clock = nullptr;
  Apartment* m_apartment = nullptr;
  // Apartment thread only.
  LONG m_object_count = 0;
  std::function<void(LONG)> m_release_hook;
};

HRESULT LocalServerHost::Expose(REFCLSID clsid, DWORD cookie) {
  Machine& machine = CurrentMachine();
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_exposed.count(cookie) != 0) {
    return S_OK;
  }
  m_clock = &machine.clock();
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

void LocalServerHost::ThreadMain() {
  for (;;) {
    std::vector<pollfd> fds;
    std::vector<std::shared_ptr<LocalListener>> listeners;
    std::vector<std::shared_ptr<ClientState>> clients;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_stopping) {
        // Clients are dropped through the apartment, which releases their objects in order
        // after the calls already queued.
        for (auto& client : m_clients) {
          shutdown(client->connection->fd(), SHUT_RDWR);
          apartment().Post([this, client] { Release(client); });
        }
        m_clients.clear();
        return;
      }
      fds.push_back(pollfd{m_wake[0], POLLIN, 0});
      for (auto& entry : m_exposed) {
        listeners.push_back(entry.second.listener);
        fds.push_back(pollfd{entry.second.listener->fd(), POLLIN, 0});
      }
      clients = m_clients;
      for (auto& client : clients) {
        fds.push_back(pollfd{client->connection->fd(), POLLIN, 0});
      }
    }
    // The connection thread waits for the next event without a deadline: it is the server's
    // idle state, and Stop() wakes it.
    if (poll(fds.data(), fds.size(), -1) < 0) {
      continue;
    }
    if (fds[0].revents != 0) {
      char buffer[64];
      while (recv(m_wake[0], buffer, sizeof(buffer), MSG_DONTWAIT) > 0) {
      }
      continue;  // the sets may have changed; listeners may be gone
    }
    std::vector<std::shared_ptr<ClientState>> accepted;
    for (std::size_t i = 0; i < listeners.size(); ++i) {
      if (fds[1 + i].revents == 0) {
        continue;
      }
      for (;;) {
        Result<std::unique_ptr<LocalConnection>> connection = listeners[i]->Accept();
        if (!connection.ok()) {
          break;
        }
        auto client = std::make_shared<ClientState>();
        client->connection = std::move(connection.value());
        accepted.push_back(client);
      }
    }
    // Ends of connections are handed to the apartment before the requests read in the same
    // pass: a request sent after its sender saw another client die then finds that client's
    // objects released.
    std::vector<std::shared_ptr<ClientState>> gone;
    std::vector<std::pair<std::shared_ptr<ClientState>, std::vector<wire::Frame>>> arrived;
    for (std::size_t i = 0; i < clients.size(); ++i) {
      const pollfd& entry = fds[1 + listeners.size() + i];
      if (entry.revents == 0) {
        continue;
      }
      const std::shared_ptr<ClientState>& client = clients[i];
      Status read = client->connection->ReadAvailable();
      std::vector<wire::Frame> frames;
      for (;;) {
        Result<wire::Frame> frame = client->connection->NextBufferedFrame();
        if (!frame.ok()) {
          if (!frame.status().Is(kErrorMoreData)) {
            std::fprintf(stderr, "local server: dropping a client: %s\n",
                         frame.status().ToString().c_str());
            read = frame.status();
          }
          break;
        }
        frames.push_back(std::move(frame.value()));
      }
      if (!read.ok()) {
        gone.push_back(client);  // what it sent last has no one left to answer
      } else if (!frames.empty()) {
        arrived.emplace_back(client, std::move(frames));
      }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& client : gone) {
      for (auto it = m_clients.begin(); it != m_clients.end(); ++it) {
        if (*it == client) {
          m_clients.erase(it);
          break;
        }
      }
      apartment().Post([this, client] { Release(client); });
    }
    for (auto& entry : arrived) {
      for (wire::Frame& frame : entry.second) {
        auto shared_frame = std::make_shared<wire::Frame>(std::move(frame));
        std::shared_ptr<ClientState> client = entry.first;
        apartment().Post(
            [this, client, shared_frame] { Serve(client, std::move(*shared_frame)); });
      }
    }
    m_clients.insert(m_clients.end(), accepted.begin(), accepted.end());
  }
}

bool LocalServerHost::Reply(const std::shared_ptr<ClientState>& client, wire::MessageKind kind,
                            const std::vector<std::uint8_t>& payload) {
  Status sent = client->connection->Send(kind, payload, *m_clock,
                                         m_clock->MonotonicMicros() + kReplyDeadlineMicros);
  if (!sent.ok()) {
    Drop(client, sent.ToString());
    return false;
  }
  return true;
}

void LocalServerHost::Drop(const std::shared_ptr<ClientState>& client, const std::string& why) {
  if (!client->dropped) {
    std::fprintf(stderr, "local server: dropping a client: %s\n", why.c_str());
  }
  client->dropped = true;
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

void LocalServerHost::Serve(const std::shared_ptr<ClientState>& client, wire::Frame frame) {
  if (client->dropped) {
    return;
  }
  wire::ByteReader reader(frame.payload);
  if (frame.kind == wire::MessageKind::CreateInstance) {
    CLSID clsid = ReadGuid(reader);
    IID iid = ReadGuid(reader);
    if (!reader.ok() || !reader.at_end() || client->object) {
      Drop(client, "malformed creation request");
      return;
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
    Reply(client, wire::MessageKind::CreateInstanceReply, writer.bytes());
    return;
  }
  if (frame.kind == wire::MessageKind::Invoke && client->dispatch) {
    std::vector<std::uint8_t> reply;
    if (!ServeInvokeRequest(client->dispatch.get(), client->description, frame.payload, &reply)) {
      Drop(client, "malformed call request");
      return;
    }
    Reply(client, wire::MessageKind::InvokeReply, reply);
    return;
  }
  Drop(client, "unexpected message kind " + std::to_string(static_cast<int>(frame.kind)));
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
