// The modal and modeless runs of a dialog against a fake front-end: what ends a run, what the
// transcript says, key routing through PreTranslateMessage, focus and the default button, posted
// messages, nested dialogs and a dialog destroyed by its own handler.
#include "platform/ui/dialog.h"
#include "platform/ui/tree_path.h"

#include <functional>

#include <gtest/gtest.h>

#include "platform/testing/dialog_test_support.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"

namespace plat {
namespace {

using testing::FakeFrontEndTest;

// Template and control ids the tests use. kHelp is created disabled, kHidden is hidden by
// OnInitDialog, and kMore is a plain push button that tests claim as a custom command or make the
// default.
constexpr int kLogin = 100;
constexpr int kMore = 1008;
constexpr int kHidden = 1007;
constexpr int kHelp = 1005;
constexpr int kTree = 1010;
constexpr int kList = 1011;

// Builds the one-dialog module each fixture loads. The Tab test relies on the control order:
// IDCANCEL is followed by kHelp (disabled), then kHidden (hidden), then kMore.
ResourceModule MakeModule() {
  ResourceModule module("dialog_test");
  DialogTemplate t;
  t.id = kLogin;
  t.caption = "登录";
  t.cx = 200;
  t.cy = 120;
  // Scripts name controls by these ids, so "Click 1" presses IDOK and "Click 2" presses IDCANCEL.
  // IDOK carries BS_DEFPUSHBUTTON, so it is the default id until SetDefID moves it. The static has
  // no WS_TABSTOP, so the first tab stop is edit 1001.
  t.controls = {
      {IDC_STATIC, ControlKind::Static, "用户名:", 0, 0, 40, 10, 0},
      {1001, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP | ES_AUTOHSCROLL},
      {1002, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP | ES_PASSWORD},
      {1003, ControlKind::Button, "记住", 0, 0, 80, 12, WS_TABSTOP | BS_AUTOCHECKBOX},
      {1004, ControlKind::ComboBox, "", 0, 0, 80, 60, WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
      {IDOK, ControlKind::Button, "确定", 0, 0, 40, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlKind::Button, "取消", 0, 0, 40, 14, WS_TABSTOP | BS_PUSHBUTTON},
      {kHelp, ControlKind::Button, "帮助", 0, 0, 40, 14, WS_TABSTOP | WS_DISABLED},
      {kHidden, ControlKind::Button, "隐藏", 0, 0, 40, 14, WS_TABSTOP},
      {kMore, ControlKind::Button, "更多", 0, 0, 40, 14, WS_TABSTOP},
      {kTree, ControlKind::TreeView, "", 0, 0, 80, 80, WS_TABSTOP | TVS_HASBUTTONS},
      {kList, ControlKind::ListBox, "", 0, 0, 80, 80, WS_TABSTOP | LBS_NOTIFY | LBS_EXTENDEDSEL},
  };
  module.AddDialog(t);
  return module;
}

// A login-shaped dialog whose handlers the tests fill in.
class TestDialog : public Dialog {
 public:
  // Without a machine, the dialog runs on the current one. With a machine, it asks that machine's
  // front end even while another machine is current.
  explicit TestDialog(const ResourceModule& module) : Dialog(module, kLogin) {}
  TestDialog(Machine& machine, const ResourceModule& module) : Dialog(machine, module, kLogin) {}

  // Every hook is optional. When a hook is empty, PreTranslateMessage, HandleMessage, OnInitDialog
  // and OnCommand fall back to the base Dialog, OnNotify returns 0, and on_end is skipped.
  std::function<BOOL(TestDialog&)> on_init;
  std::function<BOOL(TestDialog&, int)> on_command;  // TRUE: handled
  std::function<BOOL(TestDialog&, const MSG&)> pre_translate;
  std::function<LRESULT(TestDialog&, const Notification&)> on_notify;
  std::function<void(TestDialog&)> on_end;  // just before OnOK or OnCancel ends the dialog
  std::function<LRESULT(TestDialog&, UINT)> on_message;

  // Targets of DoDataExchange, which tests read after a run that ended with IDOK. m_remember
  // becomes BST_CHECKED after a script's Tick on 1003.
  std::string m_name;
  SecretBytes m_password;
  int m_remember = 0;

  // A hook that returns kTrue consumes the message, so the dialog manager and the control never
  // see it. A hook that returns kFalse lets normal handling go on.
  BOOL PreTranslateMessage(const MSG& msg) override {
    return pre_translate ? pre_translate(*this, msg) : Dialog::PreTranslateMessage(msg);
  }
  // Only messages at or above WM_USER are offered to on_message, so the test's posted custom
  // messages reach it while system messages keep the base handling.
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message >= WM_USER && on_message) {
      return on_message(*this, message);
    }
    return Dialog::HandleMessage(message, wparam, lparam);
  }

