/*
 * Thin wrappers over the platform's local-server class registration and the main thread's message
 * loop.
 */
#include "hub/server_loop.h"

#include "platform/com/activation.h"
#include "platform/com/local/apartment.h"
#include "platform/com/local/server.h"

namespace kestrin {

plat::HRESULT RegisterServerClass(plat::REFCLSID clsid, plat::IUnknown* class_object,
                                  plat::DWORD* cookie) {
  return plat::RegisterLocalServerClass(clsid, class_object, plat::REGCLS_MULTIPLEUSE, cookie);
}

void RevokeServerClass(plat::DWORD cookie) { (void)plat::RevokeLocalServerClass(cookie); }

void RunMessageLoop() { plat::MainMessageLoop().Run(); }

void QuitMessageLoop() { plat::MainMessageLoop().Quit(); }

void StopServing() {
  plat::StopLocalServer();
  // By the time StopServing runs, RunMessageLoop has already returned, so this pump is what runs
  // the work the stop queued.
  plat::MainMessageLoop().PumpUntilIdle();
}

}  // namespace kestrin
