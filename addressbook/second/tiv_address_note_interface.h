// ITivAddressNote, the dispatch interface pages call the second-generation pickers through, and
// the COM identity of its class TivAddressNote. Every parameter is a VARIANT*; every method
// returns S_OK to a page of an allowed site.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace tivaddress {

inline constexpr plat::CLSID CLSID_TivAddressNote =
    plat::GuidLiteral("{CF34283C-11A5-4174-BE28-FF8CBC7FFE44}");
inline constexpr plat::IID IID_ITivAddressNote =
    plat::GuidLiteral("{2F5B944A-DA72-4ABE-9498-E4972AB57321}");
inline constexpr plat::GUID LIBID_TIVADDRESSLib =
    plat::GuidLiteral("{5FA67189-E37F-4246-AB6A-9DEB2052CB2D}");
inline constexpr char kTivAddressNoteProgId[] = "TivAddress.TivAddressNote.1";
inline constexpr int kTivAddressNoteScriptResource = 103;

// DISPIDs 1, 2, 3 and 6, in vtable order after the seven IDispatch slots.
class ITivAddressNote : public plat::IDispatch {
 public:
  using VARIANT = plat::VARIANT;
  virtual plat::HRESULT GetCommUserList(VARIANT* strServerURL, VARIANT* strCookie,
                                        VARIANT* strMaxCount, VARIANT* strInitalList,
                                        VARIANT* strOutList) = 0;
  virtual plat::HRESULT GetDeptUserList(VARIANT* strServerURL, VARIANT* strCookie,
                                        VARIANT* strOrgId, VARIANT* strDeptName,
                                        VARIANT* strMaxCount, VARIANT* strFilter,
                                        VARIANT* strInitalList, VARIANT* strOutList) = 0;
  virtual plat::HRESULT GetDeptList(VARIANT* strServerURL, VARIANT* strCookie, VARIANT* strOrgId,
                                    VARIANT* strDeptName, VARIANT* strMaxCount,
                                    VARIANT* strFilter, VARIANT* strInitalList,
                                    VARIANT* strOutList) = 0;
  virtual plat::HRESULT TestAdd(VARIANT* a, VARIANT* b, VARIANT* c) = 0;
};

const plat::DispatchTable& TivAddressNoteDispatchTable();
// TIVADDRESSLib 1.0 with ITivAddressNote, for type-library registration.
plat::TypeLibraryDescription TivAddressTypeLibrary();

}  // namespace tivaddress
