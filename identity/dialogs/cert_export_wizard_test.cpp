// The export wizard driven by the scripted front-end over a user restored from a real backup:
// the login on the identity page, the file page's checks and browse dialog, and the backup file
// it writes, read back by the toolkit.
#include "identity/dialogs/cert_export_wizard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/quelvix/cert_object.h"
#include "foundation/quelvix/key_object.h"
#include "foundation/quelvix/pkcs12_object.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/dialogs/testing/wizard_test_fixture.h"
#include "identity/service/identity_client.h"
#include "identity/store/cert_backup_check.h"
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

// The login password wang is restored with before each test.
constexpr char kLoginPassword[] = "Secret99";
constexpr char kOutPath[] = "C:\\out\\wang.cer";
const Lines kExplanationOk = {"Dialog 105", "Click 1"};

// From the wizard's start to the file page, logged in as wang.
Lines ToFilePage() {
  return {"Wizard 证书输出向导", "Type 210 王小明", std::string("Type 215 ") + kLoginPassword,
          "Click Next"};
}
// From the wizard's start to the result page, the backup written to path.
Lines ToResultPage(const std::string& path = kOutPath) {
  return Join({ToFilePage(), {"Type 203 " + path, "Click Next"}});
}

// A Windows path of exactly length bytes ending in "\wang.cer", in folders of up to 59 bytes.
std::string LongPath(std::size_t length) {
  std::string path = "C:\\out\\";
  std::size_t remaining = length - path.size() - 8;
  while (remaining > 0) {
    std::size_t part = std::min<std::size_t>(60, remaining);
    if (remaining - part == 1) {
      --part;
    }
    path += std::string(part - 1, 'e') + "\\";
    remaining -= part;
  }
  return path + "wang.cer";
}

class ExportWizardTest : public WizardFixture {
 protected:
  ExportWizardTest() {
    RestoreWang(kLoginPassword);
    Logout();
    MakeFolder("C:\\out");
  }

  // Runs the wizard alone; its success flag.
  bool RunWizard() {
    CCertExportWizard wizard;
    wizard.DoModal();
    m_banner = wizard.surface();
    return wizard.succeeded();
  }
  void Logout() {
    (void)IdentityClient().Logout();
  }
  bool LoggedIn() {
    return IdentityClient().IsLoggedIn();
  }
  // Expects the file at path to be a backup of wang's certificate and key under the login
  // password, as the toolkit reads it.
  void ExpectBackupOfWang(const std::string& path) {
    const std::string bytes = FileAt(path);
    ASSERT_NE("<missing>", bytes);
    Pkcs12Object container(bytes);
    const plat::SecretBytes password = BackupFilePassword(SecretOf(kLoginPassword));
    CertObject cert;
    ASSERT_EQ(0, container.GetCert(&cert, "default", password, 0));
    EXPECT_EQ(CertFile("identity/wang.der"), cert.GetDer());
    KeyObject key(KEY_ALG_RSA, KEY_PRIVATE, std::string());
    EXPECT_EQ(0, container.GetKey(&key, "default", password, 0));
  }

  std::shared_ptr<plat::Raster> m_banner;
};

