// IMButton, the dual interface pages call on the mail button, and the COM identity of its class
// MButton. DISPIDs 2 to 12 (there is no 1); every member returns S_OK, except that a page from a
// site that is not allowed gets E_ACCESSDENIED.
#pragma once

#include "platform/com/dispatch_impl.h"
#include "platform/com/guid.h"
#include "platform/com/type_library.h"

namespace dorvik {

inline constexpr plat::CLSID CLSID_MButton =
    plat::GuidLiteral("{14AD1821-6989-4CF8-9EBA-86F74A459C46}");
inline constexpr plat::IID IID_IMButton =
    plat::GuidLiteral("{96141A2A-B6DC-4C44-813A-52940A9A1C77}");
inline constexpr plat::GUID LIBID_DORVIKLib =
    plat::GuidLiteral("{B90366FD-0C12-4D20-87C6-1A086DD6B09E}");
inline constexpr int kMButtonScriptResource = 103;

// In vtable order after the seven IDispatch slots.
class IMButton : public plat::IDispatch {
 public:
  using BSTR = plat::BSTR;
  virtual plat::HRESULT Show() = 0;
  virtual plat::HRESULT get_serverURL(BSTR* pVal) = 0;
  virtual plat::HRESULT put_serverURL(BSTR newVal) = 0;
  virtual plat::HRESULT Download() = 0;
  virtual plat::HRESULT SetDownloadURL(BSTR newVal) = 0;
  virtual plat::HRESULT get_AttachFileName(BSTR* pVal) = 0;
  virtual plat::HRESULT put_AttachFileName(BSTR newVal) = 0;
  virtual plat::HRESULT get_AttachFileAlias(BSTR* pVal) = 0;
  virtual plat::HRESULT put_AttachFileAlias(BSTR newVal) = 0;
  virtual plat::HRESULT get_AttachFileSize(BSTR* pVal) = 0;
  virtual plat::HRESULT put_AttachFileSize(BSTR newVal) = 0;
  virtual plat::HRESULT get_AttachFileIndex(BSTR* pVal) = 0;
  virtual plat::HRESULT put_AttachFileIndex(BSTR newVal) = 0;
  virtual plat::HRESULT get_Attachments(BSTR* pVal) = 0;
  virtual plat::HRESULT put_Attachments(BSTR newVal) = 0;
  virtual plat::HRESULT TryMe() = 0;
  virtual plat::HRESULT SetDownloadURL2(BSTR newVal) = 0;
};

// The description with the invokers of IMButton's members, for DispatchImpl<IMButton>.
const plat::DispatchTable& MButtonDispatchTable();
// DORVIKLib 1.0 with IMButton, for type-library registration.
plat::TypeLibraryDescription DorvikTypeLibrary();

}  // namespace dorvik
