// Starting local servers and creating objects in them for CoCreateInstance.
#include "platform/com/local/activation.h"

#include <cctype>
#include <cstdio>
#include <memory>

#include "platform/com/local/connection.h"
#include "platform/com/local/launch.h"
#include "platform/com/local/proxy.h"
#include "platform/com/local/server.h"
#include "platform/com/local/marshal_call.h"
#include "platform/fs/file_system.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

constexpr int kDefaultStartTimeoutMs = 30000;
constexpr int kDefaultCallTimeoutMs = 3600000;
// How often a starting client looks again for the lock or the server's socket.
constexpr std::int64_t kRetryMicros = 10 * 1000;
constexpr int kCreateAttempts = 3;

// Connects to the class's socket; RPC_S_SERVER_UNAVAILABLE when nobody serves it.
Result<std::unique_ptr<LocalConnection>> ConnectToClass(Machine& machine, REFCLSID clsid) {
  return LocalConnection::Connect(LocalServerSocketPath(machine.RunFolder(), clsid));
}

Result<std::unique_ptr<FileLock>> TakeStartLock(Machine& machine, const std::string& path,
                                                std::int64_t deadline) {
  for (;;) {
    Result<std::unique_ptr<FileLock>> lock = machine.fs().Lock(path, LockWait::NoWait);
    if (lock.ok() || !lock.status().Is(kErrorSharingViolation)) {
      return lock;
    }
    if (machine.clock().MonotonicMicros() >= deadline) {
      return Status::Error(kWaitTimeout, "start lock " + path + ": deadline passed");
    }
    machine.clock().SleepUntil(machine.clock().MonotonicMicros() + kRetryMicros);
  }
}

// Starts the server (under the start lock) unless another client did so meanwhile, and waits
// until it accepts connections for clsid.
Result<std::unique_ptr<LocalConnection>> StartAndConnect(Machine& machine, REFCLSID clsid,
                                                         const std::string& command_line,
                                                         std::int64_t deadline) {
  Result<LocalServerCommand> command = ParseLocalServerCommand(command_line, machine);
  if (!command.ok()) {
    return command.status();
  }
  Result<std::unique_ptr<FileLock>> lock = TakeStartLock(
      machine, LocalServerStartLockPath(machine.RunFolder(), command->host_program), deadline);
  if (!lock.ok()) {
    return lock.status();
  }
  // The client that held the lock before us may have started the server already.
  Result<std::unique_ptr<LocalConnection>> connection = ConnectToClass(machine, clsid);
  if (connection.ok() || !connection.status().Is(kRpcServerUnavailable)) {
    return connection;
  }
  Result<pid_t> pid = StartLocalServerProcess(command.value(), machine.root());
  if (!pid.ok()) {
    return pid.status();
  }
  for (;;) {
    connection = ConnectToClass(machine, clsid);
    if (connection.ok() || !connection.status().Is(kRpcServerUnavailable)) {
      ReapLocalServerLater(pid.value());
      return connection;
    }
    if (LocalServerExited(pid.value())) {
      return Status::Error(kRpcServerUnavailable,
                           command->host_program + " ended before it registered the class");
    }
    if (machine.clock().MonotonicMicros() >= deadline) {
      ReapLocalServerLater(pid.value());
      return Status::Error(kWaitTimeout,
                           command->host_program + " did not register the class in time");
    }
    machine.clock().SleepUntil(machine.clock().MonotonicMicros() + kRetryMicros);
  }
}

// Asks the server for a new object; its description on success. RPC_E_DISCONNECTED when the
// connection broke or the answer was malformed.
HRESULT RequestObject(LocalConnection& connection, Clock& clock, std::int64_t deadline,
                      REFCLSID clsid, REFIID iid, TypeDescription* description) {
  wire::ByteWriter request;
  WriteGuid(request, clsid);
  WriteGuid(request, iid);
  Status sent = connection.Send(wire::MessageKind::CreateInstance, request.bytes(), clock,
                                deadline);
  if (!sent.ok()) {
    return sent.Is(kWaitTimeout) ? kRpcCallTimedOut : RPC_E_DISCONNECTED;
  }
  Result<wire::Frame> reply = connection.Receive(clock, deadline);
  if (!reply.ok()) {
    return reply.status().Is(kWaitTimeout) ? kRpcCallTimedOut : RPC_E_DISCONNECTED;
  }
  if (reply->kind != wire::MessageKind::CreateInstanceReply) {
    return RPC_E_DISCONNECTED;
  }
  wire::ByteReader reader(reply->payload);
  HRESULT hr = static_cast<HRESULT>(reader.U32());
  if (!reader.ok()) {
    return RPC_E_DISCONNECTED;
  }
  if (FAILED(hr)) {
    return hr;
  }
  if (!ReadTypeDescription(reader, description) || !reader.at_end()) {
    return RPC_E_DISCONNECTED;
  }
  return hr;
}

}  // namespace

std::string LocalServerStartLockPath(const std::string& run_folder,
                                     const std::string& program_host_path) {
  // FNV-1a of the path without regard to case: the name stays short and fixed in length
  // whatever the program's path, and two spellings of one program share the lock.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char c : program_host_path) {
    hash ^= static_cast<unsigned char>(std::tolower(c));
    hash *= 0x100000001b3ull;
  }
  char name[40];
  std::snprintf(name, sizeof(name), "/com-start-%016llx.lock",
                static_cast<unsigned long long>(hash));
  return run_folder + name;
}

HRESULT LocalServerLauncher::CreateInstance(REFCLSID clsid,
                                            const std::string& local_server_command_line,
                                            REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  Machine& machine = CurrentMachine();
  Clock& clock = machine.clock();
  std::int64_t start_timeout_micros =
      static_cast<std::int64_t>(
          machine.settings().GetInt("com", "ServerStartTimeoutMs", kDefaultStartTimeoutMs)) *
      1000;
  std::int64_t call_timeout_micros =
      static_cast<std::int64_t>(
          machine.settings().GetInt("com", "CallTimeoutMs", kDefaultCallTimeoutMs)) *
      1000;
  std::int64_t deadline = clock.MonotonicMicros() + start_timeout_micros;

  // A server that is ending may still accept a connection and then drop it; the next attempt
  // finds its socket dead and starts a new one.
  HRESULT hr = S_OK;
  for (int attempt = 0; attempt < kCreateAttempts; ++attempt) {
    TypeDescription description;
    Result<std::unique_ptr<LocalConnection>> connection = ConnectToClass(machine, clsid);
    if (!connection.ok() && connection.status().Is(kRpcServerUnavailable)) {
      connection = StartAndConnect(machine, clsid, local_server_command_line, deadline);
    }
    if (!connection.ok()) {
      std::fprintf(stderr, "local server activation %s: %s\n", FormatGuid(clsid).c_str(),
                   connection.status().ToString().c_str());
      return CO_E_SERVER_EXEC_FAILURE;
    }
    hr = RequestObject(*connection.value(), clock, deadline, clsid, iid, &description);
    if (SUCCEEDED(hr)) {
      return CreateLocalProxy(std::move(connection.value()), std::move(description), clock,
                              call_timeout_micros, iid, object);
    }
    if (hr != RPC_E_DISCONNECTED) {
      return hr;
    }
  }
  return hr;
}

void InstallLocalServerActivation() {
  static LocalServerLauncher* launcher = [] {
    auto* created = new LocalServerLauncher();
    SetLocalServerActivator(created);
    return created;
  }();
  static_cast<void>(launcher);
}

}  // namespace plat
