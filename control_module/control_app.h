// The application object of a control library and the four library exports over it. Each
// library defines one ControlApp subclass instance with its object map, scripts, type library,
// control class and caption, then writes VEXA_CONTROL_LIBRARY_EXPORTS(its_app) once, after the
// instance, in the same file: the instance's InitInstance runs when the library is loaded and
// its ExitInstance when it is unloaded.
#pragma once

#include <vector>

#include "control_module/com_module.h"

namespace control_module {

class ControlApp {
 public:
  ControlApp(const ControlApp&) = delete;
  ControlApp& operator=(const ControlApp&) = delete;
  virtual ~ControlApp() = default;

  // Initialises the COM module with the object map, the library's instance and its type
  // library; then the framework's own initialisation (nothing more on this platform).
  virtual bool InitInstance();
  // Terminates the COM module; then the framework's own exit.
  virtual int ExitInstance();

  // The class registered in the safety categories.
  const CLSID& control_class() const { return *m_control_class; }
  const char* caption() const { return m_caption; }

  // The exports' work. No exception leaves them.
  HRESULT CanUnloadNow();
  HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);
  // Classes and type library, then each safety category and the control class in it, stopping
  // at the first failure (nothing already written is rolled back).
  HRESULT RegisterServer();
  // The control class out of both categories, then classes and type library; the first failure
  // is returned.
  HRESULT UnregisterServer();

 protected:
  // instance: any address inside the library (a function of it). Requires: every argument
  // outlives the object.
  ControlApp(std::vector<ObjectMapEntry> object_map, const void* instance,
             std::vector<ScriptResource> scripts, plat::TypeLibraryDescription type_library,
             const CLSID* control_class, const char* caption);

 private:
  std::vector<ObjectMapEntry> m_object_map;
  const void* m_instance;
  std::vector<ScriptResource> m_scripts;
  plat::TypeLibraryDescription m_type_library;
  const CLSID* m_control_class;
  const char* m_caption;
};

// Runs app.InitInstance() at construction and app.ExitInstance() at destruction.
class AppLifetime {
 public:
  explicit AppLifetime(ControlApp& app);
  ~AppLifetime();
  AppLifetime(const AppLifetime&) = delete;
  AppLifetime& operator=(const AppLifetime&) = delete;

 private:
  ControlApp& m_app;
};

}  // namespace control_module

#define VEXA_CONTROL_EXPORT extern "C" __attribute__((visibility("default")))

// Defines the library's four exports over app (a ControlApp object defined above in the file).
#define VEXA_CONTROL_LIBRARY_EXPORTS(app)                                                    \
  static ::control_module::AppLifetime g_control_app_lifetime(app);                         \
  VEXA_CONTROL_EXPORT ::plat::HRESULT DllCanUnloadNow() { return (app).CanUnloadNow(); }    \
  VEXA_CONTROL_EXPORT ::plat::HRESULT DllGetClassObject(::plat::REFCLSID clsid,             \
                                                        ::plat::REFIID iid, void** object) { \
    return (app).GetClassObject(clsid, iid, object);                                        \
  }                                                                                         \
  VEXA_CONTROL_EXPORT ::plat::HRESULT DllRegisterServer() { return (app).RegisterServer(); } \
  VEXA_CONTROL_EXPORT ::plat::HRESULT DllUnregisterServer() { return (app).UnregisterServer(); }
