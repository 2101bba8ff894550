// The component-categories manager, a class built into the layer as it is built into Windows:
// ICatRegister writes category descriptions to HKCR\Component Categories and the categories a
// class implements to HKCR\CLSID\{clsid}\Implemented Categories.
#pragma once

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/unknown.h"

namespace plat {

inline constexpr CLSID CLSID_StdComponentCategoriesMgr =
    GuidLiteral("{0002E005-0000-0000-C000-000000000046}");
inline constexpr IID IID_ICatRegister = GuidLiteral("{0002E012-0000-0000-C000-000000000046}");

inline constexpr CATID CATID_SafeForScripting =
    GuidLiteral("{7DD95801-9882-11CF-9FA9-00AA006C42C4}");
inline constexpr CATID CATID_SafeForInitializing =
    GuidLiteral("{7DD95802-9882-11CF-9FA9-00AA006C42C4}");

struct CATEGORYINFO {
  CATID catid;
  LCID lcid;
  OLECHAR szDescription[128];
};

class ICatRegister : public IUnknown {
 public:
  // For each entry: HKCR\Component Categories\{catid}, value "<lcid in hex>" (REG_SZ) = the
  // description up to its NUL (at most 127 units).
  virtual HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) = 0;
  // Deletes HKCR\Component Categories\{catid} for each entry (absent: not an error).
  virtual HRESULT UnRegisterCategories(ULONG count, CATID* catids) = 0;
  // Creates HKCR\CLSID\{clsid}\Implemented Categories\{catid} for each category.
  virtual HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  // Deletes those keys, and "Implemented Categories" once it is empty. A key already absent is
  // not an error.
  virtual HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  // The same under "Required Categories".
  virtual HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
  virtual HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) = 0;
};

// A new manager object for iid (IUnknown or ICatRegister). Registry failures of its methods are
// HRESULT_FROM_WIN32 of the Windows code (E_ACCESSDENIED when HKLM may not be written).
HRESULT CreateComponentCategoriesManager(REFIID iid, void** object);

}  // namespace plat
