// The explanation, change-password and certificate-information dialogs through the scripted
// front-end, on a user store with restored users.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "identity/dialogs/bring_to_foreground.h"
#include "identity/dialogs/cert_info_dialog.h"
#include "identity/dialogs/cert_summary_text.h"
#include "identity/dialogs/change_password_dialog.h"
#include "identity/dialogs/dialog_ids.h"
#include "identity/dialogs/explain_dialog.h"
#include "identity/dialogs/testing/dialog_test_fixture.h"
#include "identity/core/record_fields.h"
#include "platform/base/secret_bytes.h"
#include "platform/ui/window.h"

namespace vexa {
namespace testing {
namespace {

constexpr char kMismatch[] = "两次输入的密码不同，请确认后再输入";
constexpr char kTooShort[] = "请设定密码长度至少6位";

// ---- change password ----

struct PasswordCase {
  const char* what;
  std::string new_password;
  std::string confirmation;
  const char* submit;    // how the person asks for the change
  const char* problem;   // the message shown, or nullptr when the dialog closes with IDOK
  std::string accepted;  // the new password handed over
};

using ChangePasswordTest = DialogFixture;

TEST_F(ChangePasswordTest, ChecksTheNewPasswordWhicheverWayItIsSubmitted) {
  const PasswordCase cases[] = {
      {"mismatch", "abcdef1", "abcdef2", "Click 220", kMismatch, ""},
      {"mismatch by Enter", "abcdef1", "abcdef2", "Key 219 Enter", kMismatch, ""},
      {"five bytes", "abcde", "abcde", "Click 220", kTooShort, ""},
      {"five bytes by Enter", "abcde", "abcde", "Key 217 Enter", kTooShort, ""},
      {"empty", "", "", "Click 220", kTooShort, ""},
      {"six bytes", "abcdef", "abcdef", "Click 220", nullptr, "abcdef"},
      {"six bytes by Enter", "abcdef", "abcdef", "Key 218 Enter", nullptr, "abcdef"},
      {"three Chinese characters", "密码好", "密码好", "Click 220", nullptr, "密码好"},
      {"cut at 16 bytes", "Abcdefgh12345678XY", "Abcdefgh12345678Z", "Click 220", nullptr,
       "Abcdefgh12345678"},
  };
  for (const PasswordCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> script = {"Dialog 212 更改登录密码", "Type 217 Old12345",
                                       "Type 218 " + c.new_password, "Type 219 " + c.confirmation,
                                       c.submit};
    if (c.problem != nullptr) {
      // The dialog stays open with every text kept.
      script.insert(script.end(), {"MessageBox IDOK " + std::string(c.problem),
                                   "Expect 217 Old12345", "Expect 218 " + c.new_password,
                                   "Expect 219 " + c.confirmation, "Close"});
    }
    Script(script);
    const std::size_t boxes_before = MessageBoxes().size();
    Watched<CChangePwdDlg> dialog;
    const auto result = dialog.DoModal();
    const std::vector<std::string> boxes = MessageBoxes();
    EXPECT_FALSE(HasNote(Events()));
    if (c.problem != nullptr) {
      EXPECT_EQ(result, plat::IDCANCEL);
      ASSERT_EQ(boxes.size(), boxes_before + 1);
      EXPECT_EQ(boxes.back(), "更改登录密码: " + std::string(c.problem) + " -> IDOK");
      // After the message the focus is on the new password.
      ASSERT_GE(dialog.focus_trail.size(), 2u);
      EXPECT_EQ(dialog.focus_trail[dialog.focus_trail.size() - 2], kNewPasswordEdit);
    } else {
      EXPECT_EQ(result, plat::IDOK);
      EXPECT_EQ(boxes.size(), boxes_before);
      EXPECT_EQ(plat::RevealCopy(dialog.new_password()), c.accepted);
      EXPECT_EQ(plat::RevealCopy(dialog.old_password()), "Old12345");
    }
  }
}

// An IDOK from anywhere (the dialog has no OK button, but Windows sends one for Enter when no
// default button is set, and any window may send one) runs the same check.
class PostsOkAtOnce : public Watched<CChangePwdDlg> {
 protected:
  plat::BOOL OnInitDialog() override {
    const plat::BOOL result = Watched<CChangePwdDlg>::OnInitDialog();
    plat::PostMessageA(hwnd(), plat::WM_COMMAND, plat::IDOK, 0);
    return result;
  }
};

TEST_F(ChangePasswordTest, AnOkCommandCannotSkipTheCheck) {
  Script({"Dialog 212", "MessageBox IDOK " + std::string(kTooShort), "Close"});
  PostsOkAtOnce dialog;
  EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"更改登录密码: " + std::string(kTooShort) +
                                                     " -> IDOK"});
}

// ---- certificate information ----

using CertInfoTest = DialogFixture;

TEST_F(CertInfoTest, ShowsTheCurrentUsersCertificate) {
  Initialize();
  RestoreWangAndLi();
  ASSERT_EQ(LoginDirectly("王小明", "Wang1234"), 0);
  Script({"Dialog 213", "Key 213 Enter"});
  Watched<CCertInfoDlg> dialog;
  EXPECT_EQ(dialog.DoModal(), plat::IDOK);
  const std::array<std::string, kCertInfoFieldCount> expected = {
      "王小明", "CN", "", "", "Vexa Identity Test", "", "", "2020-01-01 至 2049-12-31"};
  EXPECT_EQ(dialog.texts(), expected);
}

struct QueryFailureCase {
  const char* what;
  bool initialise;
  const char* message;
};

// A failing query shows its message (empty when there is no current user) and closes the
// dialog before it is ever shown.
TEST_F(CertInfoTest, AFailedQueryShowsItsMessageAndCloses) {
  const QueryFailureCase cases[] = {
      {"no service", false, "g_GlobalVar为空#7"},
      {"no current user", true, ""},
  };
  for (const QueryFailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.initialise) {
      Initialize();
    }
    const std::size_t events_before = Events().size();
    Script({"MessageBox IDOK"});
    CCertInfoDlg dialog;
    EXPECT_EQ(dialog.DoModal(), plat::IDOK);
    const std::vector<std::string> events = Events();
    ASSERT_EQ(events.size(), events_before + 1);
    EXPECT_EQ(events.back(), "MessageBox 证书查询: " + std::string(c.message) + " -> IDOK");
  }
}