 protected:
  // The base init runs first so that the controls exist before they are hidden or filled. The
  // test's on_init runs last, so it can still move the focus or end the dialog.
  BOOL OnInitDialog() override {
    Dialog::OnInitDialog();
    GetButton(kHidden)->ShowWindow(SW_HIDE);
    TreeViewControl* tree = GetTreeView(kTree);
    // Builds a three-level branch: a root, a child and a grandchild. The double-click and path
    // tests address the child as a two-part path.
    HTREEITEM head = tree->InsertItem("总行", 0, 0);
    HTREEITEM office = tree->InsertItem("办公室", 0, 0, head);
    tree->InsertItem("张三", 0, 0, office);
    // Texts holding "/" and a backslash, and one whose GBK trail byte is "\\" (0x5C).
    HTREEITEM branch = tree->InsertItem("总行/分行", 0, 0);
    // The children of the second root have texts holding "/" and a backslash, which a path must
    // escape to reach them.
    tree->InsertItem("李四/u0002", 0, 0, branch);
    tree->InsertItem("a\\b", 0, 0, branch);
    tree->InsertItem("\x95\x5c", 0, 0, branch);
    // Fills the list in insertion order. The tree and list test picks the first item and adds the
    // third, so two items end up selected.
    for (const char* text : {"甲", "乙", "丙"}) {
      GetListBox(kList)->AddString(text);
    }
    // kTrue lets the dialog manager focus the first tab stop. A hook that sets the focus itself
    // returns kFalse so that its choice stands.
    return on_init ? on_init(*this) : kTrue;
  }
  // Edit 1001 goes to m_name and the password edit to m_password. Each DDV check comes right after
  // its DDX, so it checks the value just exchanged.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, 1001, m_name);
    DDV_MaxChars(dx, m_name, 30);
    DDX_Text(dx, 1002, m_password);
    DDV_MaxChars(dx, m_password, 16);
    DDX_Check(dx, 1003, m_remember);
  }
  // The hook sees each command first. IDOK and IDCANCEL still reach the base handler, and end the
  // dialog, unless the hook returns kTrue for them.
  BOOL OnCommand(int id, UINT code) override {
    if (on_command && on_command(*this, id)) {
      return kTrue;
    }
    return Dialog::OnCommand(id, code);
  }
  LRESULT OnNotify(const Notification& notification) override {
    return on_notify ? on_notify(*this, notification) : 0;
  }
  // on_end runs before the base ends the dialog, while the controls still exist, so tests read
  // control state there.
  void OnOK() override {
    if (on_end) {
      on_end(*this);
    }
    Dialog::OnOK();
  }
  void OnCancel() override {
    if (on_end) {
      on_end(*this);
    }
    Dialog::OnCancel();
  }
};

class DialogTest : public FakeFrontEndTest {
 protected:
  // The kinds of the front end's events, in order, for checking the sequence of the transcript.
  std::vector<std::string> Kinds() const {
    std::vector<std::string> kinds;
    for (const FrontEndEvent& event : m_front_end.events) {
      kinds.push_back(event.kind);
    }
    return kinds;
  }

  ResourceModule m_module = MakeModule();
};

