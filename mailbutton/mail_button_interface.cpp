// The table of IMButton: texts travel as BSTRs, properties share their DISPID between get and
// put.
#include "mailbutton/mail_button_interface.h"

#include "platform/com/interface_table.h"

namespace dorvik {

using plat::In;
using plat::VT_BSTR;

// Built once, on the first call, by the lambda that initialises the function-local static; later
// calls return the same table, so BuildAndRegister runs only once.
const plat::DispatchTable& MButtonDispatchTable() {
  static const plat::DispatchTable table = [] {
    // Each property lists its get and put under one DISPID (3, 6 to 10), so a page's read and its
    // write of serverURL both use 3; DISPID 1 is not used.
    return plat::InterfaceTable<IMButton>(IID_IMButton, "IMButton")
        .Method<&IMButton::Show>(2, "Show")
        .PropertyGet<&IMButton::get_serverURL, VT_BSTR>(3, "serverURL")
        .PropertyPut<&IMButton::put_serverURL, VT_BSTR>(3, "serverURL")
        .Method<&IMButton::Download>(4, "Download")
        .Method<&IMButton::SetDownloadURL>(5, "SetDownloadURL", In<VT_BSTR>("newVal"))
        .PropertyGet<&IMButton::get_AttachFileName, VT_BSTR>(6, "AttachFileName")
        .PropertyPut<&IMButton::put_AttachFileName, VT_BSTR>(6, "AttachFileName")
        .PropertyGet<&IMButton::get_AttachFileAlias, VT_BSTR>(7, "AttachFileAlias")
        .PropertyPut<&IMButton::put_AttachFileAlias, VT_BSTR>(7, "AttachFileAlias")
        .PropertyGet<&IMButton::get_AttachFileSize, VT_BSTR>(8, "AttachFileSize")
        .PropertyPut<&IMButton::put_AttachFileSize, VT_BSTR>(8, "AttachFileSize")
        .PropertyGet<&IMButton::get_AttachFileIndex, VT_BSTR>(9, "AttachFileIndex")
        .PropertyPut<&IMButton::put_AttachFileIndex, VT_BSTR>(9, "AttachFileIndex")
        .PropertyGet<&IMButton::get_Attachments, VT_BSTR>(10, "Attachments")
        .PropertyPut<&IMButton::put_Attachments, VT_BSTR>(10, "Attachments")
        .Method<&IMButton::TryMe>(11, "TryMe")
        .Method<&IMButton::SetDownloadURL2>(12, "SetDownloadURL2", In<VT_BSTR>("newVal"))
        .BuildAndRegister();
  }();
  return table;
}

// Returns a fresh description on each call; its interface entry comes from MButtonDispatchTable,
// which builds and registers the table if no earlier call did.
plat::TypeLibraryDescription DorvikTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_DORVIKLib;
  library.name = "DORVIKLib";
  library.help_string = "Dorvik 1.0 Type Library";
  // major and minor give 1.0, the version the help string names.
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(MButtonDispatchTable().description);
  return library;
}

}  // namespace dorvik
