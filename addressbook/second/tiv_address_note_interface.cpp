// The table of ITivAddressNote. Every parameter is an [in,out] VARIANT*, as the control's type
// library declares them, so a page's variable receives the result.
#include "addressbook/second/tiv_address_note_interface.h"

namespace tivaddress {

using plat::InOut;
using plat::Invoker;

const plat::DispatchTable& TivAddressNoteDispatchTable() {
  static const plat::DispatchTable table = [] {
    plat::DispatchTable built = plat::BindDispatchTable(
        plat::TypeDescriptionBuilder(IID_ITivAddressNote, "ITivAddressNote")
            .Method(1, "GetCommUserList",
                    {InOut("strServerURL"), InOut("strCookie"), InOut("strMaxCount"),
                     InOut("strInitalList"), InOut("strOutList")})
            .Method(2, "GetDeptUserList",
                    {InOut("strServerURL"), InOut("strCookie"), InOut("strOrgId"),
                     InOut("strDeptName"), InOut("strMaxCount"), InOut("strFilter"),
                     InOut("strInitalList"), InOut("strOutList")})
            .Method(3, "GetDeptList",
                    {InOut("strServerURL"), InOut("strCookie"), InOut("strOrgId"),
                     InOut("strDeptName"), InOut("strMaxCount"), InOut("strFilter"),
                     InOut("strInitalList"), InOut("strOutList")})
            .Method(6, "TestAdd", {InOut("a"), InOut("b"), InOut("c")})
            .Build(),
        {Invoker<&ITivAddressNote::GetCommUserList>(),
         Invoker<&ITivAddressNote::GetDeptUserList>(), Invoker<&ITivAddressNote::GetDeptList>(),
         Invoker<&ITivAddressNote::TestAdd>()});
    plat::RegisterTypeDescription(built.description);
    return built;
  }();
  return table;
}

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
