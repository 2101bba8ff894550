// Tests of the scripted front-end through a machine whose machine.ini names a script: each request
// takes its line, a line of the wrong kind is an error naming it, an action request leaves a line
// meant for the next dialog or box in place, and the transcript records what was asked.
#include "platform/machine/scripted_front_end.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"
#include "platform/kernel/last_error.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/beep.h"

namespace plat {
namespace {

class ScriptedFrontEndTest : public ::testing::Test {
 protected:
  ScriptedFrontEndTest() : m_temp({}, "[frontend]\nscript=script.txt\n") {}

  // lines: UTF-8, as a person writes the script.
  void Script(const std::string& lines) {
    // An ASSERT inside a void helper only returns from the helper, so a failed write lets the test
    // go on and fail at its first request.
    ASSERT_TRUE(WriteFileAtomically(m_temp.machine().fs(), m_temp.root() + "/script.txt",
                                    lines.data(), lines.size())
                    .ok());
  }

  FrontEnd& front_end() { return m_temp.machine().front_end(); }

  // On failure this reports the status and hands back an empty list, so a later size assertion
  // fails instead of dereferencing an error result.
  std::vector<FrontEndEvent> Transcript() {
    auto events = front_end().Transcript();
    EXPECT_TRUE(events.ok()) << events.status().ToString();
    return events.ok() ? *events : std::vector<FrontEndEvent>();
  }

  static MessageBoxRequest Box(const std::string& text, MessageBoxButtons buttons) {
    MessageBoxRequest request;
    request.text = text;
    request.caption = "请选择";
    request.buttons = buttons;
    return request;
  }