// One scripted modal run. When expected_dialog is set, the fake person expects a dialog other than
// this one.
struct RunCase {
  const char* name;
  std::vector<std::string> script;
  const char* expected_dialog;  // "" : any
  int result;
  const char* note;  // a part of the one Note expected; "" : none
};

TEST_F(DialogTest, ModalRunEndsAsTheScriptAndTheDialogAllow) {
  // Every failing case ends with IDCANCEL and exactly one Note naming the step that could not be
  // done. "wrong kind" types into button 1, and "Expect mismatch" quotes the text actually shown.
  const RunCase cases[] = {
      {"typed then OK", {"Type 1001 Wang", "Click 1"}, "", IDOK, ""},
      {"cancel button", {"Click 2"}, "", IDCANCEL, ""},
      {"close box", {"Close"}, "", IDCANCEL, ""},
      {"matching Expect", {"Type 1001 Wang", "Expect 1001 Wang", "Click 1"}, "", IDOK, ""},
      {"unexpected dialog", {"Click 1"}, "999", IDCANCEL, "expects dialog 999"},
      {"exhausted script", {"Type 1001 Wang"}, "", IDCANCEL, "script exhausted"},
      {"disabled control", {"Click 1005", "Click 1"}, "", IDCANCEL, "1005 is disabled"},
      {"hidden control", {"Click 1007", "Click 1"}, "", IDCANCEL, "1007 is hidden"},
      {"no such control", {"Click 4242"}, "", IDCANCEL, "no control 4242"},
      {"wrong kind", {"Type 1 abc"}, "", IDCANCEL, "cannot take"},
      {"not an id", {"Click OK"}, "", IDCANCEL, "not a control id"},
      {"Expect mismatch", {"Type 1001 Wang", "Expect 1001 Li", "Click 1"}, "", IDCANCEL,
       "shows \"Wang\""},
      {"missing item", {"Pick 1004 nobody"}, "", IDCANCEL, "no item \"nobody\""},
      {"missing tree path", {"Pick 1010 总行/财务"}, "", IDCANCEL, "no item"},
      {"unknown key", {"Key 1001 F13"}, "", IDCANCEL, "unknown key"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Reset between cases, so the checks below see only this case's events and notes.
    m_front_end.Reset();
    m_front_end.Script(c.script);
    if (*c.expected_dialog != '\0') {
      m_front_end.expected_dialogs.push_back(c.expected_dialog);
    }
    TestDialog dialog(m_module);
    // A step that cannot be done does not abort the test. The run is cancelled, giving IDCANCEL,
    // and a Note says why.
    EXPECT_EQ(dialog.DoModal(), c.result);
    std::vector<std::string> notes = m_front_end.Texts("Note");
    if (*c.note == '\0') {
      // gtest streams the message only when the check fails, so notes[0] is read only when notes
      // is non-empty.
      EXPECT_TRUE(notes.empty()) << notes[0];
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    }
    // However the run ended, its last event is DialogEnd, carrying the caption and the IDOK or
    // IDCANCEL answer.
    ASSERT_FALSE(m_front_end.events.empty());
    EXPECT_EQ(m_front_end.events.back().kind, "DialogEnd");
    EXPECT_EQ(m_front_end.events.back().caption, "登录");
    EXPECT_EQ(m_front_end.events.back().answer, c.result == IDOK ? "IDOK" : "IDCANCEL");
    // A dialog the person did not expect is not acted in.
    if (*c.expected_dialog != '\0') {
      EXPECT_TRUE(m_front_end.asked.empty());
    }
    EXPECT_FALSE(dialog.created()) << "the windows of a finished modal run are gone";
  }
}

// A dialog made for a machine asks that machine's person and writes to its transcript, whichever
// machine is current while it runs; so does a folder browser given the machine, with its
// warning box and the folders it checks.
TEST_F(DialogTest, RunsOnTheMachineItWasMadeForNotTheCurrentOne) {
  // own is the fixture's machine, wired to m_front_end. current has a front end of its own, which
  // must stay empty if the runs go to own.
  Machine& own = m_temp.machine();
  testing::FakeFrontEnd current_front_end;
  MachineServices services;
  services.front_end = &current_front_end;
  testing::TempMachine current(services);
  m_front_end.Script({"Type 1001 Wang", "Click 1"});
  TestDialog dialog(own, m_module);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_name, "Wang");
  EXPECT_EQ(m_front_end.Texts("DialogEnd"), std::vector<std::string>{"100"});

  // A folder of the dialog's machine only; the first answer is refused with a warning.
  ASSERT_TRUE(own.fs().CreateFolder(m_temp.Host("C:\\own")).ok());
  // The browser is offered these paths in turn. The first does not exist on own, so a warning box
  // (answered IDOK) refuses it, and the second is taken.
  m_front_end.files = {"C:\\own\\missing", "C:\\own"};
  m_front_end.box_answers.push_back(IDOK);
  EXPECT_EQ(BrowseForFolderItem(own, nullptr, "Folder", "", nullptr).path, "C:\\own");
  EXPECT_EQ(m_front_end.boxes.size(), 1u);
  EXPECT_TRUE(current_front_end.events.empty());
  EXPECT_TRUE(current_front_end.asked.empty());
}

