// In-process COM through a real library: ComTest.dll is copied onto a temporary machine,
// registered with its own exports, created by CLSID and ProgID, called through IDispatch and
// its vtable, and unloaded. The library carries its own copy of the platform layer, which opens
// the machine named by VEXA_MACHINE; registry changes reach the test through the hive files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/com/activation.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/component_categories.h"
#include "platform/com/inproc_server.h"
#include "platform/com/ole_control.h"
#include "platform/com/persist.h"
#include "platform/com/site.h"
#include "platform/gdi/gdi.h"
#include "platform/testing/temp_machine.h"
#include "tests/com/com_test_library.h"

namespace comtest {
namespace {

using namespace plat;  // NOLINT: the Windows names
using detail::ReadRegistryString;
using detail::RegistryKeyExists;

const char kLibrary[] = "C:\\WINDOWS\\system32\\ComTest.dll";
const char kNoExports[] = "C:\\WINDOWS\\system32\\NoExports.dll";
const std::string kControlKey = "CLSID\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}";
const std::string kServerKey = "CLSID\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F12}";

std::string Read(const std::string& path, const std::string& name = "") {
  std::string value;
  EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, path, name, &value)) << path;
  return value;
}

// One machine for the whole program: the library's copy of the layer opens it once.
class ComLibraryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_machine = new plat::testing::TempMachine();
    setenv("VEXA_MACHINE", s_machine->root().c_str(), 1);
    std::filesystem::copy_file(COMTEST_LIBRARY_FILE, s_machine->Host(kLibrary));
    std::filesystem::copy_file(NO_EXPORTS_LIBRARY_FILE, s_machine->Host(kNoExports));
  }
  static void TearDownTestSuite() {
    CoFreeUnusedLibraries();
    delete s_machine;
    s_machine = nullptr;
  }
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override {
    RegisterServerLibrary(kLibrary, RegistrarAction::Unregister);
    CoUninitialize();
  }

  static plat::testing::TempMachine* s_machine;
};

plat::testing::TempMachine* ComLibraryTest::s_machine = nullptr;

TEST_F(ComLibraryTest, RegistersAndUnregistersExactKeys) {
  ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
  EXPECT_EQ(Read("ComTest.Control.1\\CLSID"), "{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}");
  EXPECT_EQ(Read("ComTest.Control\\CurVer"), "ComTest.Control.1");
  EXPECT_EQ(Read(kControlKey), "TestControl Class");
  EXPECT_EQ(Read(kControlKey + "\\InprocServer32"), kLibrary);
  EXPECT_EQ(Read(kControlKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Read(kControlKey + "\\MiscStatus\\1"), "131473");
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kControlKey + "\\Control"));
  EXPECT_EQ(Read(kServerKey + "\\InprocServer32"), kLibrary);
  // The control class, and only it, in both safety categories.
  for (const char* category : {"{7DD95801-9882-11CF-9FA9-00AA006C42C4}",
                               "{7DD95802-9882-11CF-9FA9-00AA006C42C4}"}) {
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT,
                                  kControlKey + "\\Implemented Categories\\" + category));
  }
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kServerKey + "\\Implemented Categories"));
  EXPECT_EQ(Read("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"),
            "Controls safely scriptable!");
  EXPECT_EQ(Read("Component Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}", "409"),
            "Controls safely initializable from persistent data!");
  EXPECT_EQ(Read("TypeLib\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F14}\\1.0\\0\\win32"), kLibrary);
  EXPECT_EQ(Read("Interface\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F13}"), "ITestControl");

  ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Unregister), S_OK);
  for (const std::string& gone :
       {std::string("ComTest.Control.1"), std::string("ComTest.Control"), kControlKey, kServerKey,
        std::string("TypeLib\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F14}"),
        std::string("Interface\\{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F13}")}) {
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, gone)) << gone;
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID"));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Component Categories"));
}

