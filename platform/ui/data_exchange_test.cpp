// Dialog data exchange: byte limits as a multibyte build counts them, the framework's messages,
// the focus after a failed validation, the end of the pass at the first failure, and each DDX
// kind in both directions.
#include "platform/ui/dialog.h"

#include <gtest/gtest.h>

#include "platform/testing/dialog_test_support.h"

namespace plat {
namespace {

using testing::FakeFrontEndTest;

// The template's dialog id; the ids below are its controls, listed in the same order as the
// template, which the radio-group test relies on.
constexpr int kForm = 200;
constexpr int kName = 201;
constexpr int kAge = 202;
constexpr int kPassword = 203;
constexpr int kRemember = 204;
constexpr int kMail = 205;  // radios 205 (group), 206, a check box, 207, then 208 starts a group
constexpr int kCc = 206;
constexpr int kBcc = 207;
constexpr int kOther = 208;
constexpr int kCity = 209;
constexpr int kFixed = 210;
constexpr int kList = 211;

// Builds the one template the tests use. The IDC_STATIC check box sits between radios 206 and 207,
// and the WS_GROUP on 208 starts a second group, so DDX_Radio's group for 205 holds exactly 205,
// 206 and 207.
ResourceModule MakeModule() {
  ResourceModule module("data_exchange_test");
  DialogTemplate t;
  t.id = kForm;
  // The dialog's caption, which LimitsCountBytes expects to see on the framework's validation
  // message box.
  t.caption = "资料";
  t.controls = {
      {kName, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP},
      {kAge, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP},
      {kPassword, ControlKind::Edit, "", 0, 0, 80, 12, WS_TABSTOP | ES_PASSWORD},
      {kRemember, ControlKind::Button, "记住", 0, 0, 80, 12, WS_TABSTOP | BS_AUTOCHECKBOX},
      {kMail, ControlKind::Button, "收件人", 0, 0, 80, 12, WS_GROUP | BS_AUTORADIOBUTTON},
      {kCc, ControlKind::Button, "抄送", 0, 0, 80, 12, BS_AUTORADIOBUTTON},
      {IDC_STATIC, ControlKind::Button, "check", 0, 0, 80, 12, BS_AUTOCHECKBOX},
      {kBcc, ControlKind::Button, "暗送", 0, 0, 80, 12, BS_AUTORADIOBUTTON},
      {kOther, ControlKind::Button, "其他", 0, 0, 80, 12, WS_GROUP | BS_AUTORADIOBUTTON},
      {kCity, ControlKind::ComboBox, "", 0, 0, 80, 60, WS_TABSTOP | CBS_DROPDOWN | CBS_SORT},
      {kFixed, ControlKind::ComboBox, "", 0, 0, 80, 60, WS_TABSTOP | CBS_DROPDOWNLIST},
      {kList, ControlKind::ListBox, "", 0, 0, 80, 60, WS_TABSTOP | LBS_NOTIFY},
      {IDOK, ControlKind::Button, "确定", 0, 0, 40, 14, WS_TABSTOP | BS_DEFPUSHBUTTON},
      {IDCANCEL, ControlKind::Button, "取消", 0, 0, 40, 14, WS_TABSTOP},
  };
  module.AddDialog(t);
  return module;
}

// Binds every control of the template to a member in DoDataExchange; the tests set members and
// control texts directly, then drive UpdateData in one direction or the other.
class FormDialog : public Dialog {
 public:
  explicit FormDialog(const ResourceModule& module) : Dialog(module, kForm) {}

  // Read by DDV_MaxChars on every pass. The load during creation puts 30 into the edit's limit,
  // and a later change affects only later passes.
  int name_limit = 30;
  std::string m_name;
  int m_age = 0;
  SecretBytes m_password;
  int m_remember = 0;
  // -1 stands for no radio of the group checked, in both directions.
  int m_kind = -1;
  std::string m_city;
  int m_fixed = -1;
  int m_list = -1;
  // Counts EN_CHANGE notifications from the name edit, to show whether a load rewrote its text.
  int name_changes = 0;