// The Action events come before the MessageBox that the final Click caused. on_command returns
// kFalse, so IDOK still ends the dialog after the box.
TEST_F(DialogTest, TranscriptShowsEachActionBeforeWhatItCauses) {
  m_front_end.Script({"Type 1001 Wang", "Tick 1003", "Click 1"});
  m_front_end.box_answers = {IDOK};
  TestDialog dialog(m_module);
  dialog.on_command = [](TestDialog& d, int id) {
    if (id == IDOK) {
      MessageBoxA(d.hwnd(), "欢迎", "登录", MB_OK);
    }
    return kFalse;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"Dialog", "Action", "Action", "Action",
                                               "MessageBox", "DialogEnd"}));
  EXPECT_EQ(m_front_end.Texts("Action"),
            (std::vector<std::string>{"Type 1001 Wang", "Tick 1003", "Click 1"}));
  EXPECT_EQ(dialog.m_name, "Wang");
  EXPECT_EQ(dialog.m_remember, BST_CHECKED);
  ASSERT_EQ(m_front_end.opened.size(), 1u);
  EXPECT_EQ(m_front_end.opened[0].kind, "Dialog");
  EXPECT_EQ(m_front_end.opened[0].template_id, kLogin);
  EXPECT_EQ(m_front_end.opened[0].caption, "登录");
}

// The Expect on the password edit fails, which cancels the run. Neither the typed text nor the
// expected text may appear in any event, and the Type action is logged masked.
TEST_F(DialogTest, PasswordTypedIntoTheDialogNeverReachesTheTranscript) {
  m_front_end.Script({"Type 1002 s3cret!", "Expect 1002 wrong"});
  TestDialog dialog(m_module);
  std::string typed;
  dialog.on_end = [&typed](TestDialog& d) { typed = d.GetDlgItemText(1002); };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  for (const FrontEndEvent& event : m_front_end.events) {
    EXPECT_EQ(event.text.find("s3cret"), std::string::npos) << event.kind << ": " << event.text;
    EXPECT_EQ(event.text.find("wrong"), std::string::npos) << event.kind << ": " << event.text;
  }
  EXPECT_EQ(m_front_end.Texts("Action"), std::vector<std::string>{"Type 1002 ***"});
  // The one Note comes from the failed Expect, and the loop above has already checked that it
  // quotes neither value.
  ASSERT_EQ(m_front_end.Texts("Note").size(), 1u);
}

