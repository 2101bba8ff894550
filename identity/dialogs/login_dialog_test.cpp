// The login dialog through the scripted front-end: how it opens on the proposed name, what OK
// checks and where it leaves the focus, and the name limits.
#include "identity/dialogs/login_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity/dialogs/dialog_ids.h"
#include "identity/dialogs/testing/dialog_test_fixture.h"
#include "platform/base/secret_bytes.h"

namespace vexa {
namespace testing {
namespace {

constexpr char kCaption[] = "用户登录 - Ossen办公自动化";

StringList Names(const std::vector<std::string>& names) {
  StringList list;
  for (const std::string& name : names) {
    list.Add(name);
  }
  return list;
}

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) {
    out += text;
  }
  return out;
}

using LoginDialogTest = DialogFixture;

struct OpeningCase {
  const char* proposed;
  const char* shown;  // the name field's text when the dialog opens
  int focus;          // the control with the focus
};

TEST_F(LoginDialogTest, OpensOnTheProposedNameOrThePlaceholder) {
  const OpeningCase cases[] = {
      {"李雷", "李雷", kLoginPasswordEdit},
      {"李雷 ", "李雷", kLoginPasswordEdit},      // a trailing blank is trimmed first
      {"王", "王小明", kLoginPasswordEdit},        // the first entry that begins with it
      {"  WANG", "Wang Lei", kLoginPasswordEdit},  // without regard to case, in sorted order
      {"赵", "", kLoginPasswordEdit},              // no entry begins with it: the field stays empty
      {"", kLoginNamePlaceholder, kLoginNameCombo},
      {"   ", kLoginNamePlaceholder, kLoginNameCombo},
  };
  for (const OpeningCase& c : cases) {
    SCOPED_TRACE(c.proposed);
    Script({"Dialog 201 " + std::string(kCaption), "Expect 201 " + std::string(c.shown),
            "Close"});
    Watched<CLoginDlg> dialog;
    dialog.SetUsers(c.proposed, Names({"王小明", "wangfang", "李雷", "Wang Lei"}));
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
    ASSERT_FALSE(dialog.focus_trail.empty());
    EXPECT_EQ(dialog.focus_trail.front(), c.focus);
  }
  EXPECT_FALSE(HasNote(Events()));
}

TEST_F(LoginDialogTest, OkKeepsTheDialogOpenUntilNameAndPasswordAreThere) {
  Script({"Dialog 201",
          "Click 1",  // the placeholder is no name
          "Expect 201 请在此输入您的姓名",
          "Type 201    ",  // nor are blanks
          "Click 1",
          "Expect 201 请在此输入您的姓名",
          "Pick 201 李雷",
          "Click 1",  // a name but no password
          "MessageBox IDOK 请输入登录密码",
          "Expect 201 李雷",
          "Type 202 Li567890",
          "Key 202 Enter"});
  Watched<CLoginDlg> dialog;
  dialog.SetUsers("", Names({"王小明", "李雷"}));
  ASSERT_EQ(dialog.DoModal(), plat::IDOK);
  EXPECT_EQ(dialog.user_name(), "李雷");
  EXPECT_EQ(plat::RevealCopy(dialog.password()), "Li567890");
  // Opening, each refused OK, then the accepted one (Enter presses the default button).
  EXPECT_EQ(dialog.focus_trail,
            (std::vector<int>{kLoginNameCombo, kLoginNameCombo, kLoginNameCombo,
                              kLoginPasswordEdit, kLoginPasswordEdit}));
  EXPECT_EQ(MessageBoxes(), std::vector<std::string>{"用户登录: 请输入登录密码 -> IDOK"});
  const std::vector<std::string> events = Events();
  EXPECT_FALSE(HasNote(events));
  EXPECT_EQ(events.back(), "DialogEnd 201 IDOK");
  // The typed password never reaches the transcript.
  for (const std::string& event : events) {
    EXPECT_EQ(event.find("Li567890"), std::string::npos) << event;
  }
}

struct TypedCase {
  const char* what;
  std::string typed_name;
  std::string typed_password;
  std::string name;      // what the caller gets
  std::string password;
};

// Names are trimmed before they are handed over (stored names carry no blanks), and limited to
// the 64 bytes of a stored name rather than 30: long Chinese names must pass. Passwords stop at
// 16 bytes, from which stored keys were derived.
TEST_F(LoginDialogTest, HandsOverTheTrimmedNameWithinTheStoredWidths) {
  const TypedCase cases[] = {
      {"blanks", "  王小明  ", "Wang1234", "王小明", "Wang1234"},
      {"20 characters", Repeat("张", 20), "Wang1234", Repeat("张", 20), "Wang1234"},
      {"64 bytes", Repeat("张", 32), "Wang1234", Repeat("张", 32), "Wang1234"},
      {"66 bytes", Repeat("张", 33), "Wang1234", Repeat("张", 32), "Wang1234"},
      {"70 letters", Repeat("a", 70), "Wang1234", Repeat("a", 64), "Wang1234"},
      {"long password", "王小明", "Abcdefgh12345678XYZ", "王小明", "Abcdefgh12345678"},
  };
  for (const TypedCase& c : cases) {
    SCOPED_TRACE(c.what);
    Script({"Dialog 201", "Type 201 " + c.typed_name, "Type 202 " + c.typed_password, "Click 1"});
    CLoginDlg dialog;
    dialog.SetUsers("", Names({"王小明"}));
    ASSERT_EQ(dialog.DoModal(), plat::IDOK);
    EXPECT_EQ(dialog.user_name(), c.name);
    EXPECT_EQ(plat::RevealCopy(dialog.password()), c.password);
  }
  EXPECT_TRUE(MessageBoxes().empty());
}

TEST_F(LoginDialogTest, CancelsByEscapeCloseBoxOrCancelAndKeepsItsCheckBoxAlone) {
  const char* const ways[] = {"Key 202 Escape", "Close", "Click 2", "Tick 222"};
  for (const char* way : ways) {
    SCOPED_TRACE(way);
    Script({"Dialog 201", "Type 202 Wang1234", way});
    CLoginDlg dialog;
    dialog.SetUsers("王小明", Names({"王小明"}));
    EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
  }
  // The check box is disabled: ticking it is refused and ends the run.
  const std::vector<std::string> events = Events();
  ASSERT_GE(events.size(), 2u);
  EXPECT_NE(events[events.size() - 2].find("disabled"), std::string::npos) << events.back();
}

}  // namespace
}  // namespace testing
}  // namespace vexa
