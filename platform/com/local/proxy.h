// The client's stand-in for an object in a local server: an IDispatch whose calls are marshalled
// from the interface's type description, sent over the object's own connection and answered
// synchronously. Releasing the last reference closes the connection, which releases the object
// in the server.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/com/local/connection.h"
#include "platform/com/type_description.h"
#include "platform/com/unknown.h"

namespace plat {

// Makes a proxy over connection (on which the server created the object described by
// description) and returns its interface iid in *object: IUnknown, IDispatch, or
// description.iid. For description.iid the pointer is the proxy's IDispatch unless an
// interface proxy is registered for it (below). Every call waits at most call_timeout_micros
// on clock; a call past it fails with kRpcCallTimedOut and the connection is closed.
// A server that has gone makes every call fail with RPC_E_DISCONNECTED.
HRESULT CreateLocalProxy(std::unique_ptr<LocalConnection> connection, TypeDescription description,
                         Clock& clock, std::int64_t call_timeout_micros, REFIID iid,
                         void** object);

// A caller that uses a dual interface through its C++ vtable needs an object with that vtable.
// A factory wraps the proxy's IDispatch (forwarder) in such an object, whose methods call
// forwarder->Invoke with their DISPIDs, and returns it referenced for iid in *object.
using InterfaceProxyFactory = HRESULT (*)(IDispatch* forwarder, void** object);
// Registers factory for iid in this process (replacing an earlier one). Thread-safe.
void RegisterInterfaceProxy(REFIID iid, InterfaceProxyFactory factory);

}  // namespace plat