// EndDialog inside init makes DoModal return IDOK without opening anything. The scripted Click
// stays in actions, untaken.
TEST_F(DialogTest, EndingInInitShowsNothing) {
  m_front_end.Script({"Click 1"});
  TestDialog dialog(m_module);
  dialog.on_init = [](TestDialog& d) {
    d.EndDialog(IDOK);
    return kTrue;
  };
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(m_front_end.opened.empty());
  EXPECT_TRUE(m_front_end.events.empty());
  EXPECT_EQ(m_front_end.actions.size(), 1u);
}

// 4711 is not in the module: DoModal gives -1, Create gives kFalse, and no window is opened.
TEST_F(DialogTest, MissingTemplateIsMinusOne) {
  Dialog dialog(m_module, 4711);
  EXPECT_EQ(dialog.DoModal(), -1);
  EXPECT_EQ(dialog.Create(), kFalse);
  EXPECT_TRUE(m_front_end.opened.empty());
}

struct KeyCase {
  const char* name;
  std::vector<std::string> script;
  bool consume_enter_in_name;  // PreTranslateMessage takes Enter pressed in edit 1001
  int default_id;              // 0: the template's
  int result;
  const char* note;
};

// With the default moved to kMore, Enter runs a command that on_command claims, so the dialog
// stays open until the Click on Cancel. A disabled default makes Enter fail with a Note and
// cancels the run.
TEST_F(DialogTest, KeysGoThroughPreTranslateMessageThenTheDialogManager) {
  const KeyCase cases[] = {
      {"Enter presses the default button", {"Key 1001 Enter"}, false, 0, IDOK, ""},
      {"Escape is Cancel", {"Key 1001 Escape"}, false, 0, IDCANCEL, ""},
      {"Enter on a focused push button presses it", {"Key 2 Enter"}, false, 0, IDCANCEL, ""},
      {"Enter with a moved default", {"Key 1001 Enter", "Click 2"}, false, kMore, IDCANCEL, ""},
      {"Enter with a disabled default", {"Key 1001 Enter"}, false, kHelp, IDCANCEL,
       "default button 1005 is disabled"},
      {"consumed Enter", {"Key 1001 Enter", "Key 1002 Enter"}, true, 0, IDOK, ""},
      {"other keys go to the control", {"Key 1001 F5", "Key 1001 Delete", "Click 1"}, false, 0,
       IDOK, ""},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_front_end.Reset();
    m_front_end.Script(c.script);
    TestDialog dialog(m_module);
    int searches = 0;
    int more = 0;
    dialog.on_init = [&c](TestDialog& d) {
      if (c.default_id != 0) {
        d.SetDefID(c.default_id);
      }
      return kTrue;
    };
    // Consumes only Enter key-downs aimed at edit 1001 and counts them. In the consumed case, the
    // second Enter, in 1002, is not consumed and presses IDOK.
    dialog.pre_translate = [&](TestDialog& d, const MSG& msg) -> BOOL {
      if (c.consume_enter_in_name && msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
          msg.hwnd == d.GetDlgItem(1001)->hwnd()) {
        ++searches;
        return kTrue;
      }
      return kFalse;
    };
    // Claims only kMore, counting it, so the test can check that Enter reached the moved default
    // exactly once.
    dialog.on_command = [&more](TestDialog&, int id) {
      more += id == kMore ? 1 : 0;
      return id == kMore ? kTrue : kFalse;
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(searches, c.consume_enter_in_name ? 1 : 0);
    EXPECT_EQ(more, c.default_id == kMore ? 1 : 0);
    std::vector<std::string> notes = m_front_end.Texts("Note");
    if (*c.note == '\0') {
      EXPECT_TRUE(notes.empty()) << notes[0];
    } else {
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_NE(notes[0].find(c.note), std::string::npos) << notes[0];
    }
  }
}

// Create runs the dialog modeless with no script. Init returned kTrue, so the focus is on the
// first tab stop.
TEST_F(DialogTest, FocusAndDefaultButton) {
  TestDialog dialog(m_module);
  ASSERT_TRUE(dialog.Create());
  EXPECT_EQ(dialog.focus(), dialog.GetDlgItem(1001)) << "TRUE from init: the first tab stop";
  EXPECT_EQ(dialog.GetDefID(), IDOK);
  // The low word of DM_GETDEFID's result holds the id; the mask drops the high word.
  EXPECT_EQ(dialog.HandleMessage(DM_GETDEFID, 0, 0) & 0xFFFF, IDOK);
  // Moving the default clears the default style from OK and gives it to Cancel.
  dialog.SetDefID(IDCANCEL);
  EXPECT_FALSE(dialog.GetButton(IDOK)->IsDefault());
  EXPECT_TRUE(dialog.GetButton(IDCANCEL)->IsDefault());
  EXPECT_EQ(dialog.HandleMessage(DM_GETDEFID, 0, 0) & 0xFFFF, IDCANCEL);
  // Tab skips the disabled and the hidden button.
  dialog.GotoDlgCtrl(dialog.GetDlgItem(IDCANCEL));
  // From Cancel, Tab passes kHelp (disabled) and kHidden (hidden in OnInitDialog) and lands on
  // kMore.
  dialog.HandleMessage(WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(dialog.focus(), dialog.GetDlgItem(kMore));
  // A disabled control does not take the focus.
  dialog.GotoDlgCtrl(dialog.GetDlgItem(kHelp));
  EXPECT_EQ(dialog.focus(), dialog.GetDlgItem(kMore));
  dialog.DestroyWindow();

  // An init that focuses edit 1002 itself returns kFalse. Because the dialog manager focuses it,
  // the whole text "abc" is selected, giving 0 to 3.
  TestDialog own_focus(m_module);
  own_focus.on_init = [](TestDialog& d) {
    d.SetDlgItemText(1002, "abc");
    d.GotoDlgCtrl(d.GetDlgItem(1002));
    return kFalse;
  };
  ASSERT_TRUE(own_focus.Create());
  EXPECT_EQ(own_focus.focus(), own_focus.GetDlgItem(1002));
  int start = -1;
  int end = -1;
  own_focus.GetEdit(1002)->GetSel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3) << "the dialog manager selects the text of an edit it focuses";
}

// The message posted during init waits in the queue until DoModal's loop pumps it. It is delivered
// before the person is asked for any action, and EndDialog's 77 becomes both the result and the
// DialogEnd answer.
TEST_F(DialogTest, PostedMessagesArriveWhenTheRunPumps) {
  constexpr UINT kFinished = WM_USER + 5;
  TestDialog dialog(m_module);
  dialog.on_init = [](TestDialog& d) {
    EXPECT_TRUE(PostMessageA(d.hwnd(), kFinished, 0, 0));
    return kTrue;
  };
  dialog.on_message = [](TestDialog& d, UINT message) -> LRESULT {
    if (message == kFinished) {
      d.EndDialog(77);
    }
    return 0;
  };
  EXPECT_EQ(dialog.DoModal(), 77);
  EXPECT_TRUE(m_front_end.asked.empty()) << "ended before the person was asked";
  EXPECT_EQ(m_front_end.Answers("DialogEnd"), std::vector<std::string>{"77"});
}

// A WM_QUIT posted during init ends the run as a cancel with one Note and leaves the Click
// untaken. The quit message, with code 3, stays queued for the caller's loop.
TEST_F(DialogTest, QuitEndsTheModalRunAndStaysQueued) {
  m_front_end.Script({"Click 1"});
  TestDialog dialog(m_module);
  dialog.on_init = [](TestDialog&) {
    PostQuitMessage(3);
    return kTrue;
  };
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(m_front_end.actions.size(), 1u);
  ASSERT_EQ(m_front_end.Texts("Note").size(), 1u);
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, WM_QUIT);
  EXPECT_EQ(msg.wParam, 3u);
}

