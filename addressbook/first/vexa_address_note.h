// IVEXAAddressNote, the page-facing interface of VEXAAddress.dll, and its identifiers.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"

namespace addressbook {

inline constexpr plat::CLSID CLSID_VEXAAddressNote =
    plat::GuidLiteral("{A72141BF-7FC4-46CB-BAD8-EDED6CD29A91}");
inline constexpr plat::IID IID_IVEXAAddressNote =
    plat::GuidLiteral("{1B2EDB0C-A05D-4692-AE58-CE8AC382F2AD}");
inline constexpr plat::GUID LIBID_VEXAADDRESSLib =
    plat::GuidLiteral("{5A2CE0C3-CD23-4110-A726-18F14036B1CF}");

// Every parameter is a VARIANT holding text; the lists are read as the preset selection and
// replaced on OK. Every method answers S_OK, or E_ACCESSDENIED to a page of a site not allowed.
class IVEXAAddressNote : public plat::IDispatch {
 public:
  virtual plat::HRESULT GetAddrNoteUserList(plat::VARIANT* strCookie, plat::VARIANT* strRecverList,
                                            plat::VARIANT* strCopyerList,
                                            plat::VARIANT* strSecreterList) = 0;
  virtual plat::HRESULT GetCommUserList(plat::VARIANT* strCookie,
                                        plat::VARIANT* strRecverList) = 0;
  virtual plat::HRESULT GetDeptUserList(plat::VARIANT* strCookie, plat::VARIANT* strDeptRelation,
                                        plat::VARIANT* strDeptId, plat::VARIANT* strDeptName,
                                        plat::VARIANT* strMaxCount,
                                        plat::VARIANT* strRecverList) = 0;
  virtual plat::HRESULT GetDeptList(plat::VARIANT* strCookie, plat::VARIANT* strSearchType,
                                    plat::VARIANT* strDeptRelation, plat::VARIANT* strDeptId,
                                    plat::VARIANT* strDeptName, plat::VARIANT* strMaxCount,
                                    plat::VARIANT* strPoint, plat::VARIANT* strRecverList) = 0;
  virtual plat::HRESULT GetGroupList(plat::VARIANT* strCookie, plat::VARIANT* strGroupId,
                                     plat::VARIANT* strGroupName, plat::VARIANT* strMaxCount,
                                     plat::VARIANT* strRecverList) = 0;
};

}  // namespace addressbook
