// Activation: apartment counts, the process's registered class objects, class lookup in HKCR
// and the order in which class objects are looked for.
#include "platform/com/activation.h"

#include <mutex>
#include <vector>

#include "platform/com/bstr.h"
#include "platform/com/class_factory.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/component_categories.h"
#include "platform/com/inproc_server.h"
#include "platform/com/local/activation.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

// Each thread has its own count, starting at 0, so one thread's CoInitialize or CoUninitialize
// calls never change what another thread sees.
thread_local int t_initialize_count = 0;

// One CoRegisterClassObject registration, kept until CoRevokeClassObject removes it by cookie.
struct RegisteredClass {
  DWORD cookie;
  CLSID clsid;
  CLSCTX context;
  ComPtr<IUnknown> class_object;
};

// Registrations in the order they were made; the same clsid may be registered more than once, and
// lookups take the first entry whose context overlaps. Cookies start at 1 and grow by one for each
// registration.
struct ClassTable {
  std::mutex mutex;
  DWORD next_cookie = 1;
  std::vector<RegisteredClass> classes;
};

ClassTable& Classes() {
  static ClassTable* table = new ClassTable;  // never destroyed: revocations may run at exit
  return *table;
}

// Guards only the g_activator pointer. It is held just long enough to read or swap the pointer,
// never while an activator runs, so an activator may itself activate classes without deadlocking.
std::mutex g_activator_mutex;
LocalServerActivator* g_activator = nullptr;

// The HKCR-relative key of a class, for example "CLSID\{0F1E2D3C-...}", under which
// InprocServer32, LocalServer32 and ProgID are read.
std::string ClassKey(REFCLSID clsid) { return "CLSID\\" + FormatGuid(clsid); }

// Object creator for the built-in component-categories manager's class factory; it refuses an
// outer object, as that class cannot be aggregated.
HRESULT CreateCategoriesManager(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  return CreateComponentCategoriesManager(iid, object);
}

// Steps of CoGetClassObject short of local servers.
HRESULT InProcessClassObject(REFCLSID clsid, CLSCTX context, REFIID iid, void** object) {
  // Process registrations are tried before anything in HKCR. Any answer other than CO_E_OBJNOTREG
  // is final, including E_NOINTERFACE from a matched class object, so a registered class never
  // falls through to the registry.
  HRESULT hr = GetRegisteredClassObject(clsid, context, iid, object);
  if (hr != CO_E_OBJNOTREG) {
    return hr;
  }
  if ((context & CLSCTX_INPROC_SERVER) != 0 && clsid == CLSID_StdComponentCategoriesMgr) {
    return CreateClassFactory(&CreateCategoriesManager, nullptr, iid, object);
  }
  std::string library;
  // An empty InprocServer32 default value counts as no registration.
  if ((context & CLSCTX_INPROC_SERVER) != 0 &&
      detail::ReadRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + "\\InprocServer32", "",
                                 &library) &&
      !library.empty()) {
    return GetInprocClassObject(library, clsid, iid, object);
  }
  // Also reached when context lacks CLSCTX_INPROC_SERVER, whatever HKCR holds.
  return REGDB_E_CLASSNOTREG;
}

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// Both arguments are ignored; only the first call on a thread gives S_OK, and every later one
// gives S_FALSE until the count returns to 0.
HRESULT CoInitializeEx(void*, DWORD) { return ++t_initialize_count == 1 ? S_OK : S_FALSE; }

// The guard keeps the count at 0 or above, so surplus calls do nothing and the next CoInitialize
// still gives S_OK.
void CoUninitialize() {
  if (t_initialize_count > 0) {
    --t_initialize_count;
  }
}

int CoInitializeCount() { return t_initialize_count; }