// The Click on kMore runs an inner modal dialog from inside on_command. The inner dialog takes the
// next script lines until its own Click 1 ends it, and then the outer dialog takes the rest.
TEST_F(DialogTest, NestedDialogTakesItsActionsInBetween) {
  m_front_end.Script({"Click 1008", "Type 1001 inner", "Click 1", "Type 1001 outer", "Click 1"});
  TestDialog outer(m_module);
  std::string inner_name;
  int inner_result = 0;
  outer.on_command = [&](TestDialog&, int id) {
    if (id != kMore) {
      return kFalse;
    }
    TestDialog inner(m_module);
    inner_result = static_cast<int>(inner.DoModal());
    inner_name = inner.m_name;
    return kTrue;
  };
  EXPECT_EQ(outer.DoModal(), IDOK);
  EXPECT_EQ(inner_result, IDOK);
  EXPECT_EQ(inner_name, "inner");
  EXPECT_EQ(outer.m_name, "outer");
  EXPECT_EQ(Kinds(), (std::vector<std::string>{"Dialog", "Action", "Dialog", "Action", "Action",
                                               "DialogEnd", "Action", "Action", "DialogEnd"}));
}

// RunFrontEndActions takes script lines until there are none and, unlike a modal run, makes no
// Note when the script runs out. Cancel ends the dialog, but its window stays until DestroyWindow.
TEST_F(DialogTest, ModelessDialogStaysOpenUntilEndedOrDestroyed) {
  TestDialog dialog(m_module);
  ASSERT_TRUE(dialog.Create());
  m_front_end.Script({"Type 1001 a"});
  dialog.RunFrontEndActions();
  EXPECT_TRUE(dialog.created());
  EXPECT_FALSE(dialog.ended());
  EXPECT_EQ(dialog.GetDlgItemText(1001), "a");
  EXPECT_TRUE(m_front_end.Texts("Note").empty()) << "nothing to do now is not a failure";

  m_front_end.Script({"Click 2"});
  dialog.RunFrontEndActions();
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(dialog.result(), IDCANCEL);
  EXPECT_EQ(m_front_end.Answers("DialogEnd"), std::vector<std::string>{"IDCANCEL"});
  dialog.DestroyWindow();
  EXPECT_FALSE(dialog.created());
}

