// Type-library registration from descriptions and the built-in categories manager: the keys
// other tools read, and their removal.
#include "platform/com/type_library.h"

#include <gtest/gtest.h>

#include "platform/com/activation.h"
#include "platform/com/com_registry_internal.h"
#include "platform/com/component_categories.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using detail::ReadRegistryString;
using detail::RegistryKeyExists;

constexpr GUID kLibrary = GuidLiteral("{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}");
constexpr IID kInterface = GuidLiteral("{C314F0A9-CAA9-4329-9F38-C382DA32B827}");
constexpr CLSID kClass = GuidLiteral("{A1B311EC-0F6B-48EC-816D-105088A17D9B}");

std::string Read(const std::string& path, const std::string& name = "") {
  std::string value;
  EXPECT_TRUE(ReadRegistryString(HKEY_CLASSES_ROOT, path, name, &value)) << path;
  return value;
}

TEST(TypeLibraryTest, RegistersLibraryAndInterfaceKeys) {
  testing::TempMachine machine;
  TypeLibraryDescription library;
  library.libid = kLibrary;
  library.name = "VEXALib";
  library.help_string = "VEXA 1.0 Type Library";
  library.major = 1;
  library.minor = 10;
  TypeDescription described;
  described.iid = kInterface;
  described.name = "ICertAdmin";
  library.interfaces.push_back(described);
  ASSERT_EQ(RegisterTypeLibrary(library, "C:\\WINDOWS\\system32\\VEXA.dll"), S_OK);
  const std::string version = "TypeLib\\{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}\\1.a";
  EXPECT_EQ(Read(version), "VEXA 1.0 Type Library");
  EXPECT_EQ(Read(version + "\\0\\win32"), "C:\\WINDOWS\\system32\\VEXA.dll");
  EXPECT_EQ(Read(version + "\\FLAGS"), "0");
  EXPECT_EQ(Read(version + "\\HELPDIR"), "C:\\WINDOWS\\system32");
  const std::string interface = "Interface\\{C314F0A9-CAA9-4329-9F38-C382DA32B827}";
  EXPECT_EQ(Read(interface), "ICertAdmin");
  EXPECT_EQ(Read(interface + "\\ProxyStubClsid32"), "{00020424-0000-0000-C000-000000000046}");
  EXPECT_EQ(Read(interface + "\\TypeLib"), "{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}");
  EXPECT_EQ(Read(interface + "\\TypeLib", "Version"), "1.a");

  ASSERT_EQ(UnRegisterTypeLibrary(library), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "TypeLib\\{ABA52F06-B32D-4809-AB12-EB0BBF3C87CD}"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, interface));
  EXPECT_EQ(UnRegisterTypeLibrary(library), S_OK);
}

TEST(ComponentCategoriesTest, MarksAndUnmarksClassesThroughTheBuiltInManager) {
  testing::TempMachine machine;
  struct Apartment {
    Apartment() { CoInitialize(nullptr); }
    ~Apartment() { CoUninitialize(); }
  } apartment;
  ComPtr<ICatRegister> categories;
  ASSERT_EQ(CoCreateInstance(CLSID_StdComponentCategoriesMgr, nullptr, CLSCTX_INPROC_SERVER,
                             IID_ICatRegister, categories.ReceiveVoid()),
            S_OK);
  CATEGORYINFO info{};
  info.catid = CATID_SafeForScripting;
  info.lcid = 0x409;
  // An unterminated description longer than 127 units is cut at 127.
  for (OLECHAR& unit : info.szDescription) {
    unit = u'x';
  }
  ASSERT_EQ(categories->RegisterCategories(1, &info), S_OK);
  EXPECT_EQ(Read("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"),
            std::string(127, 'x'));

  CATID both[] = {CATID_SafeForScripting, CATID_SafeForInitializing};
  ASSERT_EQ(categories->RegisterClassImplCategories(kClass, 2, both), S_OK);
  const std::string implemented = "CLSID\\{A1B311EC-0F6B-48EC-816D-105088A17D9B}\\Implemented Categories";
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + "\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
  ASSERT_EQ(categories->UnRegisterClassImplCategories(kClass, 1, both), S_OK);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented + "\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
  ASSERT_EQ(categories->UnRegisterClassImplCategories(kClass, 2, both), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, implemented));
  EXPECT_EQ(categories->UnRegisterClassImplCategories(kClass, 1, both), S_OK);
  ComPtr<IDispatch> wrong;
  EXPECT_EQ(categories.As(IID_IDispatch, &wrong), E_NOINTERFACE);
}

}  // namespace
}  // namespace plat
