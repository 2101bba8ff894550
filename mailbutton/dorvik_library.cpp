// Dorvik.dll: the MButton control, its registry script (103), the DORVIKLib type library and
// the four exports. MButton is registered as safe for scripting and initialising and serves
// only pages of the allowed portal sites; every member checks that first.
#include <string>

#include "control_module/control_app.h"
#include "control_module/site_lock.h"
#include "mailbutton/mail_button.h"
#include "mailbutton/mail_button_interface.h"
#include "platform/com/bstr.h"
#include "platform/com/site.h"

namespace dorvik {
namespace {

using plat::BSTR;
using plat::HRESULT;

// Wraps a MailButton for the page. The site URL arrives through IObjectWithSiteUrl and is kept in
// the SiteLock. Every action and property call goes through Guarded, so the lock's check comes
// before any button state is read or changed.
class MButton : public plat::DispatchImpl<IMButton>, public plat::IObjectWithSiteUrl {
 public:
  MButton() : plat::DispatchImpl<IMButton>(MButtonDispatchTable()) {}

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    // The count passed to QueryInterfaceFromTable below must stay equal to this table's three
    // entries.
    plat::InterfaceEntry entries[] = {
        {&IID_IMButton, static_cast<IMButton*>(this)},
        {&plat::IID_IDispatch, static_cast<IMButton*>(this)},
        {&plat::IID_IObjectWithSiteUrl, static_cast<plat::IObjectWithSiteUrl*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }
  // The site accessors are not guarded, so the host can set the URL that every later check depends
  // on.
  HRESULT SetSiteUrl(plat::LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(BSTR* url) override { return m_site.GetSiteUrl(url); }

  HRESULT Show() override {
    return Guarded([&] { m_button.Show(); });
  }
  HRESULT Download() override {
    return Guarded([&] { m_button.Download(); });
  }
  HRESULT TryMe() override {
    // TryMe does no work but still returns the site check's result, so a page can probe whether it
    // is allowed.
    return Guarded([] {});
  }
  HRESULT SetDownloadURL(BSTR newVal) override {
    // Each call appends one URL converted to GBK, so calling it twice queues two downloads.
    return Guarded([&] { m_button.m_downloadUrls.push_back(plat::GbkFromBstr(newVal)); });
  }
  HRESULT SetDownloadURL2(BSTR newVal) override {
    return Guarded([&] { m_button.m_downloadUrls2.push_back(plat::GbkFromBstr(newVal)); });
  }
  HRESULT get_serverURL(BSTR* pVal) override { return Get(pVal, m_button.m_serverURL); }
  HRESULT put_serverURL(BSTR newVal) override { return Put(newVal, m_button.m_serverURL); }
  HRESULT get_AttachFileName(BSTR* pVal) override { return Get(pVal, m_button.m_attachFileName); }
  HRESULT put_AttachFileName(BSTR newVal) override {
    return Put(newVal, m_button.m_attachFileName);
  }
  HRESULT get_AttachFileAlias(BSTR* pVal) override {
    return Get(pVal, m_button.m_attachFileAlias);
  }
  HRESULT put_AttachFileAlias(BSTR newVal) override {
    return Put(newVal, m_button.m_attachFileAlias);
  }
  HRESULT get_AttachFileSize(BSTR* pVal) override { return Get(pVal, m_button.m_attachFileSize); }
  HRESULT put_AttachFileSize(BSTR newVal) override {
    return Put(newVal, m_button.m_attachFileSize);
  }
  HRESULT get_AttachFileIndex(BSTR* pVal) override {
    return Get(pVal, m_button.m_attachFileIndex);
  }
  HRESULT put_AttachFileIndex(BSTR newVal) override {
    return Put(newVal, m_button.m_attachFileIndex);
  }
  HRESULT get_Attachments(BSTR* pVal) override { return Get(pVal, m_button.m_attachments); }
  HRESULT put_Attachments(BSTR newVal) override { return Put(newVal, m_button.m_attachments); }

 private:
  template <typename Work>
  HRESULT Guarded(Work work) {
    // A refused site returns the lock's failure code (E_ACCESSDENIED in the tests) before work
    // runs.
    HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    // No failure of the control's work reaches the page as an error: the page reads the
    // outcome back from the properties.
    try {
      work();
    } catch (...) {
    }
    return plat::S_OK;
  }
  HRESULT Get(BSTR* out, const std::string& text) {
    // A null out pointer is rejected before the site check, so E_POINTER wins even for a refused
    // page.
    if (out == nullptr) {
      return plat::E_POINTER;
    }
    *out = nullptr;
    // *out was cleared first, so a refused site or a thrown conversion leaves the caller holding
    // null rather than garbage.
    return Guarded([&] { *out = plat::BstrFromGbk(text); });
  }
  HRESULT Put(BSTR in, std::string& text) {
    // A null BSTR stores the empty text, as the library test checks.
    return Guarded([&] { text = plat::GbkFromBstr(in); });
  }

  control_module::SiteLock m_site;
  MailButton m_button;
};

// Aggregation is refused; the module's lock object is handed to Create along with the requested
// interface.
HRESULT CreateMButton(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<MButton>::Create(&control_module::Module().lock(), iid, object);
}

HRESULT UpdateMButtonRegistry(plat::BOOL do_register) {
  // Registration and removal run the same script; do_register chooses which.
  return control_module::Module().UpdateRegistryFromResource(kMButtonScriptResource, do_register);
}

// Both ProgIDs map to the class id, and CurVer ties the version-independent one to .1. ForceRemove
// keys are deleted whole on unregister, while NoRemove keeps the shared CLSID key. Apartment
// threading means COM creates the object in a single-threaded apartment.
const char kMButtonScript[] = R"(
HKCR
{
  Dorvik.MButton.1 = s 'MButton Class'
  {
    CLSID = s '{14AD1821-6989-4CF8-9EBA-86F74A459C46}'
  }
  Dorvik.MButton = s 'MButton Class'
  {
    CLSID = s '{14AD1821-6989-4CF8-9EBA-86F74A459C46}'
    CurVer = s 'Dorvik.MButton.1'
  }
  NoRemove CLSID
  {
    ForceRemove {14AD1821-6989-4CF8-9EBA-86F74A459C46} = s 'MButton Class'
    {
      ProgID = s 'Dorvik.MButton.1'
      VersionIndependentProgID = s 'Dorvik.MButton'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      ForceRemove 'Insertable'
      ForceRemove 'ToolboxBitmap32' = s '%MODULE%, 102'
      'MiscStatus' = s '0'
      {
        '1' = s '131473'
      }
      'TypeLib' = s '{B90366FD-0C12-4D20-87C6-1A086DD6B09E}'
      'Version' = s '1.0'
    }
  }
}
)";

class CDorvikApp : public control_module::ControlApp {
 public:
  // kMButtonScript is bound here to kMButtonScriptResource, the id UpdateMButtonRegistry asks the
  // module for, so registering reads exactly this script.
  CDorvikApp()
      : ControlApp({{&CLSID_MButton, &UpdateMButtonRegistry, &CreateMButton, nullptr}},
                   reinterpret_cast<const void*>(&UpdateMButtonRegistry),
                   {{kMButtonScriptResource, kMButtonScript}}, DorvikTypeLibrary(),
                   &CLSID_MButton, "MAIL") {}
};

// The global app that the export macro below wires the library's exports to; it is built during
// static initialisation, before any export runs.
CDorvikApp theApp;

}  // namespace
}  // namespace dorvik

VEXA_CONTROL_LIBRARY_EXPORTS(dorvik::theApp)