 protected:
  // The items must be added before the base handler runs, because its UpdateData(kFalse) loads the
  // members into these controls. Its TRUE result also sends the focus to the first tab stop.
  BOOL OnInitDialog() override {
    for (const char* city : {"Beijing", "shanghai", "Shenzhen", "广州"}) {
      GetComboBox(kCity)->AddString(city);
      GetComboBox(kFixed)->AddString(city);
      GetListBox(kList)->AddString(city);
    }
    return Dialog::OnInitDialog();
  }
  // The order is part of what is tested. A saving pass stops at the first failure, so a bad name
  // leaves m_age and every later member untouched. Each DDV applies to the control bound by the
  // DDX just before it.
  void DoDataExchange(DataExchange& dx) override {
    DDX_Text(dx, kName, m_name);
    DDV_MaxChars(dx, m_name, name_limit);
    DDX_Text(dx, kAge, m_age);
    DDX_Text(dx, kPassword, m_password);
    DDV_MaxChars(dx, m_password, 16);
    DDX_Check(dx, kRemember, m_remember);
    DDX_Radio(dx, kMail, m_kind);
    DDX_CBString(dx, kCity, m_city);
    DDX_CBIndex(dx, kFixed, m_fixed);
    DDX_LBIndex(dx, kList, m_list);
  }
  // Passes every command on to the base class after counting, so OK and Cancel still end the
  // dialog.
  BOOL OnCommand(int id, UINT code) override {
    if (id == kName && code == EN_CHANGE) {
      ++name_changes;
    }
    return Dialog::OnCommand(id, code);
  }
};

// Gives each test a fresh form built from its own module.
class DataExchangeTest : public FakeFrontEndTest {
 protected:
  // A modeless form, for driving UpdateData directly.
  std::unique_ptr<FormDialog> Open() {
    // Create runs OnInitDialog, so the members' first load has already happened when the form is
    // returned. Being modeless, the form can take UpdateData calls without a modal loop.
    auto form = std::make_unique<FormDialog>(m_module);
    EXPECT_TRUE(form->Create());
    return form;
  }