TEST(CertSummaryTextTest, ReadsEachFieldOnlyToItsWidth) {
  CERTSUMMARY summary{};
  CopyTextField(summary.subjectCN, "张三");
  CopyTextField(summary.email, "zhang@example.cn");
  CopyTextField(summary.beginDate, "2005-03-01");
  CopyTextField(summary.endDate, "2007-02-28");
  // A field without its NUL must not run into the next one.
  std::memset(summary.subjectST, 'S', sizeof(summary.subjectST));
  const auto texts = CertSummaryTexts(summary);
  EXPECT_EQ(texts[0], "张三");
  EXPECT_EQ(texts[2], std::string(sizeof(summary.subjectST), 'S'));
  EXPECT_EQ(texts[6], "zhang@example.cn");
  EXPECT_EQ(texts[7], "2005-03-01 至 2007-02-28");
}

// ---- explanation ----

class ExplainWatch : public CExplainDlg {
 public:
  std::string shown;
  bool foreground = false;

 protected:
  plat::BOOL OnInitDialog() override {
    const plat::BOOL result = CExplainDlg::OnInitDialog();
    shown = GetDlgItemText(kExplainTextStatic);
    foreground = plat::GetForegroundWindow() == hwnd();
    return result;
  }
};

using ExplainDialogTest = DialogFixture;

TEST_F(ExplainDialogTest, ShowsTheTextAndReturnsHoweverItIsClosed) {
  Script({"Dialog 105 说明", "Expect 224 " + std::string(kImportExplanation), "Close"});
  ShowExplanation(kImportExplanation);
  Script({"Dialog 105", "Click 1"});
  ShowExplanation(kImportExplanation);
  const std::vector<std::string> events = Events();
  EXPECT_FALSE(HasNote(events));
  EXPECT_EQ(events.back(), "DialogEnd 105 IDOK");

  Script({"Dialog 105", "Key 1 Enter"});
  ExplainWatch dialog;
  dialog.SetText(kExportExplanation);
  EXPECT_EQ(dialog.DoModal(), plat::IDOK);
  EXPECT_EQ(dialog.shown, kExportExplanation);
  EXPECT_TRUE(dialog.foreground);
}

// ---- foreground ----

class PlainWindow : public plat::Window {
 public:
  PlainWindow() : plat::Window(nullptr, 1, 0) {}
};

// Another thread holds the foreground (as the browser does when the hub opens a dialog): a
// plain switch is refused, the borrowed input makes it work.
TEST(BringToForegroundTest, TakesTheForegroundFromAnotherThread) {
  std::unique_ptr<PlainWindow> other;
  std::thread([&other] {
    other = std::make_unique<PlainWindow>();
    plat::SetForegroundWindow(other->hwnd());
  }).join();
  ASSERT_EQ(plat::GetForegroundWindow(), other->hwnd());

  PlainWindow mine;
  EXPECT_FALSE(plat::SetForegroundWindow(mine.hwnd()));
  BringToForeground(mine.hwnd());
  EXPECT_EQ(plat::GetForegroundWindow(), mine.hwnd());
  // The input was given back: the other thread's input is no longer shared with this one.
  EXPECT_FALSE(plat::AttachThreadInput(other->thread_id(), mine.thread_id(), plat::kFalse));
  other.reset();
}

}  // namespace
}  // namespace testing
}  // namespace vexa