  testing::TempMachine m_temp;
  // Narrow literals are GBK: these are what the dialogs show.
  const DialogView m_dialog{"Dialog", 201, "选择用户"};
  // The wizard has id 0, and its script line "Wizard <caption>" names no id.
  const DialogView m_wizard{"Wizard", 0, "证书输入向导"};
};

TEST_F(ScriptedFrontEndTest, ADialogRunTakesItsLinesInOrder) {
  // Comment and blank lines are skipped, leading spaces and the CR of a CRLF ending are dropped, a
  // Type text keeps its inner and trailing spaces, and Drag's numbers are rejoined with single
  // spaces.
  Script(u8"# a comment, then a blank line\n"
         "\n"
         u8"Dialog 201 选择用户\n"
         u8"Type 1001 Wang  1234 \n"
         "Type 1002\n"
         u8"  Pick 1097 总行/办公室/张三\n"
         "Key 1001 Enter\r\n"
         "Wait\n"
         "Wait 1500\n"
         "Drag  10 5 -30  20\n"
         "Click 1\n"
         u8"MessageBox IDYES 您确认要选择当前组下的所有用户吗? \n"
         u8"File C:\\备份\\a.cer\n"
         "Folder IDCANCEL\n"
         u8"Wizard 证书输入向导\n"
         "Click Next\n"
         "Close\n");
  ASSERT_TRUE(front_end().OpenDialog(m_dialog).ok());
  // Each triple is verb, target, text: "Type 1001 Wang  1234 " keeps "Wang  1234 " verbatim, while
  // "Drag  10 5 -30  20" becomes target "10" and text "5 -30 20".
  std::vector<UserAction> expected = {
      {"Type", "1001", "Wang  1234 "},
      {"Type", "1002", ""},
      {"Pick", "1097", "总行/办公室/张三"},
      {"Key", "1001", "Enter"},
      {"Wait", "", ""},
      {"Wait", "1500", ""},
      {"Drag", "10", "5 -30 20"},
      {"Click", "1", ""},
  };
  // Each call takes exactly one line, so after the eighth ("Click 1") the MessageBox line is next.
  for (const UserAction& want : expected) {
    auto action = front_end().NextAction(m_dialog);
    ASSERT_TRUE(action.ok()) << action.status().ToString();
    EXPECT_EQ(action->verb, want.verb);
    EXPECT_EQ(action->target, want.target);
    EXPECT_EQ(action->text, want.text);
  }
  MessageBoxRequest question = Box("您确认要选择当前组下的所有用户吗? ", MessageBoxButtons::YesNo);
  question.icon = MessageBoxIcon::Warning;
  question.default_button = 1;
  auto answer = front_end().ShowMessageBox(question);
  ASSERT_TRUE(answer.ok()) << answer.status().ToString();
  EXPECT_EQ(*answer, IDYES);
  // A File line holding only a path answers the request with that path unchanged.
  auto file = front_end().ChooseFile({"Open", "导入证书", "a.cer", "*.cer", "", false});
  ASSERT_TRUE(file.ok()) << file.status().ToString();
  EXPECT_EQ(*file, "C:\\备份\\a.cer");
  // IDCANCEL answers a folder request with an empty path.
  auto folder = front_end().ChooseFile({"Folder", "选择目录", "", "", "", false});
  ASSERT_TRUE(folder.ok());
  EXPECT_EQ(*folder, "") << "IDCANCEL cancels";
  ASSERT_TRUE(front_end().OpenDialog(m_wizard).ok());
  auto next = front_end().NextAction(m_wizard);
  ASSERT_TRUE(next.ok());
  EXPECT_EQ(next->target, "Next");
  auto close = front_end().NextAction(m_wizard);
  ASSERT_TRUE(close.ok());
  EXPECT_EQ(close->verb, "Close");
  // Once the script is used up, a request fails with kErrorNoMoreItems.
  auto none = front_end().NextAction(m_wizard);
  EXPECT_TRUE(none.status().Is(kErrorNoMoreItems));

  // Only the five requests that show something are recorded: OpenDialog twice, ShowMessageBox and
  // ChooseFile twice; none of the ten NextAction calls adds an event.
  std::vector<FrontEndEvent> events = Transcript();
  ASSERT_EQ(events.size(), 5u);
  EXPECT_EQ(events[0].kind, "Dialog");
  EXPECT_EQ(events[0].caption, "选择用户");
  EXPECT_EQ(events[0].text, "201");
  EXPECT_EQ(events[0].answer, "shown");
  EXPECT_EQ(events[1].kind, "MessageBox");
  EXPECT_EQ(events[1].answer, "IDYES");
  // Its buttons, icon and default button, as a script writer checks a box's look.
  EXPECT_EQ(events[1].style, "MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2");
  EXPECT_EQ(events[2].kind, "File");
  EXPECT_EQ(events[2].caption, "导入证书");
  EXPECT_EQ(events[2].answer, "C:\\备份\\a.cer");
  EXPECT_EQ(events[3].kind, "Folder");
  EXPECT_EQ(events[3].answer, "IDCANCEL");
  // For the dialog with id 201 the event's text held "201"; the wizard's event holds "Wizard"
  // instead.
  EXPECT_EQ(events[4].text, "Wizard");
}

// An action request that meets a line meant for a message box fails but leaves that line in place,
// unlike the wrong-kind requests of the next test.
TEST_F(ScriptedFrontEndTest, AnActionRequestLeavesTheNextDialogsLine) {
  Script("Dialog 201\nMessageBox IDOK\nDialog 201\nClick 2\n");
  ASSERT_TRUE(front_end().OpenDialog(m_dialog).ok());
  auto action = front_end().NextAction(m_dialog);
  ASSERT_FALSE(action.ok());
  EXPECT_NE(action.status().context().find("script line 2"), std::string::npos)
      << action.status().context();
  // The line stays for the message box that comes next.
  auto box = front_end().ShowMessageBox(Box("done", MessageBoxButtons::Ok));
  ASSERT_TRUE(box.ok()) << box.status().ToString();
  ASSERT_TRUE(front_end().OpenDialog(m_dialog).ok());
  ASSERT_TRUE(front_end().NextAction(m_dialog).ok());
}

// Here each request consumes its line even when it is of the wrong kind, so a failure never blocks
// the lines after it.
TEST_F(ScriptedFrontEndTest, ALineOfTheWrongKindIsTakenAndNamed) {
  Script(u8"Click 1\nMessageBox IDOK\nDialog 207\nDialog 201 别的标题\nDialog 201\nWizard 另一个向导\n");
  auto box = front_end().ShowMessageBox(Box("text", MessageBoxButtons::Ok));
  ASSERT_FALSE(box.ok());
  EXPECT_NE(box.status().context().find("script line 1"), std::string::npos);
  EXPECT_NE(box.status().context().find("MessageBox"), std::string::npos);
  // Taken: the next request gets line 2.
  EXPECT_TRUE(front_end().ShowMessageBox(Box("text", MessageBoxButtons::Ok)).ok());

  Status wrong_id = front_end().OpenDialog(m_dialog);
  ASSERT_FALSE(wrong_id.ok());
  EXPECT_NE(wrong_id.context().find("201"), std::string::npos) << wrong_id.context();
  EXPECT_NE(wrong_id.context().find("207"), std::string::npos) << wrong_id.context();
  Status wrong_caption = front_end().OpenDialog(m_dialog);
  ASSERT_FALSE(wrong_caption.ok());
  EXPECT_NE(wrong_caption.context().find("别的标题"), std::string::npos);
  Status not_a_wizard = front_end().OpenDialog(m_wizard);
  ASSERT_FALSE(not_a_wizard.ok());
  EXPECT_NE(not_a_wizard.context().find("script line 5"), std::string::npos);
  Status wrong_wizard = front_end().OpenDialog(m_wizard);
  EXPECT_FALSE(wrong_wizard.ok());

  // The refused box is recorded as "unanswered", and each of the four refused dialog and wizard
  // requests as a Dialog event with answer "unexpected".
  std::vector<FrontEndEvent> events = Transcript();
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0].answer, "unanswered");
  EXPECT_EQ(events[1].answer, "IDOK");
  for (std::size_t i = 2; i < events.size(); ++i) {
    EXPECT_EQ(events[i].kind, "Dialog");
    EXPECT_EQ(events[i].answer, "unexpected");
  }
}

