// The server list under HKEY_LOCAL_MACHINE: what is written reads back in order, where loading
// stops, the 1024-byte limit, a user without administrator rights and a value that cannot be set.
#include "foundation/server_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/registry/registry.h"
#include "platform/registry/registry_api.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

constexpr char kServers[] = "SOFTWARE\\QRN\\VEXA\\servers";

void PutServerValue(const std::string& name, const std::string& data) {
  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, kServers, 0, nullptr, 0,
                                  plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
            plat::ERROR_SUCCESS);
  ASSERT_EQ(plat::RegSetValueExA(key, name.c_str(), 0, plat::REG_BINARY,
                                 reinterpret_cast<const plat::BYTE*>(data.data()),
                                 static_cast<plat::DWORD>(data.size())),
            plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

bool KeyExists(const char* path) {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, path, 0, plat::KEY_READ, &key) !=
      plat::ERROR_SUCCESS) {
    return false;
  }
  plat::RegCloseKey(key);
  return true;
}

std::string MemoryBytes(std::uint32_t first, std::uint32_t second) {
  char bytes[8];
  std::memcpy(bytes, &first, 4);
  std::memcpy(bytes + 4, &second, 4);
  return std::string(bytes, 8);
}

TEST(ServerListTest, SavedServersLoadBackWithTheirBytes) {
  TempMachine temp;
  EXPECT_EQ(SaveServerEntry("ca.example", 0x01020304u, 0xA0B0C0D0u), 0);
  EXPECT_EQ(SaveServerEntry("ra.example", 7u, 0u), 0);

  ServerMap loaded{{"kept", "old"}};
  EXPECT_EQ(LoadServerList(loaded), 0);
  ServerMap added{{"kept", "old"}};
  AddServerEntry(added, "ca.example", 0x01020304u, 0xA0B0C0D0u);
  AddServerEntry(added, "ra.example", 7u, 0u);
  EXPECT_EQ(loaded, added);
  EXPECT_EQ(loaded["ca.example"], MemoryBytes(0x01020304u, 0xA0B0C0D0u));

  // Saving again replaces the bytes.
  EXPECT_EQ(SaveServerEntry("CA.EXAMPLE", 1u, 1u), 0);
  ServerMap reloaded;
  EXPECT_EQ(LoadServerList(reloaded), 0);
  EXPECT_EQ(reloaded["ca.example"], MemoryBytes(1u, 1u));
}

TEST(ServerListTest, WriteProductValueTakesAtMost1024Bytes) {
  TempMachine temp;
  EXPECT_EQ(WriteProductValue("big", std::string(1025, 'b'), "limits"), -1);
  EXPECT_FALSE(KeyExists("SOFTWARE\\QRN\\VEXA\\limits"));  // nothing was touched
  EXPECT_EQ(WriteProductValue("big", std::string(1024, 'b'), "limits"), 0);
  EXPECT_EQ(WriteProductValue("top", "t", ""), 0);  // "" names the product key itself

  plat::HKEY key = nullptr;
  ASSERT_EQ(plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA\\limits", 0,
                                plat::KEY_READ, &key),
            plat::ERROR_SUCCESS);
  plat::DWORD type = 0;
  plat::DWORD size = 0;
  EXPECT_EQ(plat::RegQueryValueExA(key, "big", nullptr, &type, nullptr, &size),
            plat::ERROR_SUCCESS);
  EXPECT_EQ(type, plat::REG_BINARY);
  EXPECT_EQ(size, 1024u);
  plat::RegCloseKey(key);
  ASSERT_EQ(plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\QRN\\VEXA", 0,
                                plat::KEY_READ, &key),
            plat::ERROR_SUCCESS);
  EXPECT_EQ(plat::RegQueryValueExA(key, "top", nullptr, nullptr, nullptr, &size),
            plat::ERROR_SUCCESS);
  plat::RegCloseKey(key);
}

TEST(ServerListTest, LoadingStopsAtTheFirstUnusableValue) {
  struct Case {
    const char* what;
    std::string name;
    std::string data;
  } stoppers[] = {
      {"one-character name", "x", "12345678"},
      {"empty name", "", "12345678"},
      {"data over 256 bytes", "big", std::string(257, 'd')},
      {"name of 256 bytes", std::string(256, 'n'), "12345678"},
  };
  for (const Case& c : stoppers) {
    TempMachine temp;
    PutServerValue("first", "11111111");
    PutServerValue("second", std::string(256, 's'));  // exactly fits
    PutServerValue(c.name, c.data);
    PutServerValue("after", "22222222");
    ServerMap servers;
    EXPECT_EQ(LoadServerList(servers), 0) << c.what;
    EXPECT_EQ(servers, (ServerMap{{"first", "11111111"}, {"second", std::string(256, 's')}}))
        << c.what;
  }
}

TEST(ServerListTest, MissingListGivesMinusOneAndDeleteRemovesIt) {
  TempMachine temp;
  ServerMap servers{{"kept", "old"}};
  EXPECT_EQ(LoadServerList(servers), -1);
  EXPECT_EQ(servers, (ServerMap{{"kept", "old"}}));
  DeleteServerList();  // no product key: nothing happens

  ASSERT_EQ(SaveServerEntry("ca.example", 1u, 2u), 0);
  DeleteServerList();
  EXPECT_FALSE(KeyExists(kServers));
  EXPECT_TRUE(KeyExists("SOFTWARE\\QRN\\VEXA"));
  EXPECT_EQ(LoadServerList(servers), -1);
  DeleteServerList();
}

TEST(ServerListTest, UserWithoutAdministratorRightsReadsTheListOnly) {
  TempMachine temp({}, "[user]\nname=vexa\nadmin=no\n");
  {
    auto admin = plat::NewMachineRegistry(temp.machine().fs(), temp.root() + "/registry", true);
    ASSERT_TRUE(admin->CreateKey(plat::RegistryHive::LocalMachine, kServers).ok());
    ASSERT_TRUE(admin->SetValue(plat::RegistryHive::LocalMachine, kServers, "ca.example",
                                plat::REG_BINARY, MemoryBytes(1u, 2u))
                    .ok());
  }
  EXPECT_EQ(SaveServerEntry("ra.example", 3u, 4u), -1);
  EXPECT_EQ(WriteProductValue("v", "x", "servers"), -1);
  ServerMap servers;
  EXPECT_EQ(LoadServerList(servers), 0);
  EXPECT_EQ(servers, (ServerMap{{"ca.example", MemoryBytes(1u, 2u)}}));
  DeleteServerList();
  EXPECT_TRUE(KeyExists(kServers));
}

TEST(ServerListTest, ValueThatCannotBeSetGivesMinusTwo) {
  auto host = plat::NewHostFileSystem();
  plat::testing::FaultyFileSystem faulty(*host);
  plat::MachineServices services;
  services.fs = &faulty;
  TempMachine temp(services);
  ASSERT_EQ(SaveServerEntry("ca.example", 1u, 2u), 0);  // the key exists from now on
  plat::testing::FaultPlan plan;
  plan.ops = {plat::testing::FileOp::Rename};
  plan.path_contains = "HKLM.hive";
  plan.repeat = plat::testing::FaultRepeat::FromThenOn;
  plan.error = plat::kErrorDiskFull;
  faulty.Arm(plan);
  EXPECT_EQ(SaveServerEntry("ra.example", 3u, 4u), -2);
  faulty.Disarm();
  ServerMap servers;
  EXPECT_EQ(LoadServerList(servers), 0);
  EXPECT_EQ(servers.count("ra.example"), 0u);
}

}  // namespace
}  // namespace vexa
