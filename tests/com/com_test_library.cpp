// ComTest.dll: two classes over the control-library module. TestControl is the control class
// (safe for scripting and initialising, site-locked); TestServer is a plain second class.
#include "tests/com/com_test_library.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "control_module/control_app.h"
#include "control_module/ole_control.h"
#include "control_module/site_lock.h"
#include "platform/com/interface_table.h"
#include "platform/com/site.h"

namespace comtest {
namespace {

using namespace plat;  // NOLINT: the Windows names

const DispatchTable& TestControlTable() {
  static const DispatchTable table =
      InterfaceTable<ITestControl>(IID_ITestControl, "ITestControl")
          .Method<&ITestControl::Greet>(1, "Greet", In<VT_VARIANT | VT_BYREF>("name"),
                                        Out("greeting"), Retval("nRet"))
          .Method<&ITestControl::Add>(2, "Add", In<VT_I2>("a"), In<VT_I4>("b"),
                                      Retval<VT_I4 | VT_BYREF>("sum"))
          .Method<&ITestControl::Bump>(3, "Bump", InOut("counter"))
          .PropertyGet<&ITestControl::get_Text, VT_BSTR>(4, "Text")
          .PropertyPut<&ITestControl::put_Text, VT_BSTR>(4, "Text")
          .Method<&ITestControl::Fail>(5, "Fail")
          .Method<&ITestControl::Guarded>(6, "Guarded", Retval("nRet"))
          .Method<&ITestControl::Embedding>(7, "Embedding", Retval<VT_BSTR | VT_BYREF>("state"))
          .PropertyGet<&ITestControl::get_Number, VT_I4>(8, "Number")
          .PropertyPut<&ITestControl::put_Number, VT_I4>(8, "Number")
          .Build();
  return table;
}

std::vector<control_module::PersistedProperty> TestPropertyMap() {
  std::vector<control_module::PersistedProperty> map = control_module::ExtentPropertyMap();
  map.push_back({u"Text", VT_BSTR, control_module::PersistedProperty::Target::Dispatch, 4});
  map.push_back({u"Number", VT_I4, control_module::PersistedProperty::Target::Dispatch, 8});
  return map;
}

class TestControl : public DispatchImpl<ITestControl>,
                    public IObjectWithSiteUrl,
                    public control_module::OleControl {
 public:
  TestControl()
      : DispatchImpl<ITestControl>(TestControlTable()),
        OleControl(CLSID_TestControl, "ATL 3.0 : TestControl", TestPropertyMap()) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_ITestControl, static_cast<ITestControl*>(this)},
                                {&IID_IDispatch, static_cast<ITestControl*>(this)},
                                {&IID_IObjectWithSiteUrl, static_cast<IObjectWithSiteUrl*>(this)}};
    const HRESULT hr = QueryInterfaceFromTable(entries, 3, iid, object);
    return hr == E_NOINTERFACE ? QueryControlInterface(iid, object) : hr;
  }

  HRESULT Greet(VARIANT* name, VARIANT* greeting, VARIANT* nRet) override {
    std::string text = ReadGbk(*name);
    VariantClear(greeting);
    greeting->vt = VT_BSTR;
    greeting->bstrVal = BstrFromGbk("你好, " + text);
    VariantClear(nRet);
    nRet->vt = VT_I2;
    nRet->iVal = static_cast<SHORT>(text.size());
    return S_OK;
  }
  HRESULT Add(SHORT a, LONG b, LONG* sum) override {
    *sum = a + b;
    return S_OK;
  }
  HRESULT Bump(VARIANT* counter) override {
    LONG next = ReadI4(*counter) + 1;
    VariantClear(counter);
    counter->vt = VT_I4;
    counter->lVal = next;
    return S_OK;
  }
  HRESULT get_Text(BSTR* text) override {
    *text = m_text.Copy().Detach();
    return S_OK;
  }
  HRESULT put_Text(BSTR text) override {
    m_text = Bstr(BstrView(text));
    return S_OK;
  }
  HRESULT Fail() override { throw std::runtime_error("the test control fails"); }
  HRESULT Guarded(VARIANT* nRet) override {
    HRESULT access = m_site.CheckAccess();
    if (FAILED(access)) {
      return access;
    }
    VariantClear(nRet);
    nRet->vt = VT_I2;
    nRet->iVal = 1;
    return S_OK;
  }

  HRESULT Embedding(BSTR* state) override {
    std::string text = "extent=" + std::to_string(extent().cx) + "x" + std::to_string(extent().cy);
    if (in_place_active()) {
      const RECTL& at = position();
      text += " active=" + std::to_string(at.left) + "," + std::to_string(at.top) + "," +
              std::to_string(at.right) + "," + std::to_string(at.bottom);
    } else {
      text += " inactive";
    }
    text += ui_active() ? " ui" : "";
    text += m_loaded ? " loaded" : (initialised() ? " new" : " uninitialised");
    *state = BstrFromGbk(text);
    return *state != nullptr ? S_OK : E_OUTOFMEMORY;
  }
  HRESULT get_Number(LONG* value) override {
    *value = m_number;
    return S_OK;
  }
  HRESULT put_Number(LONG value) override {
    if (value < 0) {
      return E_INVALIDARG;
    }
    m_number = value;
    return S_OK;
  }
  HRESULT Load(IPropertyBag* bag, IErrorLog* log) override {
    const HRESULT hr = OleControl::Load(bag, log);
    m_loaded = SUCCEEDED(hr);
    return hr;
  }

  HRESULT SetSiteUrl(LPCOLESTR url) override { return m_site.SetSiteUrl(url); }
  HRESULT GetSiteUrl(BSTR* url) override { return m_site.GetSiteUrl(url); }

 protected:
  IDispatch* ControlDispatch() override { return static_cast<ITestControl*>(this); }

 private:
  LONG m_number = 0;
  bool m_loaded = false;
  Bstr m_text;
  control_module::SiteLock m_site;
};