// An answer must be one of the box's buttons, so IDOK fails on a Yes/No box.
TEST_F(ScriptedFrontEndTest, MessageBoxAnswersMustFitTheBoxAndItsText) {
  Script(u8"MessageBox IDOK\nMessageBox YES 第一行\\n第二行\nMessageBox IDNO 别的\n");
  auto wrong_button = front_end().ShowMessageBox(Box("q", MessageBoxButtons::YesNo));
  EXPECT_FALSE(wrong_button.ok());
  // "YES" is taken without its ID prefix, and the script's backslash-n matches the newline in the
  // box's text.
  auto two_lines = front_end().ShowMessageBox(Box("第一行\n第二行", MessageBoxButtons::YesNo));
  ASSERT_TRUE(two_lines.ok()) << two_lines.status().ToString();
  EXPECT_EQ(*two_lines, IDYES);
  // Text after the answer must equal the box's text; the error quotes both the scripted and the
  // shown text.
  auto wrong_text = front_end().ShowMessageBox(Box("原文", MessageBoxButtons::YesNo));
  ASSERT_FALSE(wrong_text.ok());
  EXPECT_NE(wrong_text.status().context().find("别的"), std::string::npos);
  EXPECT_NE(wrong_text.status().context().find("原文"), std::string::npos);
}

// Each case is one script line, and its expected error names its line number and contains the
// reason given in why.
TEST_F(ScriptedFrontEndTest, MalformedLinesAreErrorsNamingTheLine) {
  struct Case {
    const char* line;
    const char* why;
  } cases[] = {
      {"Pick abc 张三", "not a control id"},
      {"Pick 201", "needs a text"},
      {"Bogus 1", "not a verb"},
      {"Click 1 again", "takes no text"},
      {"Click Onward", "not a control id"},
      {"Expand 1097", "needs a text"},
      {"Wait soon", "number of milliseconds"},
      {"Wait -5", "number of milliseconds"},
      {"Wait 5 more", "number of milliseconds"},
      {"Drag 10 5 30", "X Y DX DY"},
      {"Drag 10 5 30 down", "X Y DX DY"},
      {"Drag 10 5 30 20 1", "X Y DX DY"},
  };
  std::string script;
  for (const Case& c : cases) {
    script += std::string(c.line) + "\n";
  }
  Script(script + "Click 1\nMessageBox IDMAYBE\nWizard\n");
  int number = 1;
  for (const Case& c : cases) {
    auto action = front_end().NextAction(m_dialog);
    ASSERT_FALSE(action.ok()) << c.line;
    const std::string& context = action.status().context();
    EXPECT_NE(context.find("script line " + std::to_string(number)), std::string::npos)
        << context;
    EXPECT_NE(context.find(c.why), std::string::npos) << context;
    ++number;
  }
  auto action = front_end().NextAction(m_dialog);
  ASSERT_TRUE(action.ok()) << "each bad line was taken";
  EXPECT_EQ(action->target, "1");
  auto box = front_end().ShowMessageBox(Box("q", MessageBoxButtons::Ok));
  ASSERT_FALSE(box.ok());
  EXPECT_NE(box.status().context().find("not a message-box answer"), std::string::npos);
  Status wizard = front_end().OpenDialog(m_wizard);
  ASSERT_FALSE(wizard.ok());
  EXPECT_NE(wizard.context().find("needs a text"), std::string::npos) << wizard.context();
}

