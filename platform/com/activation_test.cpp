// Activation without real libraries: apartment counts, ProgID lookup, class objects registered
// by the process, the local-server hook and the refusals for classes that cannot be reached.
// Loading real libraries is tested in tests/com.
#include "platform/com/activation.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/com/class_factory.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/inproc_server.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

// The two CLSIDs differ only in their first digit. kLocalClass is used only with a LocalServer32
// registration.
constexpr CLSID kClass = GuidLiteral("{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
constexpr CLSID kLocalClass = GuidLiteral("{1F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");

// Thing's table lists only IUnknown, so a request for any other interface from its class factory
// fails (see 635).
class Thing : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IUnknown, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
};

ServerLock g_server;

HRESULT CreateThing(IUnknown* outer, REFIID iid, void** object) {
  if (outer != nullptr) {
    return CLASS_E_NOAGGREGATION;
  }
  return ComObject<Thing>::Create(&g_server, iid, object);
}

// Records the clsid and command line it is handed and always fails, so a test can see what
// CoCreateInstance passed to the hook without starting a program.
class RecordingActivator : public LocalServerActivator {
 public:
  HRESULT CreateInstance(REFCLSID clsid, const std::string& command_line, REFIID,
                         void** object) override {
    seen_clsid = clsid;
    seen_command_line = command_line;
    *object = nullptr;
    return CO_E_SERVER_EXEC_FAILURE;
  }
  CLSID seen_clsid = GUID_NULL;
  std::string seen_command_line;
};

// Each test runs on a thread with COM initialised, as the suite's programs do.
class ActivationTest : public ::testing::Test {
 protected:
  // S_OK is expected because each test runs on a thread whose count TearDown returned to 0.
  void SetUp() override { ASSERT_EQ(CoInitialize(nullptr), S_OK); }
  void TearDown() override { CoUninitialize(); }
};

TEST_F(ActivationTest, CountsApartmentsPerThreadAndToleratesImbalance) {
  // A new thread starts with a count of 0 even though the test thread has COM initialised.
  std::thread([] {
    EXPECT_EQ(CoInitializeCount(), 0);
    CoUninitialize();  // one too many: ignored
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    EXPECT_EQ(CoInitializeCount(), 2);
    // A nested thread also sees 0 while its creator's count is 2.
    std::thread([] { EXPECT_EQ(CoInitializeCount(), 0); }).join();
    CoUninitialize();
    CoUninitialize();
    // Two CoInitialize calls are undone by the first two CoUninitialize calls; the third is
    // ignored, so the count stays at 0 and the next CoInitialize gives S_OK again.
    CoUninitialize();
    EXPECT_EQ(CoInitializeCount(), 0);
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
  }).join();
}