// In each case the handler destroys the dialog mid-action. The run must stop there, so "Type 1001
// too late" stays in actions, and kMore's window, saved beforehand, no longer exists.
TEST_F(DialogTest, HandlerMayDestroyItsOwnDialog) {
  // The control whose notification this is is still on the stack when its handler destroys the
  // dialog: a button's click, a tree's double-click (which looks at the item afterwards).
  for (const char* line : {"Click 1008", "DoubleClick 1010 总行"}) {
    SCOPED_TRACE(line);
    m_front_end.Reset();
    TestDialog dialog(m_module);
    ASSERT_TRUE(dialog.Create());
    HWND more = dialog.GetDlgItem(kMore)->hwnd();
    dialog.on_command = [](TestDialog& d, int id) {
      if (id == kMore) {
        d.DestroyWindow();
        return kTrue;
      }
      return kFalse;
    };
    dialog.on_notify = [](TestDialog& d, const Notification& n) -> LRESULT {
      if (n.code == NM_DBLCLK) {
        d.DestroyWindow();
      }
      return 0;
    };
    m_front_end.Script({line, "Type 1001 too late"});
    dialog.RunFrontEndActions();
    EXPECT_FALSE(dialog.created());
    EXPECT_EQ(m_front_end.actions.size(), 1u) << "no action is taken in a destroyed dialog";
    EXPECT_FALSE(IsWindow(more));
  }
}

