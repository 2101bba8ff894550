// VEXAClient.dll as the installer leaves it: registered from its own script into the machine's
// registry, created by ProgID through InprocServer32 as a browser creates it, and unregistered.
#include <gtest/gtest.h>

#include <string>

#include "channel/control/chunnel_interface.h"
#include "platform/com/activation.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/component_categories.h"
#include "platform/com/inproc_server.h"
#include "platform/com/site.h"
#include "tests/channel/channel_fixture.h"
#include "tools/portal/portal_machine.h"

namespace vexaclient {
namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom
using detail::ReadRegistryString;
using detail::RegistryKeyExists;
using testing::Var;

// The control's class key under HKEY_CLASSES_ROOT.
const std::string kClassKey = "CLSID\\{B433E821-A29D-4FEB-A575-CB44A80E6653}";
// The path that registration writes under InprocServer32.
constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\VEXAClient.dll";

std::string Value(const std::string& key, const char* name = "") {
  std::string value;
  // An absent key or value reads as "<missing>", so a comparison failure names the gap.
  return ReadRegistryString(HKEY_CLASSES_ROOT, key, name, &value) ? value : "<missing>";
}

class VexaClientLibraryTest : public testing::ChannelFixture {};

TEST_F(VexaClientLibraryTest, RegistersTheControlSafeForPagesAndUnregistersIt) {
  ASSERT_EQ(portal::InstallChannelLibrary(m_temp.machine(), VEXACLIENT_LIBRARY_FILE), "");
  EXPECT_EQ(Value("VEXAClient.Chunnel\\CLSID"), "{B433E821-A29D-4FEB-A575-CB44A80E6653}");
  EXPECT_EQ(Value("VEXAClient.Chunnel\\CurVer"), "VEXAClient.Chunnel.1");
  EXPECT_EQ(Value(kClassKey), "Chunnel Class");
  EXPECT_EQ(Value(kClassKey + "\\InprocServer32"), kLibrary);
  EXPECT_EQ(Value(kClassKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_EQ(Value(kClassKey + "\\ToolboxBitmap32"), std::string(kLibrary) + ", 102");
  EXPECT_EQ(Value(kClassKey + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(Value(kClassKey + "\\TypeLib"), "{FEEB88BE-F820-4A06-9C5E-83A79764762D}");
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey + "\\Control"));
  // Both categories must be listed under Implemented Categories, each keyed by its formatted GUID.
  for (const CATID& category : {CATID_SafeForScripting, CATID_SafeForInitializing}) {
    EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT,
                                  kClassKey + "\\Implemented Categories\\" + FormatGuid(category)));
  }
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT,
                                "TypeLib\\{FEEB88BE-F820-4A06-9C5E-83A79764762D}"));

  // Unregistering through the library's path removes both the class key and the ProgID key.
  ASSERT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Unregister), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "VEXAClient.Chunnel"));
}

TEST_F(VexaClientLibraryTest, ThePagesControlComesFromTheLibrary) {
  ASSERT_EQ(portal::InstallChannelLibrary(m_temp.machine(), VEXACLIENT_LIBRARY_FILE), "");
  CLSID clsid = GUID_NULL;
  // The class is resolved from its ProgID, as a browser does.
  ASSERT_EQ(CLSIDFromProgID(u"VEXAClient.Chunnel", &clsid), S_OK);
  for (const char16_t* site : {kPortalPage, u"http://elsewhere.example/"}) {
    ComPtr<IDispatch> control;
    ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               control.ReceiveVoid()),
              S_OK);
    ComPtr<IObjectWithSiteUrl> with_site;
    ASSERT_EQ(control->QueryInterface(IID_IObjectWithSiteUrl, with_site.ReceiveVoid()), S_OK);
    // The site is set before any call, because each method checks it.
    ASSERT_EQ(with_site->SetSiteUrl(site), S_OK);
    Var function(static_cast<LONG>(1001));
    Var parameter, result, error, code;
    const HRESULT hr = Call(control.get(), "InvokeFunc", {&function, &parameter, &result, &error},
                            &code);
    // A pointer comparison is enough here, since site iterates over the same two pointers.
    if (site == kPortalPage) {
      EXPECT_EQ(hr, S_OK);
      EXPECT_EQ(ReadGbk(*result), "1");
    } else {
      EXPECT_EQ(hr, E_ACCESSDENIED);
      EXPECT_EQ(result.vt(), VT_EMPTY);
    }
  }
  // The loop's controls are released by now, so COM may unload the library.
  CoFreeUnusedLibraries();
}

}  // namespace
}  // namespace vexaclient
