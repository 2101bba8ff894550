// The server side of local servers: a class object registered for CLSCTX_LOCAL_SERVER is
// exposed on a Unix socket in the machine's run/ folder ("com-{CLSID}"), and a background thread
// accepts clients and reads their frames. Every request runs on the server's apartment (the main
// thread's message loop), one at a time, in the order it arrived. Each connection holds the one
// object it created; when the client goes (EOF, reset, process death) the object is released.
#pragma once

#include <functional>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/local/apartment.h"

namespace plat {

// The socket and registration lock of clsid in run_folder (host paths).
std::string LocalServerSocketPath(const std::string& run_folder, REFCLSID clsid);
std::string LocalServerRegistrationLockPath(const std::string& run_folder, REFCLSID clsid);

// CoRegisterClassObject for CLSCTX_LOCAL_SERVER plus ExposeLocalServerClass: what a local server
// program calls for each class it serves before it runs its message loop.
HRESULT RegisterLocalServerClass(REFCLSID clsid, IUnknown* class_object, DWORD flags,
                                 DWORD* cookie);
// WithdrawLocalServerClass plus CoRevokeClassObject.
HRESULT RevokeLocalServerClass(DWORD cookie);

// Makes the class object registered under cookie (CoRegisterClassObject with
// CLSCTX_LOCAL_SERVER) reachable from other processes of the current machine. Creation requests
// ask GetRegisteredClassObject at the time they arrive. Exposing the same cookie twice does
// nothing. Errors: HRESULT_FROM_WIN32(ERROR_ALREADY_EXISTS) when another process serves clsid,
// other HRESULT_FROM_WIN32 codes for socket failures. Requires: the apartment is the one whose
// loop will run (MainMessageLoop unless SetLocalServerApartment chose another).
HRESULT ExposeLocalServerClass(REFCLSID clsid, DWORD cookie);
// Stops accepting clients for cookie; connected clients keep their objects.
void WithdrawLocalServerClass(DWORD cookie);

// Where requests are served. Default: MainMessageLoop(). Requires: called before the first
// ExposeLocalServerClass; apartment outlives the server.
void SetLocalServerApartment(Apartment* apartment);

// Objects that clients hold now (one per connection that created one). Apartment thread only.
LONG LocalServerObjectCount();
// Called on the apartment thread after a client's object was released (by the client, or because
// it went away), with the count left. The hub's stay-alive policy hangs on it. NULL removes it.
void SetLocalServerReleaseHook(std::function<void(LONG remaining)> hook);

// Closes every listener and connection (releasing the clients' objects through the apartment:
// pump it afterwards) and stops the background thread. A server calls it before it exits; tests
// between cases.
void StopLocalServer();

}  // namespace plat