// The script expands the root, selects the child, picks the first list item and adds the third,
// collapses the root, then cancels. Collapsing hides the selected child, so the selection moves up
// to the root.
TEST_F(DialogTest, TreeAndListActions) {
  TestDialog dialog(m_module);
  std::vector<UINT> notifications;
  std::string selected;
  int list_selected = 0;
  bool office_expanded = false;
  dialog.on_notify = [&notifications](TestDialog&, const Notification& n) -> LRESULT {
    notifications.push_back(n.code);
    return 0;
  };
  dialog.on_end = [&](TestDialog& d) {
    TreeViewControl* tree = d.GetTreeView(kTree);
    selected = tree->GetItemText(tree->GetSelectedItem());
    HTREEITEM office = tree->FindByPath({"总行", "办公室"});
    office_expanded = (tree->GetItemState(office, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    list_selected = d.GetListBox(kList)->GetSelCount();
  };
  m_front_end.Script({"Expand 1010 总行", "Pick 1010 总行/办公室", "Pick 1011 甲",
                      "PickAlso 1011 丙", "Collapse 1010 总行", "Click 2"});
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_TRUE(m_front_end.Texts("Note").empty());
  EXPECT_EQ(selected, "总行") << "collapsing moves a hidden selection to the collapsed item";
  EXPECT_EQ(list_selected, 2);
  EXPECT_FALSE(office_expanded);
  // The first notification is the tree's expanding notice from the script's first Expand.
  EXPECT_EQ(notifications.front(), TVN_ITEMEXPANDING);
}

// In a path, an escaped slash stands for a "/" in an item's text and a doubled backslash for one
// backslash. The last case leaves the slash unescaped, so the path splits into parts that name no
// item, and nothing gets selected.
TEST_F(DialogTest, TreePathsEscapeSlashesInItemTexts) {
  const struct {
    const char* path;
    const char* picked;  // "" when the path names no item
  } cases[] = {
      {"总行\\/分行/李四\\/u0002", "李四/u0002"},
      {"总行\\/分行/a\\\\b", "a\\b"},
      {"总行\\/分行/\x95\x5c", "\x95\x5c"},
      {"总行/分行/李四/u0002", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    m_front_end.Reset();
    m_front_end.Script({std::string("Pick 1010 ") + c.path, "Click 2"});
    TestDialog dialog(m_module);
    std::string selected;
    dialog.on_end = [&selected](TestDialog& d) {
      TreeViewControl* tree = d.GetTreeView(kTree);
      selected = tree->GetSelectedItem() == nullptr ? ""
                                                    : tree->GetItemText(tree->GetSelectedItem());
    };
    dialog.DoModal();
    EXPECT_EQ(selected, c.picked);
  }
  // Escaping a part and then splitting gives the part back unchanged: "a/b\c" joined with "/d"
  // splits into exactly two parts.
  EXPECT_EQ(SplitTreePath(EscapeTreePathPart("a/b\\c") + "/d"),
            (std::vector<std::string>{"a/b\\c", "d"}));
}

// A double-click first selects the item with a click, which pre_translate confirms. The
// WM_LBUTTONDBLCLK then goes through PreTranslateMessage, and consuming it keeps the item from
// being expanded.
TEST_F(DialogTest, DoubleClickGoesThroughPreTranslateMessageAfterTheClick) {
  for (bool consume : {false, true}) {
    SCOPED_TRACE(consume ? "consumed" : "default handling");
    m_front_end.Reset();
    m_front_end.Script({"DoubleClick 1010 总行/办公室", "Click 2"});
    TestDialog dialog(m_module);
    HTREEITEM seen_selection = nullptr;
    bool expanded = false;
    dialog.pre_translate = [&](TestDialog& d, const MSG& msg) -> BOOL {
      if (msg.message != WM_LBUTTONDBLCLK) {
        return kFalse;
      }
      EXPECT_EQ(msg.hwnd, d.GetDlgItem(kTree)->hwnd());
      seen_selection = d.GetTreeView(kTree)->GetSelectedItem();
      return consume ? kTrue : kFalse;
    };
    dialog.on_end = [&expanded](TestDialog& d) {
      TreeViewControl* tree = d.GetTreeView(kTree);
      HTREEITEM office = tree->FindByPath({"总行", "办公室"});
      expanded = (tree->GetItemState(office, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    ASSERT_NE(seen_selection, nullptr) << "the first click selected before the double-click";
    EXPECT_EQ(expanded, !consume) << "only an unconsumed double-click toggles the item";
  }
}

}  // namespace
}  // namespace plat