HRESULT CoGetClassObject(REFCLSID clsid, CLSCTX context, void*, REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  // server_info is unused, and the local-server step is never tried here.
  return InProcessClassObject(clsid, context, iid, object);
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, CLSCTX context, REFIID iid,
                         void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  ComPtr<IClassFactory> factory;
  // Any in-process failure, not only "not found", goes on to the LocalServer32 check. When that
  // check does not apply, the in-process error is what the caller gets (246).
  HRESULT hr = InProcessClassObject(clsid, context, IID_IClassFactory, factory.ReceiveVoid());
  if (SUCCEEDED(hr)) {
    // Errors from CreateInstance, such as CLASS_E_NOAGGREGATION or E_NOINTERFACE, are returned as
    // they are, with no local-server attempt.
    return factory->CreateInstance(outer, iid, object);
  }
  std::string command_line;
  if ((context & CLSCTX_LOCAL_SERVER) != 0 &&
      detail::ReadRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + "\\LocalServer32", "",
                                 &command_line) &&
      !command_line.empty()) {
    LocalServerActivator* activator = nullptr;
    {
      std::lock_guard<std::mutex> lock(g_activator_mutex);
      activator = g_activator;
    }
    if (activator == nullptr) {
      // No activator chosen: the layer's own launcher starts the server program.
      InstallLocalServerActivation();
      // The pointer is read again under the lock because the install may or may not have set an
      // activator.
      std::lock_guard<std::mutex> lock(g_activator_mutex);
      activator = g_activator;
    }
    if (activator == nullptr) {
      return CO_E_SERVER_EXEC_FAILURE;
    }
    return activator->CreateInstance(clsid, command_line, iid, object);
  }
  return hr;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* clsid) {
  if (text == nullptr || clsid == nullptr) {
    return E_INVALIDARG;
  }
  // The view ends at the first NUL unit.
  std::u16string_view units(text);
  // Empty text and text without a leading brace are both treated as a ProgID; an empty one then
  // fails there with CO_E_CLASSSTRING.
  if (units.empty() || units.front() != u'{') {
    return CLSIDFromProgID(text, clsid);
  }
  std::string ascii;
  for (char16_t unit : units) {
    if (unit > 0x7F) {
      return CO_E_CLASSSTRING;
    }
    ascii.push_back(static_cast<char>(unit));
  }
  // 38 is 36 GUID characters plus the two braces. Any other length is refused before ParseGuid, so
  // "{...}" missing its closing brace (37 units) gives CO_E_CLASSSTRING.
  std::optional<GUID> guid = ascii.size() == 38 ? ParseGuid(ascii) : std::nullopt;
  if (!guid) {
    return CO_E_CLASSSTRING;
  }
  *clsid = *guid;
  return S_OK;
}

HRESULT CLSIDFromProgID(LPCOLESTR prog_id, CLSID* clsid) {
  if (prog_id == nullptr || clsid == nullptr) {
    return E_INVALIDARG;
  }
  // The units may not come from SysAllocString, so their length is taken up to the NUL.
  std::string name = Bstr(std::u16string_view(prog_id)).ToGbk();
  // A version-independent ProgID names its current version in CurVer; a few hops at most.
  for (int hop = 0; hop < 4 && !name.empty(); ++hop) {
    // A backslash would make the name a path into another key; for example, "CLSID\x" would read
    // HKCR\CLSID\x\CLSID. GbkFind is used because a GBK trail byte can equal the backslash byte.
    if (GbkFind(name, '\\') != std::string::npos) {
      return CO_E_CLASSSTRING;
    }
    std::string text;
    // At each hop a CLSID key wins over CurVer. For example, "Sample.Thing" has no CLSID key, its
    // CurVer gives "Sample.Thing.1", and the second hop finds the CLSID. At most four names are
    // tried, so a CurVer cycle ends.
    if (detail::ReadRegistryString(HKEY_CLASSES_ROOT, name + "\\CLSID", "", &text)) {
      std::optional<GUID> guid = ParseGuid(text);
      if (!guid) {
        return CO_E_CLASSSTRING;
      }
      *clsid = *guid;
      return S_OK;
    }
    std::string current;
    if (!detail::ReadRegistryString(HKEY_CLASSES_ROOT, name + "\\CurVer", "", &current)) {
      break;
    }
    name = current;
  }
  // Also reached after four hops, or when a CurVer value is empty.
  return CO_E_CLASSSTRING;
}