class TestServer : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IUnknown, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
};

template <typename T>
HRESULT Create(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  return ComObject<T>::Create(&control_module::Module().lock(), iid, object);
}

HRESULT UpdateControlRegistry(BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(103, do_register);
}
HRESULT UpdateServerRegistry(BOOL do_register) {
  return control_module::Module().UpdateRegistryFromResource(104, do_register);
}

const char kControlScript[] = R"(
HKCR
{
  ComTest.Control.1 = s 'TestControl Class'
  {
    CLSID = s '{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}'
  }
  ComTest.Control = s 'TestControl Class'
  {
    CLSID = s '{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}'
    CurVer = s 'ComTest.Control.1'
  }
  NoRemove CLSID
  {
    ForceRemove {3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11} = s 'TestControl Class'
    {
      ProgID = s 'ComTest.Control.1'
      VersionIndependentProgID = s 'ComTest.Control'
      ForceRemove 'Programmable'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      ForceRemove 'Control'
      'MiscStatus' = s '0'
      {
        '1' = s '131473'
      }
      'TypeLib' = s '{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F14}'
      'Version' = s '1.0'
    }
  }
}
)";

const char kServerScript[] = R"(
HKCR
{
  NoRemove CLSID
  {
    ForceRemove {3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F12} = s 'TestServer Class'
    {
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
    }
  }
}
)";

plat::TypeLibraryDescription TestTypeLibrary() {
  plat::TypeLibraryDescription library;
  library.libid = LIBID_ComTestLib;
  library.name = "ComTestLib";
  library.help_string = "ComTest 1.0 Type Library";
  library.interfaces.push_back(TestControlTable().description);
  return library;
}

class CComTestApp : public control_module::ControlApp {
 public:
  CComTestApp()
      : ControlApp({{&CLSID_TestControl, &UpdateControlRegistry, &Create<TestControl>, nullptr},
                    {&CLSID_TestServer, &UpdateServerRegistry, &Create<TestServer>, nullptr}},
                   reinterpret_cast<const void*>(&UpdateControlRegistry),
                   {{103, kControlScript}, {104, kServerScript}}, TestTypeLibrary(),
                   &CLSID_TestControl, "ATL 3.0 : TestControl") {}
};

CComTestApp theApp;

}  // namespace
}  // namespace comtest

VEXA_CONTROL_LIBRARY_EXPORTS(comtest::theApp)
