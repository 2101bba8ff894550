// Registry scripts against a fresh machine's registry: the exact keys and values written,
// what unregistering leaves, and malformed scripts refused before anything is written.
#include "platform/com/registrar.h"

#include <gtest/gtest.h>

#include "platform/com/com_registry_internal.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using detail::ReadRegistryString;
using detail::RegistryKeyExists;

const char kScript[] = R"(
HKCR
{
  Sample.Thing.1 = s 'Thing Class'
  {
    CLSID = s '{6B1C8E5A-2F43-4C2B-9D7E-11A2B3C4D5E6}'
  }
  NoRemove CLSID
  {
    ForceRemove {6B1C8E5A-2F43-4C2B-9D7E-11A2B3C4D5E6} = s 'Thing Class'
    {
      ProgID = s 'Sample.Thing.1'
      InprocServer32 = s '%MODULE%'
      {
        val ThreadingModel = s 'Apartment'
      }
      'Implemented Categories'
      val Flags = d '0x20'
      val Count = d 7
      val Blob = b 0A0BFF
      val Quote = s 'it''s'
    }
  }
}
HKLM
{
  NoRemove SOFTWARE
  {
    NoRemove Sample
    {
      val Installed = s 'yes'
    }
  }
}
)";

const char kClassKey[] = "CLSID\\{6B1C8E5A-2F43-4C2B-9D7E-11A2B3C4D5E6}";

DWORD ReadDword(HKEY root, const std::string& path, const char* name) {
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key), 0);
  DWORD value = 0;
  DWORD size = sizeof(value);
  DWORD type = 0;
  EXPECT_EQ(RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size), 0);
  EXPECT_EQ(type, REG_DWORD);
  RegCloseKey(key);
  return value;
}

std::string Read(HKEY root, const std::string& path, const std::string& name = "") {
  std::string value;
  EXPECT_TRUE(ReadRegistryString(root, path, name, &value)) << path << " " << name;
  return value;
}

class RegistrarTest : public ::testing::Test {
 protected:
  testing::TempMachine m_machine;
  RegistrarReplacements m_replacements{{"MODULE", "C:\\WINDOWS\\system32\\Thing.dll"}};
};

TEST_F(RegistrarTest, RegistersExactKeysAndValues) {
  // ForceRemove clears what an older registration left.
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Stale", "", "x"),
            S_OK);
  ASSERT_EQ(RunRegistrarScript(kScript, RegistrarAction::Register, m_replacements), S_OK);
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "Sample.Thing.1"), "Thing Class");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, "Sample.Thing.1\\CLSID"),
            "{6B1C8E5A-2F43-4C2B-9D7E-11A2B3C4D5E6}");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32"),
            "C:\\WINDOWS\\system32\\Thing.dll");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\InprocServer32", "ThreadingModel"),
            "Apartment");
  EXPECT_EQ(Read(HKEY_CLASSES_ROOT, kClassKey, "Quote"), "it's");
  EXPECT_EQ(ReadDword(HKEY_CLASSES_ROOT, kClassKey, "Flags"), 0x20u);
  EXPECT_EQ(ReadDword(HKEY_CLASSES_ROOT, kClassKey, "Count"), 7u);
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Implemented Categories"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, std::string(kClassKey) + "\\Stale"));
  // HKCR is HKLM\SOFTWARE\Classes; REG_SZ is stored with its NUL.
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\Sample.Thing.1", 0, KEY_READ, &key), 0);
  DWORD size = 0;
  ASSERT_EQ(RegQueryValueExA(key, nullptr, nullptr, nullptr, nullptr, &size), 0);
  EXPECT_EQ(size, 12u);
  RegCloseKey(key);
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", "Installed"), "yes");
}

TEST_F(RegistrarTest, UnregisterKeepsNoRemoveKeysAndWhatOthersAdded) {
  ASSERT_EQ(RunRegistrarScript(kScript, RegistrarAction::Register, m_replacements), S_OK);
  ASSERT_EQ(detail::SetRegistryString(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}",
                                      "", "other"),
            S_OK);
  ASSERT_EQ(detail::SetRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", "Other", "kept"), S_OK);
  ASSERT_EQ(RunRegistrarScript(kScript, RegistrarAction::Unregister, m_replacements), S_OK);
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Sample.Thing.1"));
  EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, kClassKey));
  EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, "CLSID\\{00000000-0000-0000-0000-000000000001}"));
  std::string value;
  EXPECT_FALSE(ReadRegistryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", "Installed", &value));
  EXPECT_EQ(Read(HKEY_LOCAL_MACHINE, "SOFTWARE\\Sample", "Other"), "kept");
  // Unregistering twice finds nothing to remove and is not an error.
  EXPECT_EQ(RunRegistrarScript(kScript, RegistrarAction::Unregister, m_replacements), S_OK);
}

TEST_F(RegistrarTest, RefusesMalformedScriptsAndWritesNothing) {
  const char* scripts[] = {
      "HKCR { A = s 'x' ",                       // unclosed block
      "HKXX { A = s 'x' }",                      // unknown root
      "HKCR { A = s 'unterminated }",            // unterminated text
      "HKCR { A = q 'x' }",                      // unknown value type
      "HKCR { A = s x }",                        // text not quoted
      "HKCR { A = d 'zz' }",                     // bad number
      "HKCR { A = b 0A0 }",                      // odd hex digits
      "HKCR { A { val = s 'x' } }",              // value without a name
      "HKCR { NoRemove ForceRemove A }",         // two flags
      "HKCR { A = s '%UNKNOWN%' }",              // unknown replacement
      "HKCR { 'A\\B' }",                          // a path where a name belongs
      "HKCR { val A = s 'x' }",                  // a value outside a key
      "HKCR { A } }",                            // stray brace
  };
  for (const char* script : scripts) {
    std::string prefix = std::string("HKCR { Before = s 'x' }\n") + script;
    EXPECT_EQ(RunRegistrarScript(prefix, RegistrarAction::Register, m_replacements),
              DISP_E_EXCEPTION)
        << script;
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, "Before")) << script;
  }
  std::string error;
  EXPECT_EQ(CheckRegistrarScript("HKCR\n{\n  A = s 'x'\n  B = \n}", &error), DISP_E_EXCEPTION);
  EXPECT_NE(error.find("line 5"), std::string::npos) << error;
  EXPECT_EQ(CheckRegistrarScript(kScript, nullptr), S_OK);
}

TEST_F(RegistrarTest, ReportsRegistryRefusals) {
  testing::TempMachine user_machine(MachineServices{}, "[user]\nadmin=no\n");
  ASSERT_FALSE(user_machine.machine().user_is_admin());
  EXPECT_EQ(RunRegistrarScript(kScript, RegistrarAction::Register, m_replacements), E_ACCESSDENIED);
}

}  // namespace
}  // namespace plat
