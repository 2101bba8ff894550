// TivAddress.dll: the application object of the second-generation address-book library, its
// object map (TivAddressNote from script 103), the TIVADDRESSLib type library and the four
// exports. TivAddressNote is registered as safe for scripting and initialising.
#include "addressbook/second/tiv_address_note.h"
#include "addressbook/second/tiv_address_note_interface.h"
#include "control_module/control_app.h"

namespace tivaddress {
namespace {

// Called by the object map to write or remove the keys of script 103 for TivAddressNote, depending
// on do_register.
plat::HRESULT UpdateTivAddressNoteRegistry(plat::BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(kTivAddressNoteScriptResource,
                                                             do_register);
}

// A registrar script: the ProgID keys point at the class id, the CLSID key names its in-process
// server as the module's own path, and the ForceRemove keys are removed together with their
// subkeys on unregistration, while the shared CLSID key itself is marked NoRemove.
const char kTivAddressNoteScript[] = R"(
HKCR
{
  TivAddress.TivAddressNote.1 = s 'TivAddressNote Class'
  {
    CLSID = s '{CF34283C-11A5-4174-BE28-FF8CBC7FFE44}'
  }
  TivAddress.TivAddressNote = s 'TivAddressNote Class'
  {
    CLSID = s '{CF34283C-11A5-4174-BE28-FF8CBC7FFE44}'
    CurVer = s 'TivAddress.TivAddressNote.1'
  }
  NoRemove CLSID
  {
    ForceRemove {CF34283C-11A5-4174-BE28-FF8CBC7FFE44} = s 'TivAddressNote Class'
    {
      ProgID = s 'TivAddress.TivAddressNote.1'
      VersionIndependentProgID = s 'TivAddress.TivAddressNote'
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
      'TypeLib' = s '{5FA67189-E37F-4246-AB6A-9DEB2052CB2D}'
      'Version' = s '1.0'
    }
  }
}
)";

class CTivAddressApp : public control_module::ControlApp {
 public:
  // One object-map entry, giving the class id, the registry updater and the creator, plus the
  // module's script resource, the type library built from the dispatch table, and the default
  // class.
  CTivAddressApp()
      : ControlApp({{&CLSID_TivAddressNote, &UpdateTivAddressNoteRegistry,
                     &CreateTivAddressNote, nullptr}},
                   reinterpret_cast<const void*>(&UpdateTivAddressNoteRegistry),
                   {{kTivAddressNoteScriptResource, kTivAddressNoteScript}},
                   TivAddressTypeLibrary(), &CLSID_TivAddressNote, "ATL 3.0 : TivAddressNote") {}
};

// A global, so that it is constructed when the library loads, before any of the exports can be
// called.
CTivAddressApp theApp;

}  // namespace
}  // namespace tivaddress

// Binds the library's four exports to theApp.
VEXA_CONTROL_LIBRARY_EXPORTS(tivaddress::theApp)