TEST_F(ScriptedFrontEndTest, EveryFrontEndOfTheMachineSharesThePosition) {
  Script("MessageBox IDOK\nMessageBox IDCANCEL\n");
  // Another process of the machine: its own front-end over the same run/ folder.
  auto other = NewScriptedFrontEnd(m_temp.machine().fs(), m_temp.root() + "/script.txt",
                                   m_temp.machine().RunFolder());
  // The third call finds the script used up and still adds an event, which is why the transcript
  // holds three.
  auto first = front_end().ShowMessageBox(Box("a", MessageBoxButtons::OkCancel));
  auto second = other->ShowMessageBox(Box("b", MessageBoxButtons::OkCancel));
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(*first, IDOK);
  EXPECT_EQ(*second, IDCANCEL);
  auto exhausted = front_end().ShowMessageBox(Box("c", MessageBoxButtons::OkCancel));
  EXPECT_TRUE(exhausted.status().Is(kErrorNoMoreItems));
  auto events = other->Transcript();
  ASSERT_TRUE(events.ok());
  EXPECT_EQ(events->size(), 3u);
}

// A default TempMachine names no script, so every request fails with kErrorNoMoreItems.
TEST(ScriptedFrontEndNoScriptTest, EveryRequestFailsWithoutAScript) {
  testing::TempMachine temp;
  FrontEnd& front_end = temp.machine().front_end();
  EXPECT_TRUE(front_end.OpenDialog({"Dialog", 1, "x"}).Is(kErrorNoMoreItems));
  EXPECT_TRUE(front_end.NextAction({"Dialog", 1, "x"}).status().Is(kErrorNoMoreItems));
  EXPECT_TRUE(front_end.ChooseFile({"Save", "t", "", "", "", false}).status().Is(kErrorNoMoreItems));
  // Of the three requests above, the OpenDialog and ChooseFile failures are recorded but
  // NextAction is not, so the recorded note is event 2.
  ASSERT_TRUE(front_end.Record({"Note", "标题", "a\tb\nc\\d", "x"}).ok());
  auto events = front_end.Transcript();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 3u);
  EXPECT_EQ((*events)[2].caption, "标题");
  EXPECT_EQ((*events)[2].text, "a\tb\nc\\d") << "escaped in the file, restored when read";
}

// A refused tone adds no event: only the 500 Hz one is in the transcript.
TEST(BeepTest, ATonePutToTheFrontEndIsRecordedAndABadFrequencyRefused) {
  testing::TempMachine temp;
  EXPECT_EQ(Beep(500, 500), kTrue);
  // 36 Hz is refused with kFalse and kErrorInvalidParameter as the last error.
  EXPECT_EQ(Beep(36, 10), kFalse);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(kErrorInvalidParameter));
  auto events = temp.machine().front_end().Transcript();
  ASSERT_TRUE(events.ok());
  ASSERT_EQ(events->size(), 1u);
  EXPECT_EQ((*events)[0].kind, "Beep");
  EXPECT_EQ((*events)[0].text, "500 Hz 500 ms");
}

// "File <folder> > <paths>" checks the request's starting folder before the '>' and answers with
// the '|'-joined paths after it.
TEST_F(ScriptedFrontEndTest, FileLinesCheckTheStartingFolderAndTakeSeveralPaths) {
  Script(u8"File C:\\邮件\\ > C:\\邮件\\a.txt|C:\\邮件\\b.txt\n"
         "Folder > C:\\x\n"
         "File C:\\Mail > C:\\Mail\\a.txt\n"
         "File C:\\a.txt|C:\\b.txt\n");
  // The last field allows several paths; the starting folder "c:\\邮件\\" matches the scripted
  // "C:\\邮件\\" despite its case.
  FileChoiceRequest open{"Open", "打开", "", "", "c:\\邮件\\", true};
  auto several = front_end().ChooseFile(open);
  ASSERT_TRUE(several.ok()) << several.status().ToString();
  EXPECT_EQ(*several, "C:\\邮件\\a.txt|C:\\邮件\\b.txt");
  // An empty folder before '>' matches a request with no starting folder.
  auto folder = front_end().ChooseFile({"Folder", "全部拆离", "", "", "", false});
  ASSERT_TRUE(folder.ok()) << folder.status().ToString();
  EXPECT_EQ(*folder, "C:\\x");
  auto elsewhere = front_end().ChooseFile({"Save", "另存为", "a.txt", "", "C:\\Other\\", false});
  EXPECT_TRUE(elsewhere.status().Is(kErrorInvalidData)) << "another starting folder";
  // Without the several-paths flag, a line with two paths is refused.
  auto one_only = front_end().ChooseFile({"Save", "另存为", "a.txt", "", "", false});
  EXPECT_TRUE(one_only.status().Is(kErrorInvalidData)) << "a save takes one path";
  auto events = front_end().Transcript();
  ASSERT_TRUE(events.ok());
  ASSERT_GE(events->size(), 1u);
  // The transcript records the starting folder exactly as the request gave it, lower-case drive
  // included.
  EXPECT_EQ((*events)[0].text, " (in c:\\邮件\\)");
}

}  // namespace
}  // namespace plat