TEST_F(ExportWizardTest, WritesABackupTheToolkitReadsBack) {
  Script(Join({ToResultPage(), {std::string("Expect 203 ") + kOutPath, "Click Finish"}}));
  ASSERT_TRUE(RunWizard()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  ExpectBackupOfWang(kOutPath);
  EXPECT_TRUE(LoggedIn());
}

TEST_F(ExportWizardTest, SheetPaintsItsBannerAtTheTopLeft) {
  Script({"Wizard 证书输出向导", "Click Cancel"});
  EXPECT_FALSE(RunWizard());
  ExpectBanner(m_banner.get(), 0x00205080u);
}

// RunCertExportWizard: the explanation dialog, however it is closed, then the wizard; 0 only when
// the wizard reached its result page. A login on the identity page stays when the wizard is
// cancelled later.
struct RunCase {
  const char* name;
  Lines lines;
  int expected;
  bool written;
  bool logged_in;
};

class RunCertExportWizardTest : public ExportWizardTest,
                            public ::testing::WithParamInterface<RunCase> {};

TEST_P(RunCertExportWizardTest, AnswersAsTheWizardEnded) {
  const RunCase& c = GetParam();
  Script(c.lines);
  EXPECT_EQ(c.expected, RunCertExportWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(c.written, Exists(kOutPath));
  EXPECT_EQ(c.logged_in, LoggedIn());
}

INSTANTIATE_TEST_SUITE_P(
    Pages, RunCertExportWizardTest,
    ::testing::Values(
        RunCase{"Finished",
                  Join({kExplanationOk, ToResultPage(), {"Click Finish"}}),
                  kWizardSucceeded, true, true},
        RunCase{"ExplanationClosed",
                  Join({{"Dialog 105", "Close"}, ToResultPage(), {"Click Finish"}}),
                  kWizardSucceeded, true, true},
        RunCase{"CancelOnIdentityPage",
                  Join({kExplanationOk, {"Wizard 证书输出向导", "Type 210 王小明", "Click Cancel"}}),
                  kWizardCancelled, false, false},
        RunCase{"CancelOnFilePage",
                  Join({kExplanationOk, ToFilePage(),
                        {std::string("Type 203 ") + kOutPath, "Click Cancel"}}),
                  kWizardCancelled, false, true},
        // The backup is written once the result page shows: Cancel there still reports success.
        RunCase{"CancelOnResultPage", Join({kExplanationOk, ToResultPage(), {"Click Cancel"}}),
                  kWizardSucceeded, true, true}),
    [](const ::testing::TestParamInfo<RunCase>& case_info) { return case_info.param.name; });

// A page that refuses Next shows its message and stays: after the message the page's own
// control is still there to be checked, and no backup is written.
struct RefusalCase {
  const char* name;
  Lines lines;  // from the wizard's start up to the refused Next
  ShownMessage message;
  Lines after;  // checks on the page that stayed
};

class ExportRefusalTest : public ExportWizardTest,
                          public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ExportRefusalTest, ShowsTheMessageAndStays) {
  const RefusalCase& c = GetParam();
  Script(Join({c.lines, {"MessageBox IDOK"}, c.after, {"Click Cancel"}}));
  EXPECT_FALSE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_EQ(std::vector<ShownMessage>{c.message}, Messages());
  EXPECT_FALSE(Exists(kOutPath));
}

const ShownMessage kEmptyNameOrPassword = {"证书输出向导", "用户名、密码不能为空", "IDOK"};
const ShownMessage kWrongLogin = {"证书输出向导", "用户名或密码错。", "IDOK"};

INSTANTIATE_TEST_SUITE_P(
    Pages, ExportRefusalTest,
    ::testing::Values(
        // An empty field empties both edits.
        RefusalCase{"EmptyName",
                    {"Wizard 证书输出向导", std::string("Type 215 ") + kLoginPassword, "Click Next"},
                    kEmptyNameOrPassword,
                    {"Expect 210", "Expect 215"}},
        RefusalCase{"EmptyPassword",
                    {"Wizard 证书输出向导", "Type 210 王小明", "Click Next"},
                    kEmptyNameOrPassword,
                    {"Expect 210", "Expect 215"}},
        RefusalCase{"NameOfBlanksOnly",
                    {"Wizard 证书输出向导", "Type 210    ", std::string("Type 215 ") + kLoginPassword,
                     "Click Next"},
                    kEmptyNameOrPassword,
                    {"Expect 210", "Expect 215"}},
        RefusalCase{"WrongPassword",
                    {"Wizard 证书输出向导", "Type 210 王小明", "Type 215 Wrong999", "Click Next"},
                    kWrongLogin,
                    {"Expect 210 王小明"}},
        RefusalCase{"NameGbkCannotHold",
                    {"Wizard 证书输出向导", std::string("Type 210 王小明") + kNotInGbk,
                     std::string("Type 215 ") + kLoginPassword, "Click Next"},
                    kWrongLogin,
                    {"Expect 210 王小明?"}},
        RefusalCase{"PathOfBlanksOnly",
                    Join({ToFilePage(), {"Type 203    ", "Click Next"}}),
                    {"证书输出向导", "在进行下一步前，请输入备份证书的全路径", "IDOK"},
                    {"Expect 203    "}},
        RefusalCase{"FolderMissing",
                    Join({ToFilePage(), {"Type 203 C:\\nowhere\\wang.cer", "Click Next"}}),
                    {"证书输出向导", "创建文件出错,请检查文件路径", "IDOK"},
                    {"Expect 203 C:\\nowhere\\wang.cer"}},
        // A path the export command cannot take whole is refused rather than cut into the name
        // of another file.
        RefusalCase{"PathLongerThanTheCommandTakes",
                    Join({ToFilePage(), {"Type 203 " + LongPath(300), "Click Next"}}),
                    {"证书输出向导", "创建文件出错,请检查文件路径", "IDOK"},
                    {"Expect 203 " + LongPath(300)}}),
    [](const ::testing::TestParamInfo<RefusalCase>& case_info) { return case_info.param.name; });

// The login of a refused identity page is not kept; a corrected Next goes on.
TEST_F(ExportWizardTest, CorrectedIdentityGoesOn) {
  Script({"Wizard 证书输出向导", "Type 210 王小明", "Type 215 Wrong999", "Click Next",
          "MessageBox IDOK", std::string("Type 215 ") + kLoginPassword, "Click Next",
          std::string("Type 203 ") + kOutPath, "Click Next", "Click Finish"});
  EXPECT_TRUE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_EQ(std::vector<ShownMessage>{kWrongLogin}, Messages());
  ExpectBackupOfWang(kOutPath);
}

TEST_F(ExportWizardTest, PathLongerThan128BytesIsWrittenWhole) {
  const std::string path = LongPath(180);
  ASSERT_EQ(180u, path.size());
  MakeFolder(path.substr(0, path.rfind('\\')));
  Script(Join({ToResultPage(path), {"Expect 203 " + path, "Click Finish"}}));
  EXPECT_TRUE(RunWizard()) << ::testing::PrintToString(Notes());
  EXPECT_TRUE(Messages().empty());
  ExpectBackupOfWang(path);
}

// Browse: the save dialog proposes the current user's name; its answer fills the path edit.
// An existing file is replaced only after the person agrees; refusing asks for another file.
struct BrowseCase {
  const char* name;
  Lines answers;         // to the save dialog
  const char* expected;  // the path edit afterwards
  std::vector<ShownMessage> messages;
};

class ExportBrowseTest : public ExportWizardTest,
                         public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(ExportBrowseTest, FillsThePathFromTheSaveDialog) {
  const BrowseCase& c = GetParam();
  PutFile("C:\\out\\old.cer", "old backup");
  Script(Join({ToFilePage(), {"Click 204"}, c.answers,
               {std::string("Expect 203 ") + c.expected, "Click Cancel"}}));
  EXPECT_FALSE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  EXPECT_EQ(c.messages, Messages());
  ASSERT_FALSE(FileChoices().empty());
  EXPECT_EQ("王小明.cer", FileChoices()[0].first);
  EXPECT_EQ("old backup", FileAt("C:\\out\\old.cer"));
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ExportBrowseTest,
    ::testing::Values(BrowseCase{"NewFile", {"File C:\\out\\new.cer"}, "C:\\out\\new.cer", {}},
                      BrowseCase{"Cancelled", {"File IDCANCEL"}, "", {}},
                      BrowseCase{"ExistingFileReplaced",
                                 {"File C:\\out\\old.cer", "MessageBox IDYES"},
                                 "C:\\out\\old.cer",
                                 {{"另存为", "C:\\out\\old.cer 已存在。\n要替换它吗?", "IDYES"}}},
                      BrowseCase{"ExistingFileKept",
                                 {"File C:\\out\\old.cer", "MessageBox IDNO", "File IDCANCEL"},
                                 "",
                                 {{"另存为", "C:\\out\\old.cer 已存在。\n要替换它吗?", "IDNO"}}}),
    [](const ::testing::TestParamInfo<BrowseCase>& case_info) { return case_info.param.name; });

TEST_F(ExportWizardTest, ChosenExistingFileIsReplacedByTheBackup) {
  PutFile("C:\\out\\old.cer", "old backup");
  Script(Join({ToFilePage(),
               {"Click 204", "File C:\\out\\old.cer", "MessageBox IDYES", "Click Next",
                "Expect 203 C:\\out\\old.cer", "Click Finish"}}));
  EXPECT_TRUE(RunWizard());
  EXPECT_TRUE(Notes().empty()) << ::testing::PrintToString(Notes());
  ExpectBackupOfWang("C:\\out\\old.cer");
}

// The result page offers Finish only, so Back cannot return to the file page and write again:
// the front-end's Back is refused.
TEST_F(ExportWizardTest, BackFromTheResultPageIsRefused) {
  Script(Join({ToResultPage(), {"Click Back"}}));
  EXPECT_TRUE(RunWizard());
  const std::vector<std::string> notes = Notes();
  ASSERT_EQ(1u, notes.size());
  EXPECT_NE(std::string::npos, notes[0].find("Back")) << notes[0];
  ExpectBackupOfWang(kOutPath);
}

}  // namespace
}  // namespace testing
}  // namespace vexa