  // A dialog keeps its module by reference, so the module lives in the fixture and outlives every
  // form a test opens.
  ResourceModule m_module = MakeModule();
};

struct LimitCase {
  const char* name;
  const char* text;  // GBK
  // Counted in bytes of the GBK text, not in characters.
  int limit;
  bool passes;
};

// "a张b" is 1 + 2 + 1 = 4 bytes, so it passes a limit of 4. "张三丰" is 6 bytes, so it passes 6 and
// fails 5.
TEST_F(DataExchangeTest, LimitsCountBytes) {
  const LimitCase cases[] = {
      {"ASCII at the limit", "abcde", 5, true},
      {"ASCII over", "abcdef", 5, false},
      {"three Chinese characters are six bytes", "张三丰", 6, true},
      {"three Chinese characters over five bytes", "张三丰", 5, false},
      {"mixed", "a张b", 4, true},
      {"empty", "", 0, true},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the boxes recorded by the previous case, so the size check below sees only this
    // case's box.
    m_front_end.Reset();
    // Provides the answer for the one validation box that a failing case shows.
    m_front_end.box_answers = {IDOK};
    auto form = Open();
    // Set after Open, so it changes only the save check; the edit's limit stays at the 30 loaded
    // during creation.
    form->name_limit = c.limit;
    form->SetDlgItemText(kName, c.text);
    // A valid age keeps a passing case from failing at the integer field, which comes later in the
    // pass.
    form->SetDlgItemText(kAge, "7");
    EXPECT_EQ(form->UpdateData(kTrue), c.passes ? kTrue : kFalse);
    if (c.passes) {
      EXPECT_EQ(form->m_name, c.text);
      EXPECT_TRUE(m_front_end.boxes.empty());
      continue;
    }
    ASSERT_EQ(m_front_end.boxes.size(), 1u);
    const MessageBoxRequest& box = m_front_end.boxes[0];
    // The number in the message is the byte limit, although the text says characters.
    EXPECT_EQ(box.text, "Please enter no more than " + std::to_string(c.limit) + " characters.");
    EXPECT_EQ(box.caption, "资料");
    EXPECT_EQ(box.buttons, MessageBoxButtons::Ok);
    EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
    EXPECT_EQ(form->focus(), form->GetDlgItem(kName));
    // The pass stopped at the failure: the later fields were not taken.
    EXPECT_EQ(form->m_age, 0);
  }
}

// The limits come from the DDV calls during the load at creation: name_limit's default of 30 and
// the password's 16.
TEST_F(DataExchangeTest, LoadingSetsTheControlLimitAndSkipsUnchangedText) {
  auto form = Open();
  EXPECT_EQ(form->GetEdit(kName)->GetLimitText(), 30);
  EXPECT_EQ(form->GetEdit(kPassword)->GetLimitText(), 16);
  int changes = form->name_changes;
  // The control already holds "" from the initial load, so this load writes no text and sends no
  // notification.
  form->m_name = "";
  form->UpdateData(kFalse);
  EXPECT_EQ(form->name_changes, changes) << "an unchanged text sends no EN_CHANGE";
  form->m_name = "王";
  form->UpdateData(kFalse);
  EXPECT_EQ(form->GetDlgItemText(kName), "王");
  EXPECT_EQ(form->name_changes, changes + 1);
}

struct IntegerCase {
  const char* text;
  bool passes;
  int value;
};

// Surrounding spaces are accepted, while an inner space, a lone sign, trailing letters and
// 2147483648 (one past INT_MAX) are rejected. INT_MIN is written as -2147483647 - 1 because the
// literal 2147483648 does not fit in an int.
TEST_F(DataExchangeTest, IntegersAsTheFrameworkScansThem) {
  const IntegerCase cases[] = {
      {"42", true, 42},        {"  -7 ", true, -7},       {"+3", true, 3},
      {"", false, 0},          {"12a", false, 0},         {"1 2", false, 0},
      {"-", false, 0},         {"2147483647", true, 2147483647},
      {"2147483648", false, 0}, {"-2147483648", true, -2147483647 - 1},
  };
  for (const IntegerCase& c : cases) {
    SCOPED_TRACE(c.text);
    m_front_end.Reset();
    m_front_end.box_answers = {IDOK};
    auto form = Open();
    form->SetDlgItemText(kAge, c.text);
    EXPECT_EQ(form->UpdateData(kTrue), c.passes ? kTrue : kFalse);
    if (c.passes) {
      EXPECT_EQ(form->m_age, c.value);
    } else {
      ASSERT_EQ(m_front_end.boxes.size(), 1u);
      EXPECT_EQ(m_front_end.boxes[0].text, "Please enter an integer.");
      EXPECT_EQ(form->focus(), form->GetDlgItem(kAge));
    }
  }
}

TEST_F(DataExchangeTest, FailedValidationKeepsTheModalDialogOpen) {
  // The loaded limit already stops the typing at 16 bytes; the bad age fails OK once.
  m_front_end.Script({"Type 202 twelve", "Type 203 0123456789abcdefX", "Click 1", "Type 202 12",
                      "Click 1"});
  // Answers the single integer box that the first Click 1 brings up. The failed OK leaves the
  // dialog running, so the script goes on.
  m_front_end.box_answers = {IDOK};
  FormDialog form(m_module);
  EXPECT_EQ(form.DoModal(), IDOK);
  // The 17th typed character, X, never reached the edit.
  EXPECT_EQ(RevealCopy(form.m_password), "0123456789abcdef");
  EXPECT_EQ(form.m_age, 12);
  EXPECT_EQ(m_front_end.Texts("MessageBox"), std::vector<std::string>{"Please enter an integer."});
  // No Note means the dialog was never cancelled, so every scripted action was taken.
  EXPECT_TRUE(m_front_end.Texts("Note").empty());
}

TEST_F(DataExchangeTest, SecretTextRoundTrip) {
  auto form = Open();
  // The length 4 covers all of "pa55".
  form->m_password = SecretFrom("pa55", 4);
  form->UpdateData(kFalse);
  EXPECT_EQ(form->GetDlgItemText(kPassword), "pa55");
  form->SetDlgItemText(kPassword, "口令");
  // The age comes before the password in DoDataExchange, so an empty age would stop the pass
  // before the password is taken.
  form->SetDlgItemText(kAge, "1");
  ASSERT_TRUE(form->UpdateData(kTrue));
  EXPECT_EQ(RevealCopy(form->m_password), "口令");
}

TEST_F(DataExchangeTest, RadioGroupEndsAtTheNextGroup) {
  auto form = Open();
  form->SetDlgItemText(kAge, "1");
  // The initial load of -1 left every radio unchecked, and saving reads that back as -1.
  ASSERT_TRUE(form->UpdateData(kTrue));
  EXPECT_EQ(form->m_kind, -1) << "no radio checked";

  form->m_kind = 2;  // the third radio: 207 (the check box between is not counted)
  form->UpdateData(kFalse);
  EXPECT_EQ(form->IsDlgButtonChecked(kBcc), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(form->IsDlgButtonChecked(kMail), static_cast<UINT>(BST_UNCHECKED));

  form->CheckDlgButton(kBcc, BST_UNCHECKED);
  form->CheckDlgButton(kCc, BST_CHECKED);
  // Radio 208 belongs to the next group, so it does not affect m_kind.
  form->CheckDlgButton(kOther, BST_CHECKED);  // another group
  ASSERT_TRUE(form->UpdateData(kTrue));
  EXPECT_EQ(form->m_kind, 1);

  form->m_kind = 3;  // past the group: every radio of it unchecked, the next group untouched
  form->UpdateData(kFalse);
  EXPECT_EQ(form->IsDlgButtonChecked(kCc), static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(form->IsDlgButtonChecked(kOther), static_cast<UINT>(BST_CHECKED));
}

TEST_F(DataExchangeTest, ComboAndListExchange) {
  auto form = Open();
  // A valid age lets each saving pass reach the combo and list boxes.
  form->SetDlgItemText(kAge, "1");
  struct Case {
    const char* value;
    const char* shown;
    int selection;  // in sorted order: Beijing, shanghai, Shenzhen, 广州
  } cases[] = {
      // No match: the edit field shows the value, the selection stays (the first item, which
      // the empty value of the initial load matched).
      {"Tianjin", "Tianjin", 0},
      {"sh", "shanghai", 1},           // a prefix, without regard to case, first in order
      {"SHE", "Shenzhen", 2},
      {"广", "广州", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    form->m_city = c.value;
    form->UpdateData(kFalse);
    EXPECT_EQ(form->GetDlgItemText(kCity), c.shown);
    EXPECT_EQ(form->GetComboBox(kCity)->GetCurSel(), c.selection);
    // Saving takes the edit field's text, which is the matched item's full text rather than the
    // typed prefix.
    ASSERT_TRUE(form->UpdateData(kTrue));
    EXPECT_EQ(form->m_city, c.shown);
  }

  // The drop-down list and the list box exchange indexes, and the check box exchanges its BST_
  // state.
  form->m_fixed = 2;
  form->m_list = 3;
  form->m_remember = BST_CHECKED;
  form->UpdateData(kFalse);
  EXPECT_EQ(form->GetComboBox(kFixed)->GetCurSel(), 2);
  EXPECT_EQ(form->GetListBox(kList)->GetCurSel(), 3);
  EXPECT_EQ(form->IsDlgButtonChecked(kRemember), static_cast<UINT>(BST_CHECKED));
  form->GetComboBox(kFixed)->SetCurSel(0);
  form->GetListBox(kList)->SetCurSel(1);
  form->CheckDlgButton(kRemember, BST_UNCHECKED);
  ASSERT_TRUE(form->UpdateData(kTrue));
  EXPECT_EQ(form->m_fixed, 0);
  EXPECT_EQ(form->m_list, 1);
  EXPECT_EQ(form->m_remember, BST_UNCHECKED);
}

}  // namespace
}  // namespace plat
