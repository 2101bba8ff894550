// The hub's use of the apartment: its class objects exposed to other processes, and the main
// thread's message loop that serves every client call one at a time.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/unknown.h"

namespace kestrin {

// Registers class_object for clsid as a local-server class for multiple use, reachable from
// other processes from now on; *cookie for RevokeServerClass.
plat::HRESULT RegisterServerClass(plat::REFCLSID clsid, plat::IUnknown* class_object,
                                  plat::DWORD* cookie);
void RevokeServerClass(plat::DWORD cookie);
// Serves calls on this thread until QuitMessageLoop.
void RunMessageLoop();
// Makes RunMessageLoop return once the work queued so far has run. Thread-safe.
void QuitMessageLoop();
// Closes every client connection and releases the objects clients still held.
void StopServing();

}  // namespace kestrin
