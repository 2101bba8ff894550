// COM start-up and activation on the emulated machine: CoInitialize/CoUninitialize, class
// lookup in the registry (HKCR\CLSID, ProgIDs with CurVer), in-process servers loaded from their
// ELF file with dlopen, class objects registered by the running process, and the hook through
// which local servers (other processes) are reached.
//
// As on Windows, a thread activates only after CoInitialize. The layer is one shared library for
// the whole process, so a control library sees the apartment counts of the thread that calls it.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace plat {

using CLSCTX = DWORD;
constexpr CLSCTX CLSCTX_INPROC_SERVER = 0x1;
constexpr CLSCTX CLSCTX_INPROC_HANDLER = 0x2;
constexpr CLSCTX CLSCTX_LOCAL_SERVER = 0x4;
constexpr CLSCTX CLSCTX_REMOTE_SERVER = 0x10;
constexpr CLSCTX CLSCTX_INPROC = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER;
constexpr CLSCTX CLSCTX_SERVER = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr CLSCTX CLSCTX_ALL = CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                              CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr DWORD REGCLS_MULTI_SEPARATE = 2;
constexpr DWORD REGCLS_SUSPENDED = 4;

constexpr DWORD COINIT_APARTMENTTHREADED = 0x2;
constexpr DWORD COINIT_MULTITHREADED = 0x0;

// Counts per thread: the first call gives S_OK, each further one S_FALSE. Only apartment
// threading is modelled; the other model is accepted as the same.
HRESULT CoInitialize(void* reserved);
HRESULT CoInitializeEx(void* reserved, DWORD model);
// Undoes one CoInitialize of this thread; more calls than CoInitialize are ignored, as callers
// of the suite make them unbalanced.
void CoUninitialize();
// This thread's count of CoInitialize calls not yet undone (for tests and diagnostics).
int CoInitializeCount();

// The class object of clsid for iid. In order: a class object this process registered with
// CoRegisterClassObject for a context in context; the built-in classes of the layer (the
// component-categories manager); InprocServer32 when context has CLSCTX_INPROC_SERVER. Local
// servers are reached by CoCreateInstance only. Errors: CO_E_NOTINITIALIZED (this thread has
// no CoInitialize in force), REGDB_E_CLASSNOTREG (no usable registration), CO_E_DLLNOTFOUND
// (the file is missing or not loadable), CO_E_ERRORINDLL (no DllGetClassObject), what
// DllGetClassObject answers, CO_E_SERVER_EXEC_FAILURE from the hook, E_POINTER. *object is NULL
// on failure.
HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void* server_info, REFIID iid,
                         void** object);
// A new object of clsid through its class object's CreateInstance, with the same errors;
// E_NOINTERFACE when the object does not answer iid. When no class object is found in-process
// and context has CLSCTX_LOCAL_SERVER and the class has LocalServer32, the installed
// LocalServerActivator makes the object (CO_E_SERVER_EXEC_FAILURE when none is installed).
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                         void** object);

// A ProgID ("VEXA.CertAdmin.1"; a version-independent one without a CLSID key is followed
// through its CurVer) to its CLSID, from HKCR\<ProgID>\CLSID. Errors: CO_E_CLASSSTRING for an
// unknown ProgID or a malformed CLSID value; E_INVALIDARG for NULL.
HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid);
// "{...}" (a CLSID in registry form) to the CLSID; any other text is taken as a ProgID, as
// Windows does. Errors as CLSIDFromProgID.
HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid);
// The ProgID of clsid (HKCR\CLSID\{clsid}\ProgID) as a new BSTR-compatible string the caller
// frees with SysFreeString. REGDB_E_CLASSNOTREG when absent.
HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id);
// Writes "{...}" and its NUL into buffer (39 units); returns the units written, 0 when size is
// too small.
int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size);

// Makes class_object available to this process's activation for context (and, through the
// local-server side, to other processes) until revoked. *cookie identifies the registration.
HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* class_object, CLSCTX context,
                              DWORD flags, DWORD* cookie);
// CO_E_OBJNOTREG for an unknown cookie.
HRESULT CoRevokeClassObject(DWORD cookie);
// The registered class object of clsid for a context in context (referenced, for iid), or
// CO_E_OBJNOTREG / REGDB_E_CLASSNOTREG when none. For the local-server side that answers other
// processes' activation requests.
HRESULT GetRegisteredClassObject(REFCLSID clsid, CLSCTX context, REFIID iid, void** object);

// Asks every loaded in-process library's DllCanUnloadNow and releases those answering S_OK
// (a released library stays mapped, see inproc_server.cpp; the next activation reuses it).
// Needs no CoInitialize.
void CoFreeUnusedLibraries();
// How many in-process libraries are loaded (for tests).
int LoadedLibraryCount();

// How activation reaches local servers. The cross-process part of the layer installs one at
// start-up; without it, a class with only LocalServer32 gives CO_E_SERVER_EXEC_FAILURE.
class LocalServerActivator {
 public:
  LocalServerActivator() = default;
  LocalServerActivator(const LocalServerActivator&) = delete;
  LocalServerActivator& operator=(const LocalServerActivator&) = delete;
  virtual ~LocalServerActivator() = default;

  // A new object of clsid in its local server, whose command line is the LocalServer32 default
  // value as registered (GBK, "%MODULE%" already expanded by the registrar), started with
  // " -Embedding" when not running; *object a referenced proxy for iid. Errors:
  // CO_E_SERVER_EXEC_FAILURE (it could not be started or did not register clsid in time),
  // E_NOINTERFACE, RPC errors. Called from any thread that activates.
  virtual HRESULT CreateInstance(REFCLSID clsid, const std::string& local_server_command_line,
                                 REFIID iid, void** object) = 0;
};

// Installs activator (NULL: none) for this process and returns the previous one. Requires: the
// activator outlives its installation; changed only while no other thread activates.
LocalServerActivator* SetLocalServerActivator(LocalServerActivator* activator);

// The four exports of an in-process server library, as the loader looks them up.
using DllGetClassObjectFunction = HRESULT (*)(REFCLSID clsid, REFIID iid, void** object);
using DllCanUnloadNowFunction = HRESULT (*)();
using DllRegisterServerFunction = HRESULT (*)();
using DllUnregisterServerFunction = HRESULT (*)();

}  // namespace plat
