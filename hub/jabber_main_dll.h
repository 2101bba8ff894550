// CJabberMainDll: the hub's messaging class. Its objects hold nothing: they pass the page's
// login parameters, log-out, exit and send-message requests to the one engine host of the
// process, and ExitKestrin also asks the server to end.
#pragma once

#include "hub/engine_host.h"
#include "hub/exe_module.h"
#include "platform/com/unknown.h"

namespace kestrin {

// A new CJabberMainDll counted in module's lock for as long as it lives. CLASS_E_NOAGGREGATION
// for an outer object: the class is served only to other processes, which cannot aggregate it.
plat::HRESULT CreateJabberMainDll(CExeModule& module, EngineHost& engine, plat::IUnknown* outer,
                                  plat::REFIID iid, void** object);

}  // namespace kestrin
