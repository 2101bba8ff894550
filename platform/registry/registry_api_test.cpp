// The Windows registry calls on a temporary machine: buffer and size rules, access rights,
// HKEY_CLASSES_ROOT, handle misuse and a user without administrator rights.
#include "platform/registry/registry_api.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/kernel/handle_table.h"
#include "platform/registry/registry.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::TempMachine;

const BYTE* Bytes(const char* text) { return reinterpret_cast<const BYTE*>(text); }

// Creates sub_key under root with full access and returns the open handle.
HKEY Create(HKEY root, const char* sub_key) {
  HKEY key = nullptr;
  EXPECT_EQ(RegCreateKeyExA(root, sub_key, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << sub_key;
  return key;
}

TEST(RegistryApiTest, QueryValueFollowsTheSizeRules) {
  TempMachine temp;
  HKEY key = Create(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA");
  ASSERT_EQ(RegSetValueExA(key, "Install Path", 0, REG_SZ, Bytes("C:\\x"), 5), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, Bytes("C:\\x"), 4), ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExA(key, nullptr, 0, REG_DWORD, Bytes("\x01\0\0\0"), 4), ERROR_SUCCESS);

  DWORD type = 0;
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(key, "install path", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_SZ);
  EXPECT_EQ(size, 5u);

  BYTE buffer[16];
  std::memset(buffer, 'X', sizeof(buffer));
  size = 4;
  EXPECT_EQ(RegQueryValueExA(key, "Install Path", nullptr, &type, buffer, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 5u);
  size = 5;
  EXPECT_EQ(RegQueryValueExA(key, "Install Path", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(buffer, "C:\\x\0", 5), 0);

  // A string stored without its NUL comes back without one.
  std::memset(buffer, 'X', sizeof(buffer));
  size = sizeof(buffer);
  EXPECT_EQ(RegQueryValueExA(key, "Bare", nullptr, nullptr, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(buffer[4], 'X');

  size = sizeof(buffer);
  EXPECT_EQ(RegQueryValueExA(key, "", nullptr, &type, buffer, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);

  DWORD reserved = 0;
  EXPECT_EQ(RegQueryValueExA(key, "Bare", &reserved, nullptr, nullptr, &size),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "Bare", nullptr, nullptr, buffer, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegQueryValueExA(key, "Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegSetValueExA(key, "v", 0, REG_BINARY, nullptr, 3), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
}

TEST(RegistryApiTest, CreateKeyMakesTheWholePathAndSaysWhatItDid) {
  TempMachine temp;
  HKEY key = nullptr;
  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA\\", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_CREATED_NEW_KEY));
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "software\\qrn\\vexa", 0, nullptr, 0,
                            KEY_ALL_ACCESS, nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));

  // Relative to an open key, and "" opens the key itself again.
  HKEY sub = Create(key, "servers");
  HKEY same = nullptr;
  EXPECT_EQ(RegOpenKeyExA(sub, "", 0, KEY_READ, &same), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA\\servers\\", 0, KEY_READ, &same),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(same), ERROR_SUCCESS);
  HKEY missing = reinterpret_cast<HKEY>(&disposition);
  EXPECT_EQ(RegOpenKeyExA(key, "nope", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(missing, nullptr);
  for (HKEY open : {key, sub}) {
    EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
  }
}

TEST(RegistryApiTest, EnumerationFollowsBufferRules) {
  TempMachine temp;
  HKEY key = Create(HKEY_CURRENT_USER, "E");
  for (const char* name : {"second", "first"}) {
    RegCloseKey(Create(key, name));
    ASSERT_EQ(RegSetValueExA(key, name, 0, REG_BINARY, Bytes("12345678"), 8), ERROR_SUCCESS);
  }
  char name[16];
  BYTE data[16];
  DWORD name_size = 6;  // "second" needs 7 with its NUL
  DWORD size = sizeof(data);
  DWORD type = 0;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, &type, data, &size), ERROR_MORE_DATA);
  name_size = 7;
  size = 7;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, &type, data, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, 8u);
  name_size = 7;
  EXPECT_EQ(RegEnumValueA(key, 0, name, &name_size, nullptr, &type, data, &size), ERROR_SUCCESS);
  EXPECT_STREQ(name, "second");
  EXPECT_EQ(name_size, 6u);
  EXPECT_EQ(type, REG_BINARY);
  name_size = sizeof(name);
  EXPECT_EQ(RegEnumValueA(key, 1, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "first");
  name_size = sizeof(name);
  EXPECT_EQ(RegEnumValueA(key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  FILETIME time{1, 1};
  name_size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(key, 1, name, &name_size, nullptr, nullptr, nullptr, &time),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "first");
  EXPECT_EQ(time.dwLowDateTime, 0u);
  name_size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(key, 2, name, &name_size, nullptr, nullptr, nullptr, nullptr),
            ERROR_NO_MORE_ITEMS);

  DWORD subkeys = 0;
  DWORD values = 0;
  DWORD longest_name = 0;
  DWORD longest_data = 0;
  EXPECT_EQ(RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, &values,
                             &longest_name, &longest_data, nullptr, nullptr),
            ERROR_SUCCESS);
  EXPECT_EQ(subkeys, 2u);
  EXPECT_EQ(values, 2u);
  EXPECT_EQ(longest_name, 6u);
  EXPECT_EQ(longest_data, 8u);
  RegCloseKey(key);
}

class OtherKernelObject final : public KernelObject {
 public:
  const char* KindName() const override { return "event"; }
};

TEST(RegistryApiTest, MisusedHandlesGiveInvalidHandle) {
  TempMachine temp;
  HKEY closed = Create(HKEY_CURRENT_USER, "H");
  ASSERT_EQ(RegCloseKey(closed), ERROR_SUCCESS);
  int local = 0;
  HANDLE event = ProcessHandles().Insert(std::make_shared<OtherKernelObject>());
  HKEY bad_keys[] = {closed,
                     nullptr,
                     reinterpret_cast<HKEY>(&local),
                     reinterpret_cast<HKEY>(std::uintptr_t{0x1234}),
                     HKEY_USERS,
                     reinterpret_cast<HKEY>(event)};
  for (HKEY bad : bad_keys) {
    HKEY out = nullptr;
    DWORD size = 0;
    char name[8];
    DWORD name_size = sizeof(name);
    EXPECT_EQ(RegOpenKeyExA(bad, "x", 0, KEY_READ, &out), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExA(bad, "x", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &out, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(bad, "v", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegSetValueExA(bad, "v", 0, REG_SZ, Bytes("x"), 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteValueA(bad, "v"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegDeleteKeyA(bad, "x"), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumValueA(bad, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegEnumKeyExA(bad, 0, name, &name_size, nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
  }
  // RegCloseKey left the other kind of handle open.
  EXPECT_TRUE(ProcessHandles().Get<OtherKernelObject>(event).ok());
  EXPECT_TRUE(ProcessHandles().Close(event).ok());
  EXPECT_EQ(RegCloseKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
}

TEST(RegistryApiTest, HandlesKeepTheRightsTheyWereOpenedWith) {
  TempMachine temp;
  RegCloseKey(Create(HKEY_CURRENT_USER, "R\\existing"));
  HKEY reader = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "R", 0, KEY_READ, &reader), ERROR_SUCCESS);
  HKEY out = nullptr;
  EXPECT_EQ(RegSetValueExA(reader, "v", 0, REG_SZ, Bytes("x"), 1), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteValueA(reader, "v"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(reader, "new", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(reader, "existing", 0, nullptr, 0, KEY_READ, nullptr, &out, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(out);

  HKEY writer = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "R", 0, KEY_WRITE, &writer), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueExA(writer, "v", 0, REG_SZ, Bytes("x"), 1), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(writer, "v", nullptr, nullptr, nullptr, &size), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegQueryValueExA(reader, "v", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
  RegCloseKey(reader);
  RegCloseKey(writer);
}

TEST(RegistryApiTest, DeletedKeysAndKeysWithSubkeys) {
  TempMachine temp;
  HKEY parent = Create(HKEY_CURRENT_USER, "D");
  HKEY child = Create(parent, "child");
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "D"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, "child"), ERROR_SUCCESS);
  DWORD size = 0;
  EXPECT_EQ(RegQueryValueExA(child, "v", nullptr, nullptr, nullptr, &size), ERROR_KEY_DELETED);
  EXPECT_EQ(RegSetValueExA(child, "v", 0, REG_SZ, Bytes("x"), 1), ERROR_KEY_DELETED);
  EXPECT_EQ(RegDeleteKeyA(parent, "child"), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, ""), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(parent, ""), ERROR_SUCCESS);  // the key of the handle itself
  EXPECT_EQ(RegCloseKey(child), ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(parent), ERROR_SUCCESS);
}

TEST(RegistryApiTest, ClassesRootIsSoftwareClassesOfTheMachine) {
  TempMachine temp;
  HKEY clsid = Create(HKEY_CLASSES_ROOT, "CLSID\\{0001}\\InprocServer32");
  ASSERT_EQ(RegSetValueExA(clsid, "", 0, REG_SZ, Bytes("VEXA.dll"), 9), ERROR_SUCCESS);
  RegCloseKey(clsid);
  HKEY machine = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Classes\\CLSID\\{0001}\\InprocServer32",
                          0, KEY_READ, &machine),
            ERROR_SUCCESS);
  char text[16];
  DWORD size = sizeof(text);
  EXPECT_EQ(RegQueryValueExA(machine, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &size),
            ERROR_SUCCESS);
  EXPECT_STREQ(text, "VEXA.dll");
  RegCloseKey(machine);
  char name[16];
  DWORD name_size = sizeof(name);
  EXPECT_EQ(RegEnumKeyExA(HKEY_CLASSES_ROOT, 0, name, &name_size, nullptr, nullptr, nullptr,
                          nullptr),
            ERROR_SUCCESS);
  EXPECT_STREQ(name, "CLSID");
  EXPECT_EQ(RegDeleteKeyA(HKEY_CLASSES_ROOT, ""), ERROR_ACCESS_DENIED);
}

TEST(RegistryApiTest, UserWithoutAdministratorRightsReadsButCannotChangeLocalMachine) {
  TempMachine temp({}, "[user]\nname=vexa\nadmin=no\n");
  {
    // The administrator who installed the product left a value behind.
    auto admin = NewMachineRegistry(temp.machine().fs(), temp.root() + "/registry", true);
    ASSERT_TRUE(admin->CreateKey(RegistryHive::LocalMachine, "SOFTWARE\\QRN\\VEXA").ok());
    ASSERT_TRUE(admin->SetValue(RegistryHive::LocalMachine, "SOFTWARE\\QRN\\VEXA", "Install Path",
                                REG_SZ, "C:\\x")
                    .ok());
  }
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA", 0, KEY_ALL_ACCESS, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA", 0, KEY_WRITE, &key),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(key, nullptr);
  EXPECT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\New", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID", 0, nullptr, 0, KEY_READ, nullptr, &key,
                            nullptr),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueExA(HKEY_LOCAL_MACHINE, "v", 0, REG_SZ, Bytes("x"), 1),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA"), ERROR_ACCESS_DENIED);

  DWORD disposition = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA", 0, nullptr, 0, KEY_READ,
                            nullptr, &key, &disposition),
            ERROR_SUCCESS);
  EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
  char text[16];
  DWORD size = sizeof(text);
  EXPECT_EQ(RegQueryValueExA(key, "Install Path", nullptr, nullptr, reinterpret_cast<BYTE*>(text),
                             &size),
            ERROR_SUCCESS);
  EXPECT_EQ(size, 4u);
  RegCloseKey(key);

  // The user's own hive stays writable.
  HKEY user = Create(HKEY_CURRENT_USER, "SOFTWARE\\QRN\\VEXA");
  EXPECT_EQ(RegSetValueExA(user, "Install Path", 0, REG_SZ, Bytes("C:\\y"), 5), ERROR_SUCCESS);
  RegCloseKey(user);
}

}  // namespace
}  // namespace plat

namespace plat {
namespace {

TEST(RegistryApiTest, DeleteTreeTakesEveryKeyBelowAndNothingBeside) {
  TempMachine temp;
  for (const char* path : {"SOFTWARE\\QRN\\VEXA\\servers\\a", "SOFTWARE\\QRN\\VEXA\\b",
                           "SOFTWARE\\QRN\\Other"}) {
    HKEY key = Create(HKEY_LOCAL_MACHINE, path);
    ASSERT_EQ(RegSetValueExA(key, "v", 0, REG_SZ, Bytes("x"), 2), ERROR_SUCCESS);
    RegCloseKey(key);
  }
  EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA"), ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "software\\qrn\\vexa"), ERROR_SUCCESS);
  HKEY key = nullptr;
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA", 0, KEY_READ, &key),
            ERROR_FILE_NOT_FOUND);
  ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\Other", 0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_EQ(RegDeleteTreeA(HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA"), ERROR_FILE_NOT_FOUND);
}

}  // namespace
}  // namespace plat