HRESULT ProgIDFromCLSID(REFCLSID clsid, LPOLESTR* prog_id) {
  if (prog_id == nullptr) {
    return E_INVALIDARG;
  }
  *prog_id = nullptr;
  std::string text;
  if (!detail::ReadRegistryString(HKEY_CLASSES_ROOT, ClassKey(clsid) + "\\ProgID", "", &text)) {
    return REGDB_E_CLASSNOTREG;
  }
  *prog_id = BstrFromGbk(text);
  // A null string from BstrFromGbk is reported as E_OUTOFMEMORY.
  return *prog_id == nullptr ? E_OUTOFMEMORY : S_OK;
}

int StringFromGUID2(REFGUID guid, LPOLESTR buffer, int size) {
  std::string text = FormatGuid(guid);
  // The registry form is 38 characters, so size must be at least 39. On a 0 return the buffer is
  // left untouched.
  if (buffer == nullptr || size < static_cast<int>(text.size()) + 1) {
    return 0;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Each ASCII character is widened to one UTF-16 unit.
    buffer[i] = static_cast<OLECHAR>(text[i]);
  }
  buffer[text.size()] = 0;
  return static_cast<int>(text.size()) + 1;
}

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* class_object, CLSCTX context, DWORD,
                              DWORD* cookie) {
  if (class_object == nullptr || cookie == nullptr) {
    return E_INVALIDARG;
  }
  ClassTable& table = Classes();
  std::lock_guard<std::mutex> lock(table.mutex);
  *cookie = table.next_cookie++;
  table.classes.push_back(RegisteredClass{*cookie, clsid, context, ComPtr<IUnknown>(class_object)});
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  ComPtr<IUnknown> released;  // released after the lock is let go: Release may re-enter
  ClassTable& table = Classes();
  {
    std::lock_guard<std::mutex> lock(table.mutex);
    for (auto it = table.classes.begin(); it != table.classes.end(); ++it) {
      if (it->cookie == cookie) {
        // The reference is moved out before erase, so the final Release happens when `released`
        // goes out of scope at return, after the lock_guard has unlocked.
        released = std::move(it->class_object);
        table.classes.erase(it);
        return S_OK;
      }
    }
  }
  return CO_E_OBJNOTREG;
}

HRESULT GetRegisteredClassObject(REFCLSID clsid, CLSCTX context, REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  ComPtr<IUnknown> class_object;
  {
    ClassTable& table = Classes();
    std::lock_guard<std::mutex> lock(table.mutex);
    for (const RegisteredClass& entry : table.classes) {
      // A match needs the same clsid and at least one shared context bit. For example, an entry
      // registered for CLSCTX_LOCAL_SERVER answers a CLSCTX_ALL or CLSCTX_LOCAL_SERVER request
      // in-process, but not a CLSCTX_INPROC_SERVER one.
      if (entry.clsid == clsid && (entry.context & context) != 0) {
        // The copy holds the object after the lock is let go, so QueryInterface runs unlocked and
        // a concurrent revoke cannot take the object away mid-call.
        class_object = entry.class_object;
        break;
      }
    }
  }
  if (!class_object) {
    return CO_E_OBJNOTREG;
  }
  return class_object->QueryInterface(iid, object);
}

LocalServerActivator* SetLocalServerActivator(LocalServerActivator* activator) {
  std::lock_guard<std::mutex> lock(g_activator_mutex);
  LocalServerActivator* previous = g_activator;
  g_activator = activator;
  return previous;
}

}  // namespace plat
