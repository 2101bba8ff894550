// VEXA.dll: the identity library's application object, its object map (CertAdmin from script
// 103, VEXAServer from script 104), the VEXALib type library and the four exports. CertAdmin is
// the class registered as safe for scripting and initialising; VEXAServer is left out of both
// categories, so no page host creates it.
#include "identity/control/cert_admin.h"
#include "identity/control/vexa_server.h"
#include "identity/control/vexa_server_interface.h"
#include "interfaces/cert_admin_interface.h"
#include "control_module/control_app.h"

namespace vexa {
namespace {

plat::HRESULT UpdateCertAdminRegistry(plat::BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(kCertAdminScriptResource,
                                                             do_register);
}
plat::HRESULT UpdateVexaServerRegistry(plat::BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(kVexaServerScriptResource,
                                                             do_register);
}

// The control: ProgIDs, the class as an apartment-threaded in-process control with its toolbox
// bitmap (resource 102) and the usual control status bits, and its type library.
const char kCertAdminScript[] = R"(
HKCR
{
  VEXA.CertAdmin.1 = s 'CertAdmin Class'
  {
    CLSID = s '{A1B311EC-0F6B-48EC-816D-105088A17D9B}'
  }
  VEXA.CertAdmin = s 'CertAdmin Class'
  {
    CLSID = s '{A1B311EC-0F6B-48EC-816D-105088A17D9B}'
    CurVer = s 'VEXA.CertAdmin.1'
  }
  NoRemove CLSID
  {
    ForceRemove {A1B311EC-0F6B-48EC-816D-105088A17D9B} = s 'CertAdmin Class'
    {
      ProgID = s 'VEXA.CertAdmin.1'
      VersionIndependentProgID = s 'VEXA.CertAdmin'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 102'
      'MiscStatus' = s '0'
      {
        '1' = s '131473'
      }
      'TypeLib' = s '{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}'
      'Version' = s '1.0'
    }
  }
}
)";

// The automation object: ProgIDs and an apartment-threaded in-process class; not a control.
const char kVexaServerScript[] = R"(
HKCR
{
  VEXA.VEXAServer.1 = s 'VEXAServer Class'
  {
    CLSID = s '{FCAA0013-6DC2-4A0F-843B-D895616EA90B}'
  }
  VEXA.VEXAServer = s 'VEXAServer Class'
  {
    CLSID = s '{FCAA0013-6DC2-4A0F-843B-D895616EA90B}'
    CurVer = s 'VEXA.VEXAServer.1'
  }
  NoRemove CLSID
  {
    ForceRemove {FCAA0013-6DC2-4A0F-843B-D895616EA90B} = s 'VEXAServer Class'
    {
      ProgID = s 'VEXA.VEXAServer.1'
      VersionIndependentProgID = s 'VEXA.VEXAServer'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'TypeLib' = s '{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}'
    }
  }
}
)";

class CVEXAApp : public control_module::ControlApp {
 public:
  CVEXAApp()
      : ControlApp({{&CLSID_CertAdmin, &UpdateCertAdminRegistry, &CreateCertAdmin, nullptr},
                    {&CLSID_VEXAServer, &UpdateVexaServerRegistry, &CreateVexaServer, nullptr}},
                   reinterpret_cast<const void*>(&UpdateCertAdminRegistry),
                   {{kCertAdminScriptResource, kCertAdminScript},
                    {kVexaServerScriptResource, kVexaServerScript}},
                   VexaLibraryWithServer(), &CLSID_CertAdmin, "VEXA") {}
};

CVEXAApp theApp;

}  // namespace
}  // namespace vexa

VEXA_CONTROL_LIBRARY_EXPORTS(vexa::theApp)
