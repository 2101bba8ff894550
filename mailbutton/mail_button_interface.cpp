// The table of IMButton: texts travel as BSTRs, properties share their DISPID between get and
// put.
#include "mailbutton/mail_button_interface.h"

namespace dorvik {

using plat::In;
using plat::Invoker;
using plat::VT_BSTR;

const plat::DispatchTable& MButtonDispatchTable() {
  static const plat::DispatchTable table = [] {
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_IMButton, "IMButton")
            .Method(2, "Show")
            .PropertyGet(3, "serverURL", VT_BSTR)
            .PropertyPut(3, "serverURL", VT_BSTR)
            .Method(4, "Download")
            .Method(5, "SetDownloadURL", {In("newVal", VT_BSTR)})
            .PropertyGet(6, "AttachFileName", VT_BSTR)
            .PropertyPut(6, "AttachFileName", VT_BSTR)
            .PropertyGet(7, "AttachFileAlias", VT_BSTR)
            .PropertyPut(7, "AttachFileAlias", VT_BSTR)
            .PropertyGet(8, "AttachFileSize", VT_BSTR)
            .PropertyPut(8, "AttachFileSize", VT_BSTR)
            .PropertyGet(9, "AttachFileIndex", VT_BSTR)
            .PropertyPut(9, "AttachFileIndex", VT_BSTR)
            .PropertyGet(10, "Attachments", VT_BSTR)
            .PropertyPut(10, "Attachments", VT_BSTR)
            .Method(11, "TryMe")
            .Method(12, "SetDownloadURL2", {In("newVal", VT_BSTR)})
            .Build(),
        {Invoker<&IMButton::Show>(), Invoker<&IMButton::get_serverURL>(),
         Invoker<&IMButton::put_serverURL>(), Invoker<&IMButton::Download>(),
         Invoker<&IMButton::SetDownloadURL>(), Invoker<&IMButton::get_AttachFileName>(),
         Invoker<&IMButton::put_AttachFileName>(), Invoker<&IMButton::get_AttachFileAlias>(),
         Invoker<&IMButton::put_AttachFileAlias>(), Invoker<&IMButton::get_AttachFileSize>(),
         Invoker<&IMButton::put_AttachFileSize>(), Invoker<&IMButton::get_AttachFileIndex>(),
         Invoker<&IMButton::put_AttachFileIndex>(), Invoker<&IMButton::get_Attachments>(),
         Invoker<&IMButton::put_Attachments>(), Invoker<&IMButton::TryMe>(),
         Invoker<&IMButton::SetDownloadURL2>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

plat::TypeLibraryDescription DorvikTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_DORVIKLib;
  library.name = "DORVIKLib";
  library.help_string = "Dorvik 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(MButtonDispatchTable().description);
  return library;
}

}  // namespace dorvik
