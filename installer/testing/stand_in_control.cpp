// A control library that stands in for a deliverable not built yet, so the installer has a real
// library with the four exports to copy, register and unregister. Built once per stand-in with
// the deliverable's class: STAND_IN_PROGID ("VEXAClient.Chunnel"), STAND_IN_CLSID and
// STAND_IN_LIBID (GUID texts in braces). Its one class answers only IUnknown.
#include <string>

#include "control_module/control_app.h"

#ifndef STAND_IN_PROGID
#error "STAND_IN_PROGID, STAND_IN_CLSID and STAND_IN_LIBID name the class the library stands in for"
#endif

namespace stand_in {
namespace {

using namespace plat;  // NOLINT: the Windows names

constexpr CLSID kClass = GuidLiteral(STAND_IN_CLSID);

class StandInControl : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IUnknown, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
};

HRESULT Create(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  return ComObject<StandInControl>::Create(&control_module::Module().lock(), iid, object);
}

HRESULT UpdateRegistry(BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(103, do_register);
}

// The ProgIDs and the CLSID key of the deliverable, as its own script writes them.
const std::string& Script() {
  static const std::string script = std::string(R"(
HKCR
{
  )") + STAND_IN_PROGID + R"(.1 = s 'Stand-in Class'
  {
    CLSID = s ')" + STAND_IN_CLSID + R"('
  }
  )" + STAND_IN_PROGID + R"( = s 'Stand-in Class'
  {
    CLSID = s ')" + STAND_IN_CLSID + R"('
    CurVer = s ')" + STAND_IN_PROGID + R"(.1'
  }
  NoRemove CLSID
  {
    ForceRemove )" + STAND_IN_CLSID + R"( = s 'Stand-in Class'
    {
      ProgID = s ')" + STAND_IN_PROGID + R"(.1'
      VersionIndependentProgID = s ')" + STAND_IN_PROGID + R"('
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      'TypeLib' = s ')" + STAND_IN_LIBID + R"('
      'Version' = s '1.0'
    }
  }
}
)";
  return script;
}

TypeLibraryDescription StandInTypeLibrary() {
  TypeLibraryDescription library;
  library.libid = GuidLiteral(STAND_IN_LIBID);
  library.name = "StandInLib";
  library.help_string = "Stand-in 1.0 Type Library";
  return library;
}

class CStandInApp : public control_module::ControlApp {
 public:
  CStandInApp()
      : ControlApp({{&kClass, &UpdateRegistry, &Create, nullptr}},
                   reinterpret_cast<const void*>(&UpdateRegistry), {{103, Script().c_str()}},
                   StandInTypeLibrary(), &kClass, "STAND-IN") {}
};

CStandInApp theApp;

}  // namespace
}  // namespace stand_in

VEXA_CONTROL_LIBRARY_EXPORTS(stand_in::theApp)
