// The client proxy of a local-server object.
#include "platform/com/local/proxy.h"

#include <atomic>
#include <map>
#include <mutex>
#include <new>

#include "platform/com/dispatch_impl.h"
#include "platform/com/local/marshal_call.h"

namespace plat {
namespace {

std::mutex g_factories_mutex;
std::map<GUID, InterfaceProxyFactory>& Factories() {
  // Allocated once and never deleted, so lookups still work during static destruction.
  static auto* factories = new std::map<GUID, InterfaceProxyFactory>();
  return *factories;
}

// Copies the pointer out under the lock, so the factory itself runs without holding it.
InterfaceProxyFactory FindFactory(REFIID iid) {
  std::lock_guard<std::mutex> lock(g_factories_mutex);
  auto it = Factories().find(iid);
  return it == Factories().end() ? nullptr : it->second;
}

// Thread-safe: calls from several threads take turns on the connection.
class LocalProxy final : public IDispatch {
 public:
  // The count starts at 0. CreateLocalProxy takes the first reference.
  LocalProxy(std::unique_ptr<LocalConnection> connection, TypeDescription description,
             Clock& clock, std::int64_t call_timeout_micros)
      : m_connection(std::move(connection)),
        m_description(std::move(description)),
        m_clock(clock),
        m_call_timeout_micros(call_timeout_micros) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    // For the described interface, a registered factory wraps this proxy as its forwarder. Without
    // one, the proxy's own IDispatch serves.
    if (iid == m_description.iid) {
      if (InterfaceProxyFactory factory = FindFactory(iid)) {
        return factory(this, object);
      }
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++m_references; }
  // The destructor is private, so only the last Release deletes the proxy, which destroys
  // m_connection with it.
  ULONG Release() override {
    ULONG count = --m_references;
    if (count == 0) {
      delete this;
    }
    return count;
  }

  HRESULT GetTypeInfoCount(UINT* count) override { return TypeInfoCountByDescription(count); }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
    return TypeInfoByDescription(m_description, index, info);
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* dispids) override {
    return GetIDsOfNamesByDescription(m_description, names, count, dispids);
  }
  // No C++ exception crosses the COM boundary: allocation failure and anything else become
  // HRESULTs.
  HRESULT Invoke(DISPID dispid, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* exception, UINT* argument_error) override {
    try {
      return Call(dispid, flags, params, result, exception, argument_error);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_UNEXPECTED;
    }
  }

 private:
  ~LocalProxy() = default;

  HRESULT Call(DISPID dispid, WORD flags, DISPPARAMS* params, VARIANT* result,
               EXCEPINFO* exception, UINT* argument_error) {
    std::lock_guard<std::mutex> lock(m_mutex);
    // An argument refused while encoding returns here, before the connection is touched, so it
    // never disconnects the proxy.
    HRESULT hr = EncodeInvokeRequest(m_description, dispid, flags, params, &m_request,
                                     argument_error, &m_lent);
    if (FAILED(hr)) {
      return hr;
    }
    // Null once Disconnect or a bad reply has run, so every later call stops here.
    if (!m_connection) {
      return RPC_E_DISCONNECTED;
    }
    // One deadline covers both the send and the receive. A timeout of 0 makes the deadline now,
    // and the call times out.
    std::int64_t deadline = m_clock.MonotonicMicros() + m_call_timeout_micros;
    // Long texts go out from the caller's arguments, which stay as they are during the call.
    Status sent =
        m_connection->Send(wire::MessageKind::Invoke, m_request, m_lent, m_clock, deadline);
    if (!sent.ok()) {
      return Disconnect(sent);
    }
    Result<wire::Frame> reply = m_connection->Receive(m_clock, deadline);
    if (!reply.ok()) {
      return Disconnect(reply.status());
    }
    if (reply->kind != wire::MessageKind::InvokeReply) {
      return Disconnect(Status::Error(kErrorInvalidData, "unexpected reply kind"));
    }
    hr = ApplyInvokeReply(m_description, dispid, flags, params, reply->payload, result, exception,
                          argument_error);
    // ApplyInvokeReply reports a malformed reply as RPC_E_DISCONNECTED, and the stream can't be
    // trusted after one, so it is dropped too. Otherwise the reply's buffer goes back to the
    // connection for reuse.
    if (hr == RPC_E_DISCONNECTED) {
      m_connection.reset();
    } else {
      m_connection->RecyclePayload(std::move(reply->payload));
    }
    if (m_request.capacity() > wire::kMaxRecycledBytes) {
      std::vector<std::uint8_t>().swap(m_request);  // one huge call does not pin its memory
    }
    return hr;
  }

  // Requires: m_mutex held. After a failed exchange the stream is out of step, so the
  // connection is closed (the server then releases the object) and later calls fail at once.
  HRESULT Disconnect(const Status& why) {
    m_connection.reset();
    // A deadline passing gives kRpcCallTimedOut. Every other failure gives RPC_E_DISCONNECTED.
    return why.Is(kWaitTimeout) ? kRpcCallTimedOut : RPC_E_DISCONNECTED;
  }

  std::atomic<ULONG> m_references{0};
  std::mutex m_mutex;  // guards m_connection, m_request, m_lent
  std::unique_ptr<LocalConnection> m_connection;
  std::vector<std::uint8_t> m_request;  // reused from call to call
  std::vector<wire::ExternalRun> m_lent;  // the long texts m_request leaves where they lie
  const TypeDescription m_description;
  Clock& m_clock;
  const std::int64_t m_call_timeout_micros;
};

}  // namespace

HRESULT CreateLocalProxy(std::unique_ptr<LocalConnection> connection, TypeDescription description,
                         Clock& clock, std::int64_t call_timeout_micros, REFIID iid,
                         void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  auto* proxy = new (std::nothrow)
      LocalProxy(std::move(connection), std::move(description), clock, call_timeout_micros);
  if (proxy == nullptr) {
    return E_OUTOFMEMORY;
  }
  // The temporary reference keeps the proxy alive through QueryInterface. If that fails, Release
  // takes the count back to 0 and deletes the proxy, leaving *object null.
  proxy->AddRef();
  HRESULT hr = proxy->QueryInterface(iid, object);
  proxy->Release();
  return hr;
}

void RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory) {
  std::lock_guard<std::mutex> lock(g_factories_mutex);
  // A later registration for the same iid replaces the earlier one.
  Factories()[iid] = factory;
}

}  // namespace plat
