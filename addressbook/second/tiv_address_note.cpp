// The methods of TivAddressNote over the pickers.
#include "addressbook/second/tiv_address_note.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/server_settings.h"
#include "addressbook/second/tiv_address_note_interface.h"
#include "control_module/com_module.h"
#include "control_module/site_lock.h"
#include "platform/com/site.h"
#include "platform/ui/window.h"

namespace tivaddress {
namespace {

using plat::HRESULT;
using plat::VARIANT;

// The out VARIANT is cleared before being set, so whatever the page passed in through it is
// released before the GBK text is stored as a BSTR.
void SetText(VARIANT* out, const std::string& gbk) {
  plat::VariantClear(out);
  out->vt = plat::VT_BSTR;
  out->bstrVal = plat::BstrFromGbk(gbk);
}

class TivAddressNote : public plat::DispatchImpl<ITivAddressNote>,
                       public plat::IObjectWithSiteUrl {
 public:
  TivAddressNote() : plat::DispatchImpl<ITivAddressNote>(TivAddressNoteDispatchTable()) {}

  // ITivAddressNote and IDispatch resolve to the same pointer; the count passed below has to stay
  // equal to the number of entries.
  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    plat::InterfaceEntry entries[] = {
        {&IID_ITivAddressNote, static_cast<ITivAddressNote*>(this)},
        {&plat::IID_IDispatch, static_cast<ITivAddressNote*>(this)},
        {&plat::IID_IObjectWithSiteUrl, static_cast<plat::IObjectWithSiteUrl*>(this)}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT GetCommUserList(VARIANT* strServerURL, VARIANT* strCookie, VARIANT* strMaxCount,
                          VARIANT* strInitalList, VARIANT* strOutList) override {
    // The site check comes before any argument is read, so a refused page gets the failure code
    // and its out list is left untouched.
    HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    PickerInputs inputs = Common(*strServerURL, *strCookie, *strMaxCount, *strInitalList);
    return Run(&RunUserPicker, inputs, strOutList);
  }

  // Takes the same path as GetDeptList and differs only in the picker it runs.
  HRESULT GetDeptUserList(VARIANT* strServerURL, VARIANT* strCookie, VARIANT* strOrgId,
                          VARIANT* strDeptName, VARIANT* strMaxCount, VARIANT* strFilter,
                          VARIANT* strInitalList, VARIANT* strOutList) override {
    return RunRooted(&RunUserPicker, *strServerURL, *strCookie, *strOrgId, *strDeptName,
                     *strMaxCount, *strFilter, *strInitalList, strOutList);
  }

  HRESULT GetDeptList(VARIANT* strServerURL, VARIANT* strCookie, VARIANT* strOrgId,
                      VARIANT* strDeptName, VARIANT* strMaxCount, VARIANT* strFilter,
                      VARIANT* strInitalList, VARIANT* strOutList) override {
    return RunRooted(&RunDeptPicker, *strServerURL, *strCookie, *strOrgId, *strDeptName,
                     *strMaxCount, *strFilter, *strInitalList, strOutList);
  }

  HRESULT TestAdd(VARIANT* a, VARIANT* b, VARIANT* c) override {
    HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    // Wraps as a 32-bit Windows build does instead of overflowing.
    std::uint32_t sum = static_cast<std::uint32_t>(plat::ReadI4(*a)) +
                        static_cast<std::uint32_t>(plat::ReadI4(*b));
    plat::VariantClear(c);
    c->vt = plat::VT_I4;
    c->lVal = static_cast<plat::LONG>(sum);
    return plat::S_OK;
  }

  HRESULT SetSiteUrl(plat::LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(plat::BSTR* url) override { return m_site.GetSiteUrl(url); }

 private:
  // Converts the shared arguments once into a PickerInputs, so the picker works on its own copies
  // rather than on the page's variants.
  static PickerInputs Common(const VARIANT& url, const VARIANT& cookie, const VARIANT& max_count,
                             const VARIANT& preset) {
    PickerInputs inputs;
    inputs.settings = ServerSettingsFromPage(plat::ReadGbk(url), plat::ReadGbk(cookie));
    inputs.maximum = ReadMaxCount(plat::ReadGbk(max_count));
    inputs.preset = plat::ReadGbk(preset);
    return inputs;
  }

  using Picker = int (*)(const PickerInputs&, std::string*);

  // Adds the root organisation, root name and filter to the common inputs; a failed site check
  // returns before any of them is read.
  HRESULT RunRooted(Picker picker, const VARIANT& url, const VARIANT& cookie, const VARIANT& org,
                    const VARIANT& name, const VARIANT& max_count, const VARIANT& filter,
                    const VARIANT& preset, VARIANT* out_list) {
    HRESULT access = m_site.CheckAccess();
    if (plat::FAILED(access)) {
      return access;
    }
    PickerInputs inputs = Common(url, cookie, max_count, preset);
    inputs.root_org = plat::ReadGbk(org);
    inputs.root_name = plat::ReadGbk(name);
    inputs.filter = plat::ReadGbk(filter);
    return Run(picker, inputs, out_list);
  }

  // The call reports S_OK even when the picker does not end with IDOK; the page learns the outcome
  // from out_list, which then holds "-1".
  static HRESULT Run(Picker picker, const PickerInputs& inputs, VARIANT* out_list) {
    std::string result;
    if (picker(inputs, &result) == plat::IDOK) {
      SetText(out_list, result);
    } else {
      SetText(out_list, "-1");
    }
    return plat::S_OK;
  }

  control_module::SiteLock m_site;
};

}  // namespace

// strtol skips leading blanks, takes a sign and stops at the first non-digit, so "  12abc" gives
// 12 and "abc" gives 0. Values beyond the int range are clamped, so "99999999999" gives INT_MAX.
int ReadMaxCount(const std::string& text) {
  long value = std::strtol(text.c_str(), nullptr, 10);
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

// Aggregation is refused; otherwise the object is created with the module's lock and handed out
// through iid.
plat::HRESULT CreateTivAddressNote(plat::IUnknown* outer, plat::REFIID iid, void** object) {
  if (outer != nullptr) {
    return plat::CLASS_E_NOAGGREGATION;
  }
  return plat::ComObject<TivAddressNote>::Create(&control_module::Module().lock(), iid, object);
}

}  // namespace tivaddress
