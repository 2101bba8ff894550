// The identity control's dialog operations end to end through the scripted front-end, on a user
// store with restored users: the login method (the dialog filled from the user store, the choice
// going to the Login command), the user names, the password change and the certificate query.
#include "identity/control/cert_admin_operations.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/dialogs/testing/dialog_test_fixture.h"

namespace vexa {
namespace testing {
namespace {

using OperationsTest = DialogFixture;

// The login method end to end: the dialog is filled from the user store, and the name and
// password chosen go to the Login command.
struct LoginCase {
  const char* what;
  bool with_users;
  std::string proposed;
  std::vector<std::string> actions;  // after "Dialog 201"
  int code;
  std::string message;  // "-" when none is given
  bool logged_in;
};

class LoginMethodTest : public DialogFixture, public ::testing::WithParamInterface<LoginCase> {};

TEST_P(LoginMethodTest, RunsTheLoginCommandWithTheChoice) {
  const LoginCase& c = GetParam();
  Initialize();
  if (c.with_users) {
    RestoreWangAndLi();
  }
  std::vector<std::string> script = {"Dialog 201"};
  script.insert(script.end(), c.actions.begin(), c.actions.end());
  Script(script);
  const AdminResult result = AdminLogin(c.proposed);
  EXPECT_EQ(result.code, c.code);
  EXPECT_EQ(result.message.value_or("-"), c.message);
  EXPECT_EQ(LoggedIn(), c.logged_in);
  EXPECT_FALSE(HasNote(Events()));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, LoginMethodTest,
    ::testing::Values(
        LoginCase{"ProposedName", true, "王小明 ",
                  {"Expect 201 王小明", "Type 202 Wang1234", "Key 202 Enter"}, 0, "-", true},
        LoginCase{"PickedName", true, "",
                  {"Pick 201 李雷", "Type 202 Li567890", "Click 1"}, 0, "-", true},
        LoginCase{"UntrimmedTypedName", true, "",
                  {"Type 201  李雷 ", "Type 202 Li567890", "Click 1"}, 0, "-", true},
        LoginCase{"WrongPassword", true, "李雷",
                  {"Type 202 Wang1234", "Click 1"}, 2, "用户名或密码错。", false},
        LoginCase{"Cancelled", true, "王小明", {"Type 202 Wang1234", "Click 2"}, -99, "-",
                  false},
        LoginCase{"NoUsers", false, "",
                  {"Type 201 张三", "Type 202 Zhang123", "Click 1"}, 1, "用户名或密码错。",
                  false}),
    [](const ::testing::TestParamInfo<LoginCase>& param_info) { return param_info.param.what; });

TEST_F(OperationsTest, LoginWithoutTheServiceOpensNoDialog) {
  const AdminResult result = AdminLogin("王小明");
  EXPECT_EQ(result.code, -91);
  EXPECT_EQ(result.message.value_or("-"), "g_GlobalVar为空#10");
  EXPECT_TRUE(Events().empty());
}

TEST_F(OperationsTest, UserNamesComeInStoreOrder) {
  IdentityClient client;
  UserNamesResult listed = client.UserNames();
  EXPECT_EQ(listed.code, -91);
  EXPECT_EQ(listed.names.GetCount(), 0);

  Initialize();
  listed = client.UserNames();
  EXPECT_EQ(listed.code, 0);
  EXPECT_FALSE(ReportOf(listed).message.has_value());
  EXPECT_EQ(listed.names.GetCount(), 0);

  Restore("li.p12", "Li567890", "李雷", "Li567890");
  Restore("wang.p12", "Wang1234", "王小明", "Wang1234");
  listed = client.UserNames();
  ASSERT_EQ(listed.code, 0);
  ASSERT_EQ(listed.names.GetCount(), 2);
  EXPECT_EQ(listed.names.GetAt(0), "李雷");
  EXPECT_EQ(listed.names.GetAt(1), "王小明");
}

TEST_F(OperationsTest, ChangePasswdChangesTheLoggedInUsersPassword) {
  // Nobody logged in: no dialog.
  Initialize();
  RestoreWangAndLi();
  AdminResult refused = AdminChangePasswd();
  EXPECT_EQ(refused.code, -1);
  EXPECT_EQ(refused.message.value_or("-"), "用户尚未登录");
  EXPECT_TRUE(Events().empty());

  ASSERT_EQ(LoginDirectly("王小明", "Wang1234"), 0);
  // Cancel: nothing changes and no message is given.
  Script({"Dialog 212", "Type 217 Wang1234", "Click 2"});
  AdminResult cancelled = AdminChangePasswd();
  EXPECT_EQ(cancelled.code, -99);
  EXPECT_FALSE(cancelled.message.has_value());

  // A wrong old password: the command refuses it with its own code and text.
  Script({"Dialog 212", "Type 217 Wrong123", "Type 218 Newpass1", "Type 219 Newpass1",
          "Click 220"});
  AdminResult wrong = AdminChangePasswd();
  EXPECT_NE(wrong.code, 0);
  EXPECT_NE(wrong.message.value_or(""), "");

  Script({"Dialog 212", "Type 217 Wang1234", "Type 218 Newpass1", "Type 219 Newpass1",
          "Click 220"});
  AdminResult changed = AdminChangePasswd();
  EXPECT_EQ(changed.code, 0);
  EXPECT_FALSE(changed.message.has_value());
  EXPECT_NE(LoginDirectly("王小明", "Wang1234"), 0);
  EXPECT_EQ(LoginDirectly("王小明", "Newpass1"), 0);
  // Only the current user's password changed.
  EXPECT_EQ(LoginDirectly("李雷", "Li567890"), 0);
  EXPECT_FALSE(HasNote(Events()));
}

TEST_F(OperationsTest, CertQueryShowsTheCurrentUsersCertificate) {
  Initialize();
  RestoreWangAndLi();
  EXPECT_EQ(AdminCertQuery().message.value_or("-"), "用户尚未登录");

  ASSERT_EQ(LoginDirectly("王小明", "Wang1234"), 0);
  Script({"Dialog 213 证书信息", "Expect 213 王小明", "Expect 214 CN", "Expect 215",
          "Expect 217 Vexa Identity Test", "Expect 220 2020-01-01 至 2049-12-31",
          "Type 213 李雷"});  // the fields are for reading only: this ends the run
  const AdminResult result = AdminCertQuery();
  EXPECT_EQ(result.code, 0);
  const std::vector<std::string> events = Events();
  ASSERT_GE(events.size(), 2u);
  // Everything shown was as expected; the attempt to type was refused.
  EXPECT_NE(events[events.size() - 2].find("read-only"), std::string::npos)
      << events[events.size() - 2];
}

}  // namespace
}  // namespace testing
}  // namespace vexa