TEST_F(ComLibraryTest, CreatesByClsidAndProgIdAndUnloadsWhenUnused) {
  ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
  CLSID clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(u"ComTest.Control", &clsid), S_OK);
  EXPECT_EQ(clsid, CLSID_TestControl);
  ComPtr<IDispatch> control;
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             control.ReceiveVoid()),
            S_OK);
  ComPtr<IUnknown> server;
  ASSERT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_ALL, IID_IUnknown,
                             server.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(CoCreateInstance(CLSID_TestServer, nullptr, CLSCTX_ALL, IID_IDispatch,
                             control.ReceiveVoid()),
            E_NOINTERFACE);
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             control.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(LoadedLibraryCount(), 1);
  CoFreeUnusedLibraries();  // objects alive: DllCanUnloadNow answers S_FALSE
  EXPECT_EQ(LoadedLibraryCount(), 1);
  server.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), 1);
  // A class-factory lock keeps the library as an object does.
  ComPtr<IClassFactory> factory;
  ASSERT_EQ(CoGetClassObject(clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                             factory.ReceiveVoid()),
            S_OK);
  ASSERT_EQ(factory->LockServer(kTrue), S_OK);
  control.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), 1);
  ASSERT_EQ(factory->LockServer(kFalse), S_OK);
  factory.Reset();
  CoFreeUnusedLibraries();
  EXPECT_EQ(LoadedLibraryCount(), 0);
  // Released libraries are found again.
  ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             control.ReceiveVoid()),
            S_OK);
  control.Reset();
  CoFreeUnusedLibraries();
}

class ComLibraryCallTest : public ComLibraryTest {
 protected:
  void SetUp() override {
    ComLibraryTest::SetUp();
    ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_TestControl, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               m_control.ReceiveVoid()),
              S_OK);
  }
  void TearDown() override {
    m_control.Reset();
    CoFreeUnusedLibraries();
    ComLibraryTest::TearDown();
  }

  DISPID Id(const char16_t* name) {
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    DISPID id = DISPID_UNKNOWN;
    EXPECT_EQ(m_control->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
    return id;
  }

  // rgvarg is in reverse order already.
  HRESULT Call(const char16_t* name, std::vector<VARIANT> reversed, VARIANT* result,
               WORD flags = DISPATCH_METHOD) {
    DISPID put = DISPID_PROPERTYPUT;
    bool is_put = flags == DISPATCH_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), is_put ? &put : nullptr,
                      static_cast<UINT>(reversed.size()), is_put ? 1u : 0u};
    return m_control->Invoke(Id(name), GUID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                             &m_exception, &m_argument_error);
  }

  ComPtr<IDispatch> m_control;
  EXCEPINFO m_exception{};
  UINT m_argument_error = 0;
};

TEST_F(ComLibraryCallTest, DispatchesByNameWithOutAndInOutArguments) {
  Variant name = Variant::FromGbk("张三");
  Variant greeting = Variant::FromGbk("old value");
  Variant greeting_reference;
  greeting_reference.SetReference(greeting.get());
  Variant result;
  ASSERT_EQ(Call(u"GREET", {*greeting_reference, *name}, result.get()), S_OK);
  EXPECT_EQ(GbkFromBstr(greeting->bstrVal), "你好, 张三");
  EXPECT_EQ(result.vt(), VT_I2);
  EXPECT_EQ(result->iVal, 4);

  Variant counter = Variant::FromGbk("41");
  Variant counter_reference;
  counter_reference.SetReference(counter.get());
  ASSERT_EQ(Call(u"bump", {*counter_reference}, nullptr), S_OK);
  EXPECT_EQ(counter.vt(), VT_I4);
  EXPECT_EQ(counter->lVal, 42);

  Variant a = Variant::FromGbk("2");
  Variant b(2.6);  // rounds to 3
  ASSERT_EQ(Call(u"Add", {*b, *a}, result.get()), S_OK);
  EXPECT_EQ(result->lVal, 5);

  Variant text = Variant::FromGbk("property");
  ASSERT_EQ(Call(u"Text", {*text}, nullptr, DISPATCH_PROPERTYPUT), S_OK);
  ASSERT_EQ(Call(u"text", {}, result.get(), DISPATCH_PROPERTYGET), S_OK);
  EXPECT_EQ(GbkFromBstr(result->bstrVal), "property");

  // The vtable gives the same results.
  ComPtr<ITestControl> typed;
  ASSERT_EQ(m_control.As(IID_ITestControl, &typed), S_OK);
  Variant out;
  Variant ret;
  ASSERT_EQ(typed->Greet(name.get(), out.get(), ret.get()), S_OK);
  EXPECT_EQ(GbkFromBstr(out->bstrVal), "你好, 张三");
  LONG sum = 0;
  ASSERT_EQ(typed->Add(1, 2, &sum), S_OK);
  EXPECT_EQ(sum, 3);
}

