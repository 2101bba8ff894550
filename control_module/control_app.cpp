// The control library's application object and export bodies.
#include "control_module/control_app.h"

#include <exception>
#include <new>

#include "control_module/component_category.h"

namespace control_module {

using namespace plat;  // NOLINT: the Windows names

namespace {

// The exports' boundary: no exception reaches the loader's caller.
template <typename Body>
HRESULT Guarded(Body body) {
  // std::bad_alloc becomes E_OUTOFMEMORY and any other exception becomes E_UNEXPECTED. The export
  // therefore always returns an HRESULT instead of unwinding into its caller.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

}  // namespace

ControlApp::ControlApp(std::vector<ObjectMapEntry> object_map, const void* instance,
                       std::vector<ScriptResource> scripts, TypeLibraryDescription type_library,
                       const CLSID* control_class, const char* caption)
    : m_object_map(std::move(object_map)), m_instance(instance), m_scripts(std::move(scripts)),
      m_type_library(std::move(type_library)), m_control_class(control_class),
      m_caption(caption) {}

bool ControlApp::InitInstance() {
  // The module keeps pointers to these members, so they must stay in place for as long as the
  // module is initialised. Term in ExitInstance drops those pointers.
  Module().Init(&m_object_map, m_instance, &m_scripts, &m_type_library);
  return true;
}

int ControlApp::ExitInstance() {
  Module().Term();
  return 0;
}

// Returns S_FALSE while any object or LockServer lock is still counted in the module's lock.
HRESULT ControlApp::CanUnloadNow() {
  // The framework's own unload check has no objects of its own to wait for on this platform.
  return Module().LockCount() == 0 ? S_OK : S_FALSE;
}

HRESULT ControlApp::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
  return Guarded([&] { return Module().GetClassObject(clsid, iid, object); });
}

HRESULT ControlApp::RegisterServer() {
  return Guarded([&] {
    // The module's classes and type library must register before any category work starts. Each
    // category is then created before the control class is marked in it.
    HRESULT hr = Module().RegisterServer(true);
    if (FAILED(hr)) {
      return hr;
    }
    hr = CreateComponentCategory(CATID_SafeForInitializing, kSafeForInitializingDescription);
    if (FAILED(hr)) {
      return hr;
    }
    hr = RegisterCLSIDInCategory(*m_control_class, CATID_SafeForInitializing);
    if (FAILED(hr)) {
      return hr;
    }
    hr = CreateComponentCategory(CATID_SafeForScripting, kSafeForScriptingDescription);
    if (FAILED(hr)) {
      return hr;
    }
    hr = RegisterCLSIDInCategory(*m_control_class, CATID_SafeForScripting);
    // Any success code from the final call, S_FALSE included, is reported as S_OK.
    return FAILED(hr) ? hr : S_OK;
  });
}

HRESULT ControlApp::UnregisterServer() {
  return Guarded([&] {
    // Unregistration runs in the reverse order of registration: first the control class's two
    // category marks, then the module's classes and type library. The categories themselves stay
    // registered.
    HRESULT hr = UnRegisterCLSIDInCategory(*m_control_class, CATID_SafeForInitializing);
    if (FAILED(hr)) {
      return hr;
    }
    hr = UnRegisterCLSIDInCategory(*m_control_class, CATID_SafeForScripting);
    if (FAILED(hr)) {
      return hr;
    }
    hr = Module().UnregisterServer(true);
    return FAILED(hr) ? hr : S_OK;
  });
}

// The static object made by the export macro is constructed when the library loads, which runs
// InitInstance then. Its return value is ignored.
AppLifetime::AppLifetime(ControlApp& app) : m_app(app) { m_app.InitInstance(); }

AppLifetime::~AppLifetime() { m_app.ExitInstance(); }

}  // namespace control_module
