// Tests of the typed client: with stub command sets, how it fills the records (field cuts, paths
// refused rather than cut) and reports the commands' texts; with the real commands, the current
// user.
#include "identity/service/identity_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/core/record_fields.h"
#include "identity/core/testing/stub_command_set.h"
#include "identity/service/identity_service.h"
#include "identity/store/user_store.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;
using testing::ResetGlobalStateOnExit;

std::string Repeat(const std::string& head, const std::string& text, int times) {
  std::string out = head;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

TEST(IdentityClientTest, FillsTheRecordAndReportsTheCommandsText) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  IdentityClient client;
  IdentityResult result = client.CertImport("C:\\a.pfx", "name", plat::SecretBytes{'p'},
                                            plat::SecretBytes{'q'});
  EXPECT_EQ(result.code, kResultNoGlobalState);
  EXPECT_EQ(result.message, "g_GlobalVar为空#6");

  CertImportInput seen_import{};
  CertExportInput seen_export{};
  std::int32_t answer = 0;
  std::vector<testing::StubCall> calls;
  IdentityService().SetCommandSets(
      testing::StubCommandSets(&calls, [&](std::int32_t id, void* input, void* output) {
        if (id == kCmdCertImport) {
          seen_import = *static_cast<CertImportInput*>(input);
        } else {
          seen_export = *static_cast<CertExportInput*>(input);
        }
        SetOutputResult(output, kMessageBytes, answer, answer == 0 ? "" : "用户密码错");
      }));
  ASSERT_EQ(client.Initialize().code, kInitOk);

  const std::string name = Repeat("a", "汉", 40);
  const std::string password = Repeat("a", "汉", 9);
  plat::SecretBytes secret(password.begin(), password.end());
  const std::string path = "C:\\Documents and Settings\\vexa\\" + std::string(200, 'b') + ".pfx";

  result = client.CertImport(path, name, secret, plat::SecretBytes{'n', 'e', 'w'});
  EXPECT_EQ(result.code, 0);
  EXPECT_EQ(result.message, "") << "a success hands no text back";
  EXPECT_EQ(FieldText(seen_import.backup_path), path) << "paths are not cut";
  EXPECT_EQ(FieldText(seen_import.user_name), name.substr(0, 63)) << "cut at a character";
  EXPECT_EQ(FieldText(seen_import.backup_password), password.substr(0, 16))
      << "passwords are cut at exactly 16 bytes, as the stored keys were";
  EXPECT_EQ(FieldText(seen_import.new_password), "new");

  answer = 2;
  result = client.CertExport(path, secret);
  EXPECT_EQ(result.code, 2);
  EXPECT_EQ(result.message, "用户密码错");
  EXPECT_EQ(FieldText(seen_export.backup_path), path);
  EXPECT_EQ(FieldText(seen_export.password), password.substr(0, 16));

  // A path that does not fit would name another file: refused before anything runs.
  calls.clear();
  const std::string too_long = "C:\\" + std::string(kBackupPathBytes, 'c');
  result = client.CertImport(too_long, name, secret, secret);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.message, "打开文件出错,请检查文件路径");
  result = client.CertExport(too_long, secret);
  EXPECT_EQ(result.code, -1);
  EXPECT_EQ(result.message, "创建文件出错,请检查文件路径");
  EXPECT_TRUE(calls.empty());
}

TEST(IdentityClientTest, CurrentUserNeedsALiveCurrentUser) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  ResetIdentityServiceForTesting();  // the real commands, whatever an earlier test registered
  IdentityClient client;
  CurrentUserResult current = client.CurrentUser();
  EXPECT_EQ(current.code, -1) << "no state is no current user";
  EXPECT_EQ(current.message, "用户信息获取失败");
  EXPECT_EQ(current.user_name, "");

  ASSERT_EQ(client.Initialize().code, kInitOk);
  current = client.CurrentUser();
  EXPECT_EQ(current.code, -1);
  EXPECT_EQ(current.message, "用户信息获取失败");

  User& users = IdentityService().GetGlobalVar()->Users();
  ScopedUserRecord record;
  SetUserName(record.get(), "张三");
  ASSERT_TRUE(users.Add(record.get()));
  ASSERT_TRUE(users.SetUser(UserNoText(*record)));
  current = client.CurrentUser();
  EXPECT_EQ(current.code, 0);
  EXPECT_EQ(current.user_name, "张三");
  EXPECT_EQ(current.message, "");
}

// The process's service comes with the real commands registered, once, and the reset for tests
// puts them back after a test registered stubs.
TEST(IdentityServiceTest, RegistersTheIdentityCommandsOnTheProcessState) {
  GlobalState& service = IdentityService();
  EXPECT_EQ(&service, &IdentityService());
  auto real_sets = [&] {
    const CommandSets& sets = service.GetCommandSets();
    return sets.user_manage && sets.login_commands && sets.free_buffer && sets.verify_signature;
  };
  EXPECT_TRUE(real_sets());
  EXPECT_EQ(nullptr, service.GetGlobalVar());

  std::vector<testing::StubCall> calls;
  service.SetCommandSets(testing::StubCommandSets(&calls));
  EXPECT_FALSE(real_sets());
  TempMachine temp;
  ResetIdentityServiceForTesting();
  EXPECT_TRUE(real_sets());
}

}  // namespace
}  // namespace vexa
