// The import wizard driven by the scripted front-end through a real restore: the wizard's pages,
// their checks and messages, the browse dialog, and what the user store holds afterwards.
#include "identity/dialogs/cert_import_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/dialogs/testing/wizard_test_fixture.h"
#include "identity/service/identity_client.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace testing {
namespace {

using Lines = std::vector<std::string>;

Lines Join(std::initializer_list<Lines> parts) {
  Lines all;
  for (const Lines& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

const Lines kExplanationOk = {"Dialog 105", "Click 1"};

// From the wizard's start to the identity page with the backup at path.
Lines ToIdentityPage(const std::string& path = kWangBackupPath) {
  return {"Wizard 证书输入向导", "Type 203 " + path, "Click Next"};
}
// Fills the identity page and presses Next.
Lines Identity(const std::string& name, const std::string& backup_password,
               const std::string& login_password, const std::string& confirmation) {
  return {"Type 201 " + name, "Type 210 " + backup_password, "Type 211 " + login_password,
          "Type 212 " + confirmation, "Click Next"};
}
// From the wizard's start to the result page, restoring wang with the login password Secret99.
Lines ToResultPage(const std::string& path = kWangBackupPath) {
  return Join({ToIdentityPage(path), Identity(kWangName, kWangBackupPassword, "Secret99",
                                              "Secret99")});
}

class ImportWizardTest : public WizardFixture {
 protected:
  // Runs the wizard alone; its success flag. The result page's fields are kept in m_fields.
  bool RunWizard() {
    CCertImportWizard wizard;
    wizard.DoModal();
    m_fields = wizard.GetResultPage().fields();
    m_banner = wizard.surface();
    return wizard.succeeded();
  }
  int LoginCode(const std::string& name, const std::string& password) {
    return IdentityClient().Login(name, SecretOf(password)).code;
  }

  std::array<std::string, kSummaryFieldCount> m_fields;
  std::shared_ptr<plat::Raster> m_banner;
};

TEST_F(ImportWizardTest, RestoresTheBackupAndShowsItsCertificate) {
  PutWangBackup();
  Script(Join({ToResultPage(), {"Expect 213 王小明", "Click Finish"}}));

  ASSERT_TRUE(RunWizard()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(kWangName, CurrentUserName());
  EXPECT_EQ(1, UserCount());
  const std::array<std::string, kSummaryFieldCount> expected = {
      kWangName, "CN", "", "", "Vexa Identity Test", "", "", "2020-01-01 至 2049-12-31"};
  EXPECT_EQ(expected, m_fields);
  // The restored user logs in with the new password, not with the backup's.
  EXPECT_EQ(0, LoginCode(kWangName, "Secret99"));
  EXPECT_NE(0, LoginCode(kWangName, kWangBackupPassword));
}

TEST_F(ImportWizardTest, SheetPaintsItsBannerAtTheTopLeft) {
  Script({"Wizard 证书输入向导", "Click Cancel"});
  EXPECT_FALSE(RunWizard());
  ExpectBanner(m_banner.get(), 0x00A05020u);
}

// RunCertImportWizard: the explanation dialog, however it is closed, then the wizard; 0 only when
// the wizard reached its result page.
struct RunCase {
  const char* name;
  Lines lines;
  int expected;
  int users_after;
};

class RunCertImportWizardTest : public WizardFixture,
                            public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCertImportWizardTest, AnswersAsTheWizardEnded) {
  const RunCase& c = GetParam();
  PutWangBackup();
  Script(c.lines);
  EXPECT_EQ(c.expected, RunCertImportWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(c.users_after, UserCount());
  EXPECT_EQ(c.users_after == 1 ? std::string(kWangName) : std::string(), CurrentUserName());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RunCertImportWizardTest,
    ::testing::Values(
        RunCase{"Finished",
                  Join({{"Dialog 105",
                         "Expect 224     证书恢复是证书备份的反向功能。选择所要恢复的证书文件，并输入"
                         "备份证书时的登录密码。",
                         "Click 1"},
                        ToResultPage(),
                        {"Click Finish"}}),
                  kWizardSucceeded, 1},
        RunCase{"ExplanationClosed", Join({{"Dialog 105", "Close"}, ToResultPage(),
                                             {"Click Finish"}}),
                  kWizardSucceeded, 1},
        RunCase{"CancelOnFilePage", Join({kExplanationOk, {"Wizard 证书输入向导", "Click Cancel"}}),
                  kWizardCancelled, 0},
        RunCase{"CancelOnIdentityPage",
                  Join({kExplanationOk, ToIdentityPage(), {"Type 201 王小明", "Click Cancel"}}),
                  kWizardCancelled, 0},
        // The user is restored once the result page shows: Cancel there still reports success.
        RunCase{"CancelOnResultPage", Join({kExplanationOk, ToResultPage(), {"Click Cancel"}}),
                  kWizardSucceeded, 1},
        RunCase{"BackToFilePageThenCancel",
                  Join({kExplanationOk, ToIdentityPage(),
                        {"Click Back", "Expect 203 C:\\backup\\wang.p12", "Click Cancel"}}),
                  kWizardCancelled, 0}),
    [](const ::testing::TestParamInfo<RunCase>& case_info) { return case_info.param.name; });

// A page that refuses Next shows its message and stays: after the message the page's own
// control is still there to be checked, and nothing is restored.
struct RefusalCase {
  const char* name;
  Lines lines;  // from the wizard's start up to the refused Next
  ShownMessage message;
  Lines after;  // checks on the page that stayed
};

class ImportRefusalTest : public ImportWizardTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ImportRefusalTest, ShowsTheMessageAndStays) {
  const RefusalCase& c = GetParam();
  PutWangBackup();
  Script(Join({c.lines, {"MessageBox IDOK"}, c.after, {"Click Cancel"}}));
  EXPECT_FALSE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_EQ(std::vector<ShownMessage>{c.message}, Messages());
  EXPECT_EQ(0, UserCount());
}

// A Windows path of exactly length bytes ending in "\\wang.p12", in folders of up to 59 bytes.
std::string LongPath(std::size_t length) {
  std::string path = "C:\\backup\\";
  std::size_t remaining = length - path.size() - 8;
  while (remaining > 0) {
    std::size_t part = std::min<std::size_t>(60, remaining);
    if (remaining - part == 1) {
      --part;
    }
    path += std::string(part - 1, 'd') + "\\";
    remaining -= part;
  }
  return path + "wang.p12";
}

INSTANTIATE_TEST_SUITE_P(
    Pages, ImportRefusalTest,
    ::testing::Values(
        RefusalCase{"InitialPathNamesNoFile",
                    {"Wizard 证书输入向导", "Click Next"},
                    {"证书输入向导", "文件*.cer不存在", "IDOK"},
                    {"Expect 203 *.cer"}},
        RefusalCase{"MissingFile",
                    ToIdentityPage("C:\\backup\\none.p12"),
                    {"证书输入向导", "文件C:\\backup\\none.p12不存在", "IDOK"},
                    {"Expect 203 C:\\backup\\none.p12"}},
        RefusalCase{"FolderIsNoFile",
                    ToIdentityPage("C:\\backup"),
                    {"证书输入向导", "文件C:\\backup不存在", "IDOK"},
                    {"Expect 203 C:\\backup"}},
        // Both login passwords are emptied; the other texts stay.
        RefusalCase{"PasswordsDiffer",
                    Join({ToIdentityPage(),
                          Identity(kWangName, kWangBackupPassword, "Secret99", "Secret98")}),
                    {"证书输入向导", "两次输入的登录密码不同，请确认后重新输入", "IDOK"},
                    {"Expect 211", "Expect 212", "Expect 201 王小明", "Expect 210 Wang1234"}},
        // Five bytes are too short; the texts stay as typed.
        RefusalCase{"PasswordTooShort",
                    Join({ToIdentityPage(), Identity(kWangName, kWangBackupPassword, "Abc12",
                                                     "Abc12")}),
                    {"证书输入向导", "请设定登录密码至少6位", "IDOK"},
                    {"Expect 211 Abc12", "Expect 212 Abc12"}},
        RefusalCase{"WrongProtectionPassword",
                    Join({ToIdentityPage(), Identity(kWangName, "Wang9999", "Secret99",
                                                     "Secret99")}),
                    {"证书输入向导", "用户名、密码或证书出错!(1)", "IDOK"},
                    {"Expect 210 Wang9999"}},
        RefusalCase{"NameOfAnotherUser",
                    Join({ToIdentityPage(), Identity("李雷", kWangBackupPassword, "Secret99",
                                                     "Secret99")}),
                    {"证书输入向导", "用户名、密码或证书出错!(2)", "IDOK"},
                    {"Expect 201 李雷"}},
        // U+1F600 has no GBK form: the name reaches the command as "王小明?", which the
        // certificate does not carry.
        RefusalCase{"NameGbkCannotHold",
                    Join({ToIdentityPage(), Identity(std::string("王小明") + kNotInGbk,
                                                     kWangBackupPassword, "Secret99", "Secret99")}),
                    {"证书输入向导", "用户名、密码或证书出错!(2)", "IDOK"},
                    {"Expect 201 王小明?"}},
        // The machine resolves no path of MAX_PATH (260) bytes or more, so no such file exists
        // to be restored (nor would the restore command take its path).
        RefusalCase{"PathLongerThanMaxPath",
                    ToIdentityPage(LongPath(300)),
                    {"证书输入向导", "文件" + LongPath(300) + "不存在", "IDOK"},
                    {"Expect 203 " + LongPath(300)}}),
    [](const ::testing::TestParamInfo<RefusalCase>& case_info) { return case_info.param.name; });

TEST_F(ImportWizardTest, PathLongerThan128BytesIsRestoredWhole) {
  const std::string path = LongPath(180);
  ASSERT_EQ(180u, path.size());
  PutFile(path, CertFile("identity/wang.p12"));
  Script(Join({ToResultPage(path), {"Click Finish"}}));
  EXPECT_TRUE(RunWizard()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(kWangName, CurrentUserName());
}

// Browse: the open dialog proposes "c:\*.cer"; its answer fills the path edit, and Cancel leaves
// the path as it was.
TEST_F(ImportWizardTest, BrowseFillsThePath) {
  PutWangBackup();
  Script({"Wizard 证书输入向导", "Click 204", "File IDCANCEL", "Expect 203 *.cer", "Click 204",
          "File C:\\backup\\wang.p12", "Expect 203 C:\\backup\\wang.p12", "Click Next",
          "Expect 201", "Click Cancel"});
  EXPECT_FALSE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"c:\\*.cer", "IDCANCEL"}, {"c:\\*.cer", kWangBackupPath}};
  EXPECT_EQ(expected, FileChoices());
}

// The result page offers Finish only, so Back cannot run the restore a second time (which would
// ask whether to replace the certificate just restored): the front-end's Back is refused.
TEST_F(ImportWizardTest, BackFromTheResultPageIsRefused) {
  PutWangBackup();
  Script(Join({ToResultPage(), {"Click Back"}}));
  EXPECT_TRUE(RunWizard());
  const std::vector<std::string> notes = Notes();
  ASSERT_EQ(1u, notes.size());
  EXPECT_NE(std::string::npos, notes[0].find("Back")) << notes[0];
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(1, UserCount());
}

// Restoring over a user whose certificate is valid asks first; the answer is taken while Next
// runs, before the wizard can be driven again.
struct OverwriteCase {
  const char* name;
  const char* answer;
  bool restored;
};

class ImportOverwriteTest : public ImportWizardTest,
                            public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(ImportOverwriteTest, AsksBeforeReplacingAStoredCertificate) {
  const OverwriteCase& c = GetParam();
  RestoreWang("Before99");
  Lines lines = Join({ToResultPage(), {std::string("MessageBox ") + c.answer}});
  if (c.restored) {
    lines.push_back("Click Finish");
  } else {
    lines.insert(lines.end(), {"MessageBox IDOK", "Expect 201 王小明", "Click Cancel"});
  }
  Script(lines);
  EXPECT_EQ(c.restored, RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  std::vector<ShownMessage> expected = {{"提示", "你已有证书，需要覆盖吗？", c.answer}};
  if (!c.restored) {
    expected.push_back({"证书输入向导", "增加用户出错", "IDOK"});
  }
  EXPECT_EQ(expected, Messages());
  EXPECT_EQ(1, UserCount());
  // The user logs in with the password of the restore that stands.
  EXPECT_EQ(0, LoginCode(kWangName, c.restored ? "Secret99" : "Before99"));
}

INSTANTIATE_TEST_SUITE_P(Answers, ImportOverwriteTest,
                         ::testing::Values(OverwriteCase{"Yes", "IDYES", true},
                                           OverwriteCase{"No", "IDNO", false}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& case_info) {
                           return case_info.param.name;
                         });

}  // namespace
}  // namespace testing
}  // namespace vexa
