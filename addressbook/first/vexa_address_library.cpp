// VEXAAddress.dll: the VEXAAddressNote control over the control-library module. Each method
// checks the page's site, builds the call's own connection from the cookie argument, reads its
// other arguments from converted copies, runs its picker and, on OK only, replaces the lists.
#include <cstdlib>
#include <memory>
#include <string>

#include "addressbook/first/dept_addr_dialog.h"
#include "addressbook/first/group_addr_dialog.h"
#include "addressbook/first/mail_addr_dialog.h"
#include "addressbook/first/service_settings.h"
#include "addressbook/first/user_addr_dialog.h"
#include "addressbook/first/vexa_address_note.h"
#include "control_module/control_app.h"
#include "control_module/site_lock.h"
#include "platform/com/interface_table.h"
#include "platform/com/site.h"
#include "platform/com/variant.h"

namespace addressbook {
namespace {

using namespace plat;  // NOLINT: the Windows names

// Built once, on first use, by the static local's initializer. The same table backs every object's
// IDispatch and, through its description, the type library, so the dispatch ids 1 to 5 and the
// parameter names a page sees come only from here.
const DispatchTable& AddressNoteTable() {
  static const DispatchTable table = [] {
    // Every input is declared as a VARIANT by reference, the form in which a script caller's
    // arguments arrive.
    constexpr VARTYPE kReference = VT_VARIANT | VT_BYREF;
    return InterfaceTable<IVEXAAddressNote>(IID_IVEXAAddressNote, "IVEXAAddressNote")
        .Method<&IVEXAAddressNote::GetAddrNoteUserList>(
            1, "GetAddrNoteUserList", In<kReference>("strCookie"), Out("strRecverList"),
            Out("strCopyerList"), Out("strSecreterList"))
        .Method<&IVEXAAddressNote::GetCommUserList>(
            2, "GetCommUserList", In<kReference>("strCookie"), Out("strRecverList"))
        .Method<&IVEXAAddressNote::GetDeptUserList>(
            3, "GetDeptUserList", In<kReference>("strCookie"), In<kReference>("strDeptRelation"),
            In<kReference>("strDeptId"), In<kReference>("strDeptName"),
            In<kReference>("strMaxCount"), Out("strRecverList"))
        .Method<&IVEXAAddressNote::GetDeptList>(
            4, "GetDeptList", In<kReference>("strCookie"), In<kReference>("strSearchType"),
            In<kReference>("strDeptRelation"), In<kReference>("strDeptId"),
            In<kReference>("strDeptName"), In<kReference>("strMaxCount"),
            In<kReference>("strPoint"), Out("strRecverList"))
        .Method<&IVEXAAddressNote::GetGroupList>(
            5, "GetGroupList", In<kReference>("strCookie"), In<kReference>("strGroupId"),
            In<kReference>("strGroupName"), In<kReference>("strMaxCount"), Out("strRecverList"))
        .Build();
  }();
  return table;
}

// A null argument reads as the empty string, so a page may leave out any text argument; any other
// value is converted from GBK by ReadGbk.
std::string Text(const VARIANT* value) { return value == nullptr ? "" : ReadGbk(*value); }

// atoi's reading; 0 or less is no limit, and a huge number is no smaller a limit than INT_MAX.
int Limit(const VARIANT* value) {
  // Going through long long stops values beyond int from wrapping before the clamp: "12" gives 12,
  // "abc" and "-5" give 0, and "5000000000" gives 0x7FFFFFFF.
  const long long n = std::atoll(Text(value).c_str());
  return n <= 0 ? 0 : n > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(n);
}

// Writes a result back into the caller's VARIANT. A null list is skipped, so a call that lacks
// that argument still succeeds.
void StoreList(VARIANT* list, const std::string& text) {
  if (list == nullptr) {
    return;
  }
  // Frees whatever the VARIANT held before, such as the preset list's BSTR, so nothing is leaked
  // when it is overwritten.
  VariantClear(list);
  list->vt = VT_BSTR;
  list->bstrVal = BstrFromGbk(text);
}

// One object per page instance. m_site holds the page's URL, and every interface method asks it
// first, so a page of a site that is not allowed gets no dialog and makes no directory request.
class VEXAAddressNote : public DispatchImpl<IVEXAAddressNote>, public IObjectWithSiteUrl {
 public:
  VEXAAddressNote() : DispatchImpl<IVEXAAddressNote>(AddressNoteTable()) {}

