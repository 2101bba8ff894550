// VEXAClient.dll: the channel library's application object, its object map (Chunnel from
// script 103), the VEXACLIENTLib type library and the four exports. Chunnel is the class
// registered as safe for scripting and initialising. The library keeps one ChannelState for the
// browser process it is loaded into and lets the hub go when it is unloaded.
#include "channel/control/channel_state.h"
#include "channel/control/chunnel.h"
#include "channel/control/chunnel_interface.h"
#include "control_module/control_app.h"

namespace vexaclient {
namespace {

ChannelState g_state;

plat::HRESULT UpdateChunnelRegistry(plat::BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(kChunnelScriptResource, do_register);
}

plat::HRESULT CreateLibraryChunnel(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  return CreateChunnel(g_state, &control_module::Module().lock(), outer, iid, object);
}

void ChunnelClassMain(bool starting) {
  if (!starting) {
    g_state.hub.ReleaseVexa();
    g_state.hub.ReleaseJabber();
  }
}

// The control: ProgIDs, the class as an apartment-threaded in-process control with its toolbox
// bitmap (resource 102) and the usual control status bits, and its type library.
const char kChunnelScript[] = R"(
HKCR
{
  VEXAClient.Chunnel.1 = s 'Chunnel Class'
  {
    CLSID = s '{B433E821-A29D-4FEB-A575-CB44A80E6653}'
  }
  VEXAClient.Chunnel = s 'Chunnel Class'
  {
    CLSID = s '{B433E821-A29D-4FEB-A575-CB44A80E6653}'
    CurVer = s 'VEXAClient.Chunnel.1'
  }
  NoRemove CLSID
  {
    ForceRemove {B433E821-A29D-4FEB-A575-CB44A80E6653} = s 'Chunnel Class'
    {
      ProgID = s 'VEXAClient.Chunnel.1'
      VersionIndependentProgID = s 'VEXAClient.Chunnel'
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
      'TypeLib' = s '{FEEB88BE-F820-4A06-9C5E-83A79764762D}'
      'Version' = s '1.0'
    }
  }
}
)";

class CVEXAClientApp : public control_module::ControlApp {
 public:
  CVEXAClientApp()
      : ControlApp({{&CLSID_Chunnel, &UpdateChunnelRegistry, &CreateLibraryChunnel,
                     &ChunnelClassMain}},
                   reinterpret_cast<const void*>(&UpdateChunnelRegistry),
                   {{kChunnelScriptResource, kChunnelScript}}, ChunnelTypeLibrary(),
                   &CLSID_Chunnel, "ATL 3.0 : Chunnel") {}
};

CVEXAClientApp theApp;

}  // namespace
}  // namespace vexaclient

VEXA_CONTROL_LIBRARY_EXPORTS(vexaclient::theApp)
