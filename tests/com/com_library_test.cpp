// In-process COM through a real library: ComTest.dll is copied onto a temporary machine,
// registered with its own exports, created by CLSID and ProgID, called through IDispatch and
// its vtable, and unloaded. The library carries its own copy of the platform layer, which opens
// the machine named by VEXA_MACHINE; registry changes reach the test through the hive files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "platform/com/activation.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/component_categories.h"
#include "platform/com/inproc_server.h"
#include "platform/com/site.h"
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