TEST_F(ComLibraryCallTest, RefusesBadCallsAndCatchesExceptions) {
  Variant one(LONG{1});
  Variant word = Variant::FromGbk("word");
  Variant result;
  EXPECT_EQ(Call(u"Add", {*one}, result.get()), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(u"Add", {*one, *one, *one}, result.get()), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(u"Add", {*one, *word}, result.get()), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(m_argument_error, 1u);
  EXPECT_EQ(Call(u"Fail", {}, result.get()), DISP_E_EXCEPTION);
  EXPECT_EQ(GbkFromBstr(m_exception.bstrDescription), "the test control fails");
  SysFreeString(m_exception.bstrDescription);
  LPOLESTR names[] = {const_cast<LPOLESTR>(u"NoSuchMember")};
  DISPID id = 0;
  EXPECT_EQ(m_control->GetIDsOfNames(GUID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
  DISPPARAMS none{nullptr, nullptr, 0, 0};
  EXPECT_EQ(m_control->Invoke(77, GUID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
            DISP_E_MEMBERNOTFOUND);
}

TEST_F(ComLibraryCallTest, ServesOnlyAllowedSites) {
  ComPtr<IObjectWithSiteUrl> site;
  ASSERT_EQ(m_control.As(IID_IObjectWithSiteUrl, &site), S_OK);
  Variant result;
  EXPECT_EQ(Call(u"Guarded", {}, result.get()), S_OK);  // created by a program: no site
  ASSERT_EQ(site->SetSiteUrl(u"http://evil.example.com/page.htm"), S_OK);
  EXPECT_EQ(Call(u"Guarded", {}, result.get()), E_ACCESSDENIED);
  ASSERT_EQ(site->SetSiteUrl(u""), S_OK);  // a page whose URL the host could not tell
  EXPECT_EQ(Call(u"Guarded", {}, result.get()), E_ACCESSDENIED);
  ASSERT_EQ(site->SetSiteUrl(u"https://portal.vexa.example/entry.htm"), S_OK);
  ASSERT_EQ(Call(u"Guarded", {}, result.get()), S_OK);
  EXPECT_EQ(result->iVal, 1);
}

// A container's side of one control that records what the control asked of it, in order.
class RecordingSite : public IOleClientSite, public IOleInPlaceSite {
 public:
  explicit RecordingSite(HRESULT can_activate) : m_can_activate(can_activate) {}
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IOleClientSite, static_cast<IOleClientSite*>(this)},
                                {&IID_IUnknown, static_cast<IOleClientSite*>(this)},
                                {&IID_IOleInPlaceSite, static_cast<IOleInPlaceSite*>(this)}};
    return QueryInterfaceFromTable(entries, 3, iid, object);
  }
  HRESULT SaveObject() override { return Note("SaveObject"); }
  HRESULT GetContainer(IUnknown**) override { return E_NOINTERFACE; }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return S_OK; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }
  HRESULT GetWindow(HWND* window) override {
    *window = reinterpret_cast<HWND>(this);
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT CanInPlaceActivate() override {
    Note("CanInPlaceActivate");
    return m_can_activate;
  }
  HRESULT OnInPlaceActivate() override { return Note("OnInPlaceActivate"); }
  HRESULT OnUIActivate() override { return Note("OnUIActivate"); }
  HRESULT GetWindowContext(RECTL* position, RECTL* clip) override {
    *position = RECTL{10, 20, 110, 70};
    *clip = *position;
    return S_OK;
  }
  HRESULT OnUIDeactivate(BOOL) override { return Note("OnUIDeactivate"); }
  HRESULT OnInPlaceDeactivate() override { return Note("OnInPlaceDeactivate"); }
  HRESULT OnPosRectChange(const RECTL* position) override {
    return Note("OnPosRectChange " + std::to_string(position->right - position->left) + "x" +
                std::to_string(position->bottom - position->top));
  }
  std::string calls;

 private:
  HRESULT Note(const std::string& call) {
    calls += (calls.empty() ? "" : ", ") + call;
    return S_OK;
  }
  HRESULT m_can_activate;
};

// The container's calls in the browser's order, and what the control does with each: activation
// asks the site and takes its rectangle, a new extent while active is reported to the site, the
// view draws the placeholder, closing deactivates and letting the site go releases it.
TEST_F(ComLibraryCallTest, EmbeddingFollowsTheContainersCalls) {
  ComPtr<IOleObject> object;
  ASSERT_EQ(m_control.As(IID_IOleObject, &object), S_OK);
  auto* site = new ComObject<RecordingSite>(nullptr, S_OK);
  ComPtr<IOleClientSite> site_reference(static_cast<IOleClientSite*>(site));
  DWORD status = 0;
  ASSERT_EQ(object->GetMiscStatus(DVASPECT_CONTENT, &status), S_OK);
  EXPECT_NE(status & OLEMISC_SETCLIENTSITEFIRST, 0u);
  ASSERT_EQ(object->SetClientSite(site_reference.get()), S_OK);
  ComPtr<IPersistPropertyBag> persist;
  ASSERT_EQ(object.As(IID_IPersistPropertyBag, &persist), S_OK);
  ASSERT_EQ(persist->InitNew(), S_OK);
  EXPECT_EQ(persist->InitNew(), E_UNEXPECTED);

  ASSERT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, nullptr), S_OK);
  EXPECT_EQ(site->calls, "CanInPlaceActivate, OnInPlaceActivate");
  Variant state;
  ASSERT_EQ(Call(u"Embedding", {}, state.get()), S_OK);
  EXPECT_EQ(ReadGbk(*state), "extent=5080x5080 active=10,20,110,70 new");
  const SIZEL larger{2540, 1270};
  ASSERT_EQ(object->SetExtent(DVASPECT_CONTENT, &larger), S_OK);
  EXPECT_EQ(object->SetExtent(2, &larger), DV_E_DVASPECT);

  ComPtr<IViewObject2> view;
  ASSERT_EQ(m_control.As(IID_IViewObject2, &view), S_OK);
  auto surface = std::make_shared<Raster>(200, 100);
  HDC dc = CreateSurfaceDC(surface);
  const RECTL bounds{0, 0, 101, 51};
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, dc, &bounds), S_OK);
  EXPECT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, &bounds), E_INVALIDARG);
  DeleteDC(dc);
  ASSERT_EQ(surface->texts().size(), 1u);
  EXPECT_EQ(surface->texts()[0].text, "ATL 3.0 : TestControl");
  EXPECT_EQ(surface->texts()[0].rect.left, 50);
  EXPECT_EQ(surface->texts()[0].rect.top, 25);
  EXPECT_EQ(surface->texts()[0].format, TA_CENTER | TA_BASELINE);

  ASSERT_EQ(object->Close(OLECLOSE_NOSAVE), S_OK);
  EXPECT_EQ(site->calls,
            "CanInPlaceActivate, OnInPlaceActivate, OnPosRectChange 96x48, OnInPlaceDeactivate");
  ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
  // The control holds no reference on the site any more: this one is the last.
  EXPECT_EQ(site_reference->AddRef(), 2u);
  site_reference->Release();
}