TEST_F(ActivationTest, FindsClassesByProgIdFollowingCurVer) {
  testing::TempMachine machine;
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "Sample.Thing.1\\CLSID", "",
                                      FormatGuid(kClass)),
            S_OK);
  // Sample.Thing has no CLSID key, only a CurVer naming Sample.Thing.1.
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "Sample.Thing\\CurVer", "", "Sample.Thing.1"),
            S_OK);
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "Broken\\CLSID", "", "not a guid"), S_OK);
  CLSID clsid = GUID_NULL;
  // The lowercase ProgID is expected to find the key written in mixed case.
  ASSERT_EQ(CLSIDFromProgID(u"sample.thing.1", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  clsid = GUID_NULL;
  ASSERT_EQ(CLSIDFromProgID(u"Sample.Thing", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  // Each name fails a different way: "Sample.Missing" has neither CLSID nor CurVer, "" never
  // enters the lookup loop, "Broken" holds text that is not a GUID, and "CLSID\x" is refused for
  // its backslash.
  for (const char16_t* bad : {u"Sample.Missing", u"", u"Broken", u"CLSID\\x"}) {
    EXPECT_EQ(CLSIDFromProgID(bad, &clsid), CO_E_CLASSSTRING);
  }
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  ASSERT_EQ(CLSIDFromString(u"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  // Without a leading brace the text is taken as a ProgID, which does not exist.
  EXPECT_EQ(CLSIDFromString(u"0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", &clsid), CO_E_CLASSSTRING);
  EXPECT_EQ(CLSIDFromString(u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0", &clsid), CO_E_CLASSSTRING);
  clsid = GUID_NULL;
  // Text without braces goes through the ProgID path, including its CurVer hop.
  ASSERT_EQ(CLSIDFromString(u"Sample.Thing", &clsid), S_OK);
  EXPECT_EQ(clsid, kClass);
  OLECHAR text[39];
  // 38 characters plus the NUL make 39, so a 38-unit buffer gets 0.
  EXPECT_EQ(StringFromGUID2(kClass, text, 39), 39);
  EXPECT_EQ(std::u16string_view(text), u"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}");
  EXPECT_EQ(StringFromGUID2(kClass, text, 38), 0);
}

TEST_F(ActivationTest, ServesClassObjectsTheProcessRegistered) {
  testing::TempMachine machine;
  ComPtr<IUnknown> object;
  // Before anything is registered, neither the process table nor HKCR knows the class.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object.get(), nullptr);

  ComPtr<IUnknown> factory;
  ASSERT_EQ(CreateClassFactory(&CreateThing, &g_server, IID_IUnknown, factory.ReceiveVoid()), S_OK);
  DWORD cookie = 0;
  // Registered for the local-server context only. The CLSCTX_LOCAL_SERVER request below is still
  // served in-process, from the table, without any activator.
  ASSERT_EQ(CoRegisterClassObject(kClass, factory.get(), CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            S_OK);
  EXPECT_EQ(g_server.count(), 1);
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);  // registered for another context
  EXPECT_EQ(g_server.count(), 0);
  // The class factory is found, but its CreateInstance fails because Thing answers only IUnknown.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IClassFactory, object.ReceiveVoid()),
            E_NOINTERFACE);
  ComPtr<IUnknown> outer;
  ASSERT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, outer.ReceiveVoid()), S_OK);
  // CreateThing refuses any outer object.
  EXPECT_EQ(CoCreateInstance(kClass, outer.get(), CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            CLASS_E_NOAGGREGATION);
  outer.Reset();
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  // A second revoke of the same cookie finds nothing.
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);
  // Once revoked, the class is unknown again.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(g_server.count(), 0);
}

TEST_F(ActivationTest, RefusesThreadsWithoutCoInitialize) {
  testing::TempMachine machine;
  ComPtr<IUnknown> factory;
  ASSERT_EQ(CreateClassFactory(&CreateThing, &g_server, IID_IUnknown, factory.ReceiveVoid()), S_OK);
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClass, factory.get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                  &cookie),
            S_OK);
  std::thread([] {
    auto activate = [](const char* when) {
      ComPtr<IUnknown> object;
      HRESULT created =
          CoCreateInstance(kClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid());
      EXPECT_EQ(object.get() != nullptr, SUCCEEDED(created)) << when;
      ComPtr<IUnknown> class_object;
      HRESULT got = CoGetClassObject(kClass, CLSCTX_ALL, nullptr, IID_IClassFactory,
                                     class_object.ReceiveVoid());
      EXPECT_EQ(class_object.get() != nullptr, SUCCEEDED(got)) << when;
      EXPECT_EQ(created, got) << when;
      return created;
    };
    EXPECT_EQ(activate("before CoInitialize"), CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(activate("after CoInitialize"), S_OK);
    CoUninitialize();
    EXPECT_EQ(activate("after CoUninitialize"), CO_E_NOTINITIALIZED);
  }).join();
  EXPECT_EQ(g_server.count(), 0);
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
}

TEST_F(ActivationTest, HandsLocalServerClassesToTheHook) {
  testing::TempMachine machine;
  const std::string key = "CLSID\\" + FormatGuid(kLocalClass);
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, key + "\\LocalServer32", "",
                                      "C:\\Program Files\\Kestrin.exe"),
            S_OK);
  ComPtr<IUnknown> object;
  // With no activator set by this test, the LocalServer32 class is expected to fail with
  // CO_E_SERVER_EXEC_FAILURE.
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            CO_E_SERVER_EXEC_FAILURE);
  RecordingActivator activator;
  // The previous activator is kept so it can be put back at the end of the test.
  LocalServerActivator* previous = SetLocalServerActivator(&activator);
  // Without CLSCTX_LOCAL_SERVER the LocalServer32 branch is skipped, so the hook is never called
  // and seen_clsid stays GUID_NULL.
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(activator.seen_clsid, GUID_NULL);
  EXPECT_EQ(CoCreateInstance(kLocalClass, nullptr, CLSCTX_ALL, IID_IUnknown, object.ReceiveVoid()),
            CO_E_SERVER_EXEC_FAILURE);
  EXPECT_EQ(activator.seen_clsid, kLocalClass);
  // The hook receives the LocalServer32 default value exactly as it was stored.
  EXPECT_EQ(activator.seen_command_line, "C:\\Program Files\\Kestrin.exe");
  SetLocalServerActivator(previous);
}

TEST_F(ActivationTest, RefusesInProcessServersThatCannotBeLoaded) {
  testing::TempMachine machine;
  const std::string key = "CLSID\\" + FormatGuid(kClass) + "\\InprocServer32";
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, key, "", "C:\\WINDOWS\\system32\\Missing.dll"),
            S_OK);
  ComPtr<IUnknown> object;
  // The InprocServer32 value names a file that does not exist.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            CO_E_DLLNOTFOUND);
  // A file that is not a library at all.
  const std::string text = "not an ELF file";
  ASSERT_TRUE(WriteFileAtomically(machine.machine().fs(),
                                  machine.Host("C:\\WINDOWS\\system32\\Text.dll"), text.data(),
                                  text.size())
                  .ok());
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, key, "", "Text.dll"), S_OK);
  // A file that exists but cannot be loaded gives the same CO_E_DLLNOTFOUND as a missing one.
  EXPECT_EQ(CoCreateInstance(kClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             object.ReceiveVoid()),
            CO_E_DLLNOTFOUND);
  EXPECT_EQ(RegisterServerLibrary("C:\\WINDOWS\\system32\\Missing.dll", RegistrarAction::Register),
            CO_E_DLLNOTFOUND);
  // No failed load leaves a library counted as loaded.
  EXPECT_EQ(LoadedLibraryCount(), 0);
}

}  // namespace
}  // namespace plat