  // IDispatch is answered with the IVEXAAddressNote pointer, since that interface derives from
  // IDispatch. The count 3 passed below must match the number of entries.
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {
        {&IID_IVEXAAddressNote, static_cast<IVEXAAddressNote*>(this)},
        {&IID_IDispatch, static_cast<IVEXAAddressNote*>(this)},
        {&IID_IObjectWithSiteUrl, static_cast<IObjectWithSiteUrl*>(this)}};
    return QueryInterfaceFromTable(entries, 3, iid, object);
  }
  HRESULT SetSiteUrl(LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(BSTR* url) override { return m_site.GetSiteUrl(url); }

  HRESULT GetAddrNoteUserList(VARIANT* strCookie, VARIANT* strRecverList,
                              VARIANT* strCopyerList, VARIANT* strSecreterList) override {
    // The access check comes before the cookie is read, so a refused page gets E_ACCESSDENIED and
    // its arguments are left untouched.
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    // Settings are built on each call from that call's cookie; nothing of an earlier call's
    // connection is kept.
    const ConnectionSettings settings = InitServiceSettings(Text(strCookie));
    CMailAddrDlg dialog(settings, nullptr);
    dialog.m_strTo = Text(strRecverList);
    dialog.m_strCc = Text(strCopyerList);
    dialog.m_strBcc = Text(strSecreterList);
    // Only OK writes back; on cancel the three lists stay as the page passed them. The method
    // returns S_OK either way, so the result does not tell cancel from OK.
    if (dialog.DoModal() == IDOK) {
      StoreList(strRecverList, dialog.m_strToResult);
      StoreList(strCopyerList, dialog.m_strCcResult);
      StoreList(strSecreterList, dialog.m_strBccResult);
    }
    return S_OK;
  }

  // Picks users into one list, starting from the page's list as the preset selection.
  HRESULT GetCommUserList(VARIANT* strCookie, VARIANT* strRecverList) override {
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    const ConnectionSettings settings = InitServiceSettings(Text(strCookie));
    CUserAddrDlg dialog(settings, nullptr);
    dialog.m_strList = Text(strRecverList);
    if (dialog.DoModal() == IDOK) {
      StoreList(strRecverList, dialog.m_strResult);
    }
    return S_OK;
  }

  // Uses the same user picker as GetCommUserList, given a root unit, a relation and a count limit
  // from Limit, where 0 means no limit.
  HRESULT GetDeptUserList(VARIANT* strCookie, VARIANT* strDeptRelation, VARIANT* strDeptId,
                          VARIANT* strDeptName, VARIANT* strMaxCount,
                          VARIANT* strRecverList) override {
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    const ConnectionSettings settings = InitServiceSettings(Text(strCookie));
    CUserAddrDlg dialog(settings, nullptr);
    dialog.m_strRelation = Text(strDeptRelation);
    dialog.m_strRootId = Text(strDeptId);
    dialog.m_strRootName = Text(strDeptName);
    dialog.m_nMaxCount = Limit(strMaxCount);
    dialog.m_strList = Text(strRecverList);
    if (dialog.DoModal() == IDOK) {
      StoreList(strRecverList, dialog.m_strResult);
    }
    return S_OK;
  }

  HRESULT GetDeptList(VARIANT* strCookie, VARIANT* strSearchType, VARIANT* strDeptRelation,
                      VARIANT* strDeptId, VARIANT* strDeptName, VARIANT* strMaxCount,
                      VARIANT* strPoint, VARIANT* strRecverList) override {
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    const ConnectionSettings settings = InitServiceSettings(Text(strCookie));
    CDeptAddrDlg dialog(settings, nullptr);
    const std::string type = Text(strSearchType);
    // The comparison is exact and case-sensitive: "D" and "D2" choose their modes, and anything
    // else, including an empty argument, "d2" or "D2 ", falls to kDeptSearchOther.
    dialog.m_nSearchType = type == "D"    ? kDeptSearchPlain
                           : type == "D2" ? kDeptSearchBranches
                                          : kDeptSearchOther;
    dialog.m_strRelation = Text(strDeptRelation);
    dialog.m_strRootId = Text(strDeptId);
    dialog.m_strRootName = Text(strDeptName);
    dialog.m_nMaxCount = Limit(strMaxCount);
    dialog.m_strPoint = Text(strPoint);
    dialog.m_strList = Text(strRecverList);
    if (dialog.DoModal() == IDOK) {
      StoreList(strRecverList, dialog.m_strResult);
    }
    return S_OK;
  }

  // A group picker rooted at the given group, with the same preset, limit and OK-only write-back
  // as the other methods.
  HRESULT GetGroupList(VARIANT* strCookie, VARIANT* strGroupId, VARIANT* strGroupName,
                       VARIANT* strMaxCount, VARIANT* strRecverList) override {
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    const ConnectionSettings settings = InitServiceSettings(Text(strCookie));
    CGroupAddrDlg dialog(settings, nullptr);
    dialog.m_strRootId = Text(strGroupId);
    dialog.m_strRootName = Text(strGroupName);
    dialog.m_nMaxCount = Limit(strMaxCount);
    dialog.m_strList = Text(strRecverList);
    if (dialog.DoModal() == IDOK) {
      StoreList(strRecverList, dialog.m_strResult);
    }
    return S_OK;
  }

 private:
  control_module::SiteLock m_site;
};

// Aggregation is refused. Otherwise the object is created with the module's lock, and the
// QueryInterface above answers iid.
HRESULT Create(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  return ComObject<VEXAAddressNote>::Create(&control_module::Module().lock(), iid, object);
}

// Resource 103 is the registry script that the app constructor pairs with kScript below;
// do_register chooses between registering and unregistering.
HRESULT UpdateRegistry(BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(103, do_register);
}

// Registrar script. Its CLSID and TypeLib values must match CLSID_VEXAAddressNote and
// LIBID_VEXAADDRESSLib in vexa_address_note.h, and %MODULE% stands for the library's path.
// NoRemove keeps the shared CLSID key on unregister, while ForceRemove deletes this class's own
// key.
const char kScript[] = R"(
HKCR
{
  VEXAAddress.VEXAAddressNote.1 = s 'VEXAAddressNote Class'
  {
    CLSID = s '{A72141BF-7FC4-46CB-BAD8-EDED6CD29A91}'
  }
  VEXAAddress.VEXAAddressNote = s 'VEXAAddressNote Class'
  {
    CLSID = s '{A72141BF-7FC4-46CB-BAD8-EDED6CD29A91}'
    CurVer = s 'VEXAAddress.VEXAAddressNote.1'
  }
  NoRemove CLSID
  {
    ForceRemove {A72141BF-7FC4-46CB-BAD8-EDED6CD29A91} = s 'VEXAAddressNote Class'
    {
      ProgID = s 'VEXAAddress.VEXAAddressNote.1'
      VersionIndependentProgID = s 'VEXAAddress.VEXAAddressNote'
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
      'TypeLib' = s '{5A2CE0C3-CD23-4110-A726-18F14036B1CF}'
      'Version' = s '1.0'
    }
  }
}
)";

// The type library lists the single interface described by the same table the objects dispatch
// through, so the two cannot disagree.
TypeLibraryDescription AddressTypeLibrary() {
  TypeLibraryDescription library;
  library.libid = LIBID_VEXAADDRESSLib;
  library.name = "VEXAADDRESSLib";
  library.help_string = "VEXAAddress 1.0 Type Library";
  library.interfaces.push_back(AddressNoteTable().description);
  return library;
}

class CVEXAAddressApp : public control_module::ControlApp {
 public:
  // One class entry ties CLSID_VEXAAddressNote to its registry update and creation functions;
  // resource 103 is tied to the script.
  CVEXAAddressApp()
      : ControlApp({{&CLSID_VEXAAddressNote, &UpdateRegistry, &Create, nullptr}},
                   reinterpret_cast<const void*>(&UpdateRegistry), {{103, kScript}},
                   AddressTypeLibrary(), &CLSID_VEXAAddressNote, "ATL 3.0 : VEXAAddressNote") {}
};

// The module's single app object, handed to the export macro below.
CVEXAAddressApp theApp;

}  // namespace
}  // namespace addressbook

VEXA_CONTROL_LIBRARY_EXPORTS(addressbook::theApp)