TEST_F(ComLibraryCallTest, SiteThatRefusesActivationLeavesTheControlInactive) {
  ComPtr<IOleObject> object;
  ASSERT_EQ(m_control.As(IID_IOleObject, &object), S_OK);
  auto* site = new ComObject<RecordingSite>(nullptr, S_FALSE);
  ComPtr<IOleClientSite> site_reference(static_cast<IOleClientSite*>(site));
  EXPECT_EQ(object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, nullptr),
            E_UNEXPECTED);  // no site yet
  EXPECT_EQ(object->DoVerb(OLEIVERB_UIACTIVATE, nullptr, site_reference.get(), 0, nullptr,
                           nullptr),
            E_FAIL);
  EXPECT_EQ(site->calls, "CanInPlaceActivate");
  Variant state;
  ASSERT_EQ(Call(u"Embedding", {}, state.get()), S_OK);
  EXPECT_EQ(ReadGbk(*state), "extent=5080x5080 inactive uninitialised");
  ASSERT_EQ(object->SetClientSite(nullptr), S_OK);
}

TEST_F(ComLibraryTest, RefusesClassesThatCannotBeCreated) {
  ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
  ComPtr<IUnknown> object;
  constexpr CLSID kUnknown = GuidLiteral("{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F99}");
  EXPECT_EQ(CoCreateInstance(kUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  CLSID clsid = GUID_NULL;
  EXPECT_EQ(CLSIDFromProgID(u"ComTest.Missing", &clsid), CO_E_CLASSSTRING);
  // Registered to the library, but not in its object map.
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + FormatGuid(kUnknown) +
                                                             "\\InprocServer32",
                                      "", kLibrary),
            S_OK);
  EXPECT_EQ(CoCreateInstance(kUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            CLASS_E_CLASSNOTAVAILABLE);
  // A library without the exports.
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "CLSID\\" + FormatGuid(kUnknown) +
                                                             "\\InprocServer32",
                                      "", kNoExports),
            S_OK);
  EXPECT_EQ(CoCreateInstance(kUnknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            CO_E_ERRORINDLL);
  EXPECT_EQ(RegisterServerLibrary(kNoExports, RegistrarAction::Register), CO_E_ERRORINDLL);
  EXPECT_EQ(detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, "CLSID\\" + FormatGuid(kUnknown)), S_OK);
  EXPECT_EQ(object.get(), nullptr);
}

}  // namespace
}  // namespace comtest
