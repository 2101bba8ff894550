// The table of ITivAddressNote. Every parameter is an [in,out] VARIANT*, as the control's type
// library declares them, so a page's variable receives the result.
#include "addressbook/second/tiv_address_note_interface.h"

#include "platform/com/interface_table.h"

namespace tivaddress {

using plat::InOut;

// Built once on the first call and reused after that. The DISPIDs are 1, 2, 3 and 6, and each
// parameter name is declared InOut so that scripts can read back the values written to it.
const plat::DispatchTable& TivAddressNoteDispatchTable() {
  static const plat::DispatchTable table = [] {
    // The methods are listed in the interface's vtable order, which matches each DISPID to its
    // slot.
    return plat::InterfaceTable<ITivAddressNote>(IID_ITivAddressNote, "ITivAddressNote")
        .Method<&ITivAddressNote::GetCommUserList>(1, "GetCommUserList", InOut("strServerURL"),
                                                   InOut("strCookie"), InOut("strMaxCount"),
                                                   InOut("strInitalList"), InOut("strOutList"))
        .Method<&ITivAddressNote::GetDeptUserList>(
            2, "GetDeptUserList", InOut("strServerURL"), InOut("strCookie"), InOut("strOrgId"),
            InOut("strDeptName"), InOut("strMaxCount"), InOut("strFilter"),
            InOut("strInitalList"), InOut("strOutList"))
        .Method<&ITivAddressNote::GetDeptList>(
            3, "GetDeptList", InOut("strServerURL"), InOut("strCookie"), InOut("strOrgId"),
            InOut("strDeptName"), InOut("strMaxCount"), InOut("strFilter"),
            InOut("strInitalList"), InOut("strOutList"))
        .Method<&ITivAddressNote::TestAdd>(6, "TestAdd", InOut("a"), InOut("b"), InOut("c"))
        .BuildAndRegister();
  }();
  return table;
}

// Takes the interface description from the dispatch table, so the registered type library and the
// runtime dispatch describe the same methods.
plat::TypeLibraryDescription TivAddressTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_TIVADDRESSLib;
  library.name = "TIVADDRESSLib";
  library.help_string = "TivAddress 1.0 Type Library";
  library.major = 1;
  library.minor = 0;
  library.interfaces.push_back(TivAddressNoteDispatchTable().description);
  return library;
}

}  // namespace tivaddress
