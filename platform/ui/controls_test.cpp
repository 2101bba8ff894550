// Tests of the controls other than the tree view: list sorting and searching, the combo box's
// selection and edit field, list box selection modes, list view state notifications, edit limits
// on GBK boundaries, radio groups, the progress bar and CreateControl. Notifications are caught by
// a dialog that records what reaches OnCommand and OnNotify.
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/ui/dialog.h"

namespace plat {
namespace {

// Records notifications as "id:code" (WM_COMMAND) and "N id:code row old>new" (WM_NOTIFY).
class RecordingDialog : public Dialog {
 public:
  // Hands the resources and the number 100 to Dialog, and starts with nothing recorded, so each
  // test sees only what its own actions send.
  explicit RecordingDialog(const ResourceModule& resources) : Dialog(resources, 100) {}
  // Every notification that reaches the dialog, in arrival order. Tests compare the whole vector,
  // so both a missing entry and an extra one fail.
  std::vector<std::string> seen;

 protected:
  // Returns kTrue for every command, so the dialog handles every WM_COMMAND from a control here.
  BOOL OnCommand(int id, UINT code) override {
    seen.push_back(std::to_string(id) + ":" + std::to_string(code));
    return kTrue;
  }
  // Builds one line per WM_NOTIFY: "N", then the sender's id and code, then row details for the
  // codes that carry them.
  LRESULT OnNotify(const Notification& n) override {
    std::string text =
        "N " + std::to_string(n.id_from) + ":" + std::to_string(static_cast<int>(n.code));
    // Item changes also record the row and the old and new state masks. For example, selecting row
    // 0 gives "0 0>" followed by LVIS_SELECTED's value.
    if (n.code == LVN_ITEMCHANGED) {
      text += " " + std::to_string(n.index) + " " + std::to_string(n.old_state) + ">" +
              std::to_string(n.new_state);
    } else if (n.index >= 0) {
      text += " " + std::to_string(n.index);
    }
    seen.push_back(text);
    return 0;
  }
};

// Fills only kind, id, style and text. Width, visibility and other fields keep ControlTemplate's
// defaults unless a test sets them afterwards.
ControlTemplate Template(ControlKind kind, int id, DWORD style, const std::string& text = "") {
  ControlTemplate t;
  t.kind = kind;
  t.id = id;
  t.style = style;
  t.text = text;
  return t;
}

// True when the window's dynamic type is Control or derives from it. It fits the plain function
// pointer that CreateControlMakesTheTemplatesKind stores.
template <typename Control>
bool Is(Window* window) {
  return dynamic_cast<Control*>(window) != nullptr;
}

// Reads rows 0 to Count()-1 in order through one reused string, so the result shows the list's
// stored order.
std::vector<std::string> Texts(const ItemList& list) {
  std::vector<std::string> texts;
  std::string text;
  for (int i = 0; i < list.Count(); ++i) {
    list.GetText(i, &text);
    texts.push_back(text);
  }
  return texts;
}

// Members are built in declaration order. The resource module must exist before the dialog that
// holds a reference to it, and the machine comes first and is destroyed last.
class ControlsTest : public ::testing::Test {
 protected:
  testing::TempMachine m_temp;
  ResourceModule m_resources{"test"};
  RecordingDialog m_dialog{m_resources};
};

// With sorting on, ties under ASCII case folding keep insertion order: "Alpha", "alpha" and
// "ALPHA" stay in the order they were added. The empty string comes first, and "beta" comes before
// "Beta2" because it is a shorter prefix of it. The Chinese text is last because its non-ASCII
// lead byte sorts after ASCII letters.
TEST(ItemListTest, SortedListIgnoresAsciiCaseAndKeepsEqualTextsInOrder) {
  ItemList sorted(true);
  for (const char* text : {"beta", "Alpha", "张三", "alpha", "Beta2", "", "ALPHA"}) {
    sorted.Add(text);
  }
  EXPECT_EQ(Texts(sorted), (std::vector<std::string>{"", "Alpha", "alpha", "ALPHA", "beta",
                                                     "Beta2", "张三"}));
  // An unsorted list appends with Add and with Insert(-1). Insert(0) puts "d" in front, leaving d,
  // b, a, c.
  ItemList unsorted(false);
  EXPECT_EQ(unsorted.Add("b"), 0);
  EXPECT_EQ(unsorted.Add("a"), 1);
  EXPECT_EQ(unsorted.Insert(-1, "c"), 2);
  EXPECT_EQ(unsorted.Insert(0, "d"), 0);
  // Four items, so index 5 is past the end and is refused. Delete(4) is out of range for the same
  // reason.
  EXPECT_EQ(unsorted.Insert(5, "x"), LB_ERR);
  EXPECT_EQ(unsorted.Delete(4), LB_ERR);
  // Delete returns the number of items left, 3 here. Index 3 is then past the end, so both GetData
  // and GetText report LB_ERR.
  EXPECT_EQ(unsorted.Delete(0), 3);
  EXPECT_EQ(unsorted.GetData(3), static_cast<std::uintptr_t>(LB_ERR));
  std::string text;
  EXPECT_EQ(unsorted.GetText(3, &text), LB_ERR);
}

// Find starts after the start row and wraps to the top. For example, start 2 with "ap" passes
// "BAN" and "cherry" and wraps round to "apple" at 0. A start of 99 searches the whole list. With
// exact set, "ban" matches "BAN" rather than "Banana", so exact matching also ignores case. An
// empty prefix matches the first row searched after the start, so start 4 gives 0.
TEST(ItemListTest, FindSearchesAfterStartAndWrapsRound) {
  ItemList list(false);
  for (const char* text : {"apple", "Banana", "apricot", "BAN", "cherry"}) {
    list.Add(text);
  }
  struct Case {
    int start;
    const char* prefix;
    bool exact;
    int expected;
  } cases[] = {
      {-1, "ap", false, 0},   {0, "ap", false, 2},      {2, "ap", false, 0},
      {-1, "ban", false, 1},  {1, "ban", false, 3},     {-1, "ban", true, 3},
      {3, "BANANA", true, 1}, {-1, "z", false, LB_ERR}, {99, "cherry", true, 4},
      {4, "", false, 0},      {-1, "apple pie", false, LB_ERR},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(list.Find(c.start, c.prefix, c.exact), c.expected)
        << c.start << " " << c.prefix << " " << c.exact;
  }
}

// Sorted, the list holds Apple(0), apricot(1), Banana(2), cherry(3). Start 1 with "ap" searches
// Banana and cherry, then wraps round to Apple.
TEST_F(ControlsTest, ComboSelectStringTakesTheFirstMatchAfterStartAndChangesNothingOnNoMatch) {
  ComboBoxControl combo(&m_dialog, Template(ControlKind::ComboBox, 10, CBS_DROPDOWN | CBS_SORT));
  for (const char* text : {"Banana", "apricot", "Apple", "cherry"}) {
    combo.AddString(text);
  }
  // Sorted: Apple, apricot, Banana, cherry.
  EXPECT_EQ(combo.SelectString(-1, "AP"), 0);
  EXPECT_EQ(combo.GetWindowText(), "Apple");
  EXPECT_EQ(combo.SelectString(0, "ap"), 1);
  EXPECT_EQ(combo.GetWindowText(), "apricot");
  EXPECT_EQ(combo.SelectString(1, "ap"), 0) << "wraps round";
  // When nothing matches, the selection stays at 0 and the edit text stays "Apple".
  EXPECT_EQ(combo.SelectString(0, "durian"), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetWindowText(), "Apple");
  EXPECT_TRUE(m_dialog.seen.empty()) << "programmatic selection does not notify";

  // Unlike a no-match search, an out-of-range SetCurSel returns CB_ERR and also clears the
  // selection and the edit text.
  EXPECT_EQ(combo.SetCurSel(7), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.GetWindowText(), "");
  combo.SetCurSel(2);
  // Banana at 2 is selected. Deleting Apple leaves 3 items and moves Banana to 1, and deleting
  // that row leaves nothing selected.
  EXPECT_EQ(combo.DeleteString(0), 3);
  EXPECT_EQ(combo.GetCurSel(), 1) << "the selection follows its item";
  EXPECT_EQ(combo.DeleteString(1), 2);
  EXPECT_EQ(combo.GetCurSel(), -1);
}

TEST_F(ControlsTest, ComboPersonTypeAndPick) {
  ComboBoxControl combo(&m_dialog, Template(ControlKind::ComboBox, 10, CBS_DROPDOWN));
  combo.AddString("one");
  combo.AddString("two");
  // Limits the edit field to 4 bytes, which PersonType below must respect.
  combo.LimitText(4);
  ASSERT_TRUE(combo.PersonPick("two"));
  EXPECT_EQ(combo.GetCurSel(), 1);
  EXPECT_EQ(combo.GetWindowText(), "two");
  // The item's case must match exactly, so the failed pick returns false and adds no notification.
  EXPECT_FALSE(combo.PersonPick("TWO")) << "a person picks the exact text";
  // "a中文" needs 5 bytes. Only "a中" (3 bytes) fits in 4, because "文" would need bytes 4 and 5.
  // Typed text clears the list selection.
  ASSERT_TRUE(combo.PersonType("a中文"));
  EXPECT_EQ(combo.GetWindowText(), "a中") << "cut at the limit on a character boundary";
  EXPECT_EQ(combo.GetCurSel(), -1);
  // The drop-down comes first, so the parent can size the list before it shows.
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"10:7", "10:1", "10:5"}));
  EXPECT_EQ(m_dialog.focus(), &combo);

  // A drop-down list refuses typing. Once it is disabled, it also refuses a person's pick even
  // though the item exists.
  ComboBoxControl list(&m_dialog, Template(ControlKind::ComboBox, 11, CBS_DROPDOWNLIST));
  EXPECT_FALSE(list.PersonType("x")) << "a drop-down list has no edit field";
  list.AddString("x");
  list.EnableWindow(false);
  EXPECT_FALSE(list.PersonPick("x"));
}

TEST_F(ControlsTest, ComboEditSelectionFollowsTheFocusAndCBSetEditSel) {
  ComboBoxControl combo(&m_dialog, Template(ControlKind::ComboBox, 10, CBS_DROPDOWN));
  combo.AddString("alpha");
  combo.AddString("beta");
  // Starts from -9 so the result shows whether GetEditSel wrote both values.
  auto selection = [&combo]() {
    int start = -9;
    int end = -9;
    combo.GetEditSel(&start, &end);
    return std::to_string(start) + "-" + std::to_string(end);
  };
  // "alpha" has 5 bytes, and the cases below run against it.
  combo.SetCurSel(0);
  EXPECT_EQ(selection(), "0-0") << "without the focus the caret goes to the start";
  struct Case {
    int start;
    int end;
    const char* selected;
  } cases[] = {
      {0, -1, "0-5"},   // the whole text
      {-1, 0, "5-5"},   // the selection goes, the caret stays
      {3, 1, "1-3"},    // given backwards
      {2, 99, "2-5"},   // past the end
      {99, 99, "5-5"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(combo.SetEditSel(c.start, c.end), kTrue);
    EXPECT_EQ(selection(), c.selected) << c.start << "," << c.end;
  }
  // With the focus, the whole of "beta" (0 to 4) is selected.
  combo.SetFocus();
  combo.SetCurSel(1);
  EXPECT_EQ(selection(), "0-4") << "with the focus the item's text is selected whole";

  ComboBoxControl list(&m_dialog, Template(ControlKind::ComboBox, 11, CBS_DROPDOWNLIST));
  EXPECT_EQ(list.SetEditSel(0, -1), CB_ERR) << "a drop-down list has no edit field";
}

// The template's 100 becomes a width of 150 pixels, and that width is the least the drop-down may
// have.
TEST_F(ControlsTest, ComboDropsNoNarrowerThanItself) {
  ControlTemplate t = Template(ControlKind::ComboBox, 10, CBS_DROPDOWN);
  t.cx = 100;  // 150 pixels
  ComboBoxControl combo(&m_dialog, t);
  EXPECT_EQ(combo.GetDroppedWidth(), 150);
  EXPECT_EQ(combo.SetDroppedWidth(220), 220);
  EXPECT_EQ(combo.GetDroppedWidth(), 220);
  // A request below the combo's own width is raised to 150, and the raised value is returned. A
  // negative request returns CB_ERR and keeps the width.
  EXPECT_EQ(combo.SetDroppedWidth(90), 150);
  EXPECT_EQ(combo.SetDroppedWidth(-1), CB_ERR);
  EXPECT_EQ(combo.GetDroppedWidth(), 150);
}

// Sorted order is a(0), b(1), c(2), d(3). Each successful person pick sends one notification,
// because the style has LBS_NOTIFY.
TEST_F(ControlsTest, ListBoxExtendedSelection) {
  ListBoxControl box(&m_dialog,
                     Template(ControlKind::ListBox, 20, LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_SORT));
  for (const char* text : {"c", "a", "b", "d"}) {
    box.AddString(text);
  }
  ASSERT_TRUE(box.PersonPick("b", false));
  ASSERT_TRUE(box.PersonPick("d", true));
  EXPECT_EQ(box.GetSelItems(), (std::vector<int>{1, 3}));
  EXPECT_EQ(box.GetSelCount(), 2);
  EXPECT_EQ(box.GetCaretIndex(), 3);
  // Only "d" stays selected, and each of the three successful picks so far has added one
  // notification.
  ASSERT_TRUE(box.PersonPick("b", true)) << "Ctrl+click on a selected item unselects it";
  EXPECT_EQ(box.GetSelItems(), (std::vector<int>{3}));
  ASSERT_TRUE(box.PersonPick("a", false)) << "a plain click replaces the selection";
  EXPECT_EQ(box.GetSelItems(), (std::vector<int>{0}));
  EXPECT_FALSE(box.PersonPick("zz", false));
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"20:1", "20:1", "20:1", "20:1"}));

  // Extended selection refuses the single-selection calls SetCurSel and SelectString.
  EXPECT_EQ(box.SetCurSel(1), LB_ERR) << "single-selection call";
  EXPECT_EQ(box.SelectString(-1, "b"), LB_ERR);
  // Index -1 selects every item, so all 4 are selected.
  EXPECT_EQ(box.SetSel(-1, true), 0);
  EXPECT_EQ(box.GetSelCount(), 4);
  // Removing "a" leaves b, c, d, which are still selected at 0 to 2. Index 3 no longer exists.
  EXPECT_EQ(box.DeleteString(0), 3);
  EXPECT_EQ(box.GetSelItems(), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(box.GetSel(3), LB_ERR);

  m_dialog.seen.clear();
  // "c" is now at 1. The double-click replaces the selection and sends the click's notification,
  // then a second code.
  ASSERT_TRUE(box.PersonDoubleClick("c"));
  EXPECT_EQ(box.GetSelItems(), (std::vector<int>{1}));
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"20:1", "20:2"}));
}

// The result is the existing item count plus the requested items: 2 + 8 = 10.
TEST_F(ControlsTest, ListBoxInitStorageAnswersWhatFitsAndRefusesWhatCannot) {
  ListBoxControl box(&m_dialog, Template(ControlKind::ListBox, 30, 0));
  box.AddString("a");
  box.AddString("b");
  EXPECT_EQ(box.InitStorage(8, 160), 10);
  EXPECT_EQ(box.InitStorage(-1, 0), LB_ERRSPACE);
  // 2 existing items plus INT_MAX-1 would go past INT_MAX, so it is refused with LB_ERRSPACE and
  // the item count stays at 2.
  EXPECT_EQ(box.InitStorage(INT_MAX - 1, 0), LB_ERRSPACE);
  EXPECT_EQ(box.GetCount(), 2);
}

// SetCurSel(-1) returns LB_ERR yet clears the selection, as GetCurSel then shows. SelectString
// ignores case, so "Y" finds "y". The multi-selection calls GetSelCount and SetSel return LB_ERR
// here.
TEST_F(ControlsTest, ListBoxSingleAndMultipleSelection) {
  ListBoxControl single(&m_dialog, Template(ControlKind::ListBox, 21, 0));
  single.AddString("x");
  single.AddString("y");
  EXPECT_EQ(single.SetCurSel(1), 1);
  EXPECT_EQ(single.SetCurSel(-1), LB_ERR);
  EXPECT_EQ(single.GetCurSel(), LB_ERR);
  EXPECT_EQ(single.SelectString(-1, "Y"), 1);
  EXPECT_EQ(single.GetSelCount(), LB_ERR);
  EXPECT_EQ(single.SetSel(0, true), LB_ERR);
  ASSERT_TRUE(single.PersonPick("x", true)) << "Ctrl changes nothing in a single-selection box";
  EXPECT_EQ(single.GetCurSel(), 0);
  EXPECT_TRUE(m_dialog.seen.empty()) << "no LBS_NOTIFY, no notification";

  // With LBS_MULTIPLESEL a plain click toggles one item and leaves the others as they are.
  ListBoxControl multiple(&m_dialog, Template(ControlKind::ListBox, 22, LBS_MULTIPLESEL));
  multiple.AddString("x");
  multiple.AddString("y");
  multiple.PersonPick("x", false);
  multiple.PersonPick("y", false);
  EXPECT_EQ(multiple.GetSelItems(), (std::vector<int>{0, 1})) << "every click toggles";
  multiple.PersonPick("x", false);
  EXPECT_EQ(multiple.GetSelItems(), (std::vector<int>{1}));
}

// Column and item positions past the end are appended, giving 1 for both. The third InsertItem
// argument is the image, as GetItemImage reads it back.
TEST_F(ControlsTest, ListViewStateChangesNotifyPerRow) {
  ListViewControl list(&m_dialog, Template(ControlKind::ListView, 30, LVS_REPORT | LVS_SINGLESEL));
  EXPECT_EQ(list.InsertColumn(0, "Name", 80), 0);
  EXPECT_EQ(list.InsertColumn(5, "Mail", 80), 1);
  EXPECT_EQ(list.InsertItem(0, "张三"), 0);
  EXPECT_EQ(list.InsertItem(9, "李四", 2), 1);
  EXPECT_TRUE(list.SetItemText(1, 1, "li@x"));
  // The list has only columns 0 and 1, so the text for column 2 is refused.
  EXPECT_FALSE(list.SetItemText(1, 2, "no such column"));
  EXPECT_EQ(list.GetItemText(1, 1), "li@x");
  EXPECT_EQ(list.GetItemImage(1), 2);

  const std::string sel = std::to_string(LVIS_SELECTED);
  const std::string both = std::to_string(LVIS_SELECTED | LVIS_FOCUSED);
  const std::string changed = "N 30:" + std::to_string(static_cast<int>(LVN_ITEMCHANGED));
  // Only a real state change notifies. The second identical call sends nothing.
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);  // no change, no notification
  // A single-selection list unselects the other row first.
  list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{changed + " 0 0>" + sel,
                                                     changed + " 0 " + sel + ">0",
                                                     changed + " 1 0>" + sel}));
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  EXPECT_EQ(list.GetSelectedCount(), 1);

  m_dialog.seen.clear();
  // Row 1 is unselected first. Row 0 then gains both selection and focus in one change, followed
  // by the click and double-click codes for row 0.
  ASSERT_TRUE(list.PersonDoubleClick("张三"));
  EXPECT_EQ(m_dialog.seen,
            (std::vector<std::string>{
                changed + " 1 " + sel + ">0", changed + " 0 0>" + both,
                "N 30:" + std::to_string(static_cast<int>(NM_CLICK)) + " 0",
                "N 30:" + std::to_string(static_cast<int>(NM_DBLCLK)) + " 0"}));
  EXPECT_FALSE(list.PersonPick("王五", false));
}

// Without LVS_SINGLESEL, a Ctrl click adds to the selection and moves the focus to the clicked
// row, so only row 1 is focused.
TEST_F(ControlsTest, ListViewCtrlClickTogglesInAMultipleSelectionList) {
  ListViewControl list(&m_dialog, Template(ControlKind::ListView, 31, LVS_REPORT));
  list.InsertItem(0, "a");
  list.InsertItem(1, "b");
  list.PersonPick("a", false);
  list.PersonPick("b", true);
  EXPECT_EQ(list.GetSelectedCount(), 2);
  EXPECT_EQ(list.GetItemState(1, LVIS_FOCUSED), LVIS_FOCUSED);
  EXPECT_EQ(list.GetItemState(0, LVIS_FOCUSED), 0u) << "one focused row";
  list.PersonPick("a", true);
  EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
  // The search starts after the given row, so nothing after row 1 is selected. LVNI_ALL returns
  // the next row whatever its state.
  EXPECT_EQ(list.GetNextItem(1, LVNI_SELECTED), -1);
  EXPECT_EQ(list.GetNextItem(0, LVNI_ALL), 1);
}

// Each Chinese character counts as two bytes. With limit 3, "a中b" keeps "a中" (1+2 bytes). With
// limit 2, "中" would end at byte 3, so only "a" is kept. A character is never split: limit 1 keeps
// nothing of "中".
TEST_F(ControlsTest, EditLimitCountsBytesAndCutsOnCharacterBoundaries) {
  struct Case {
    int limit;
    const char* typed;
    const char* kept;
  } cases[] = {
      {3, "a中b", "a中"}, {2, "a中b", "a"}, {1, "中", ""}, {4, "中文字", "中文"}, {5, "abc", "abc"},
  };
  for (const Case& c : cases) {
    EditControl edit(&m_dialog, Template(ControlKind::Edit, 40, 0));
    edit.LimitText(c.limit);
    ASSERT_TRUE(edit.PersonType(c.typed));
    EXPECT_EQ(edit.GetWindowText(), c.kept) << c.limit << " " << c.typed;
    edit.SetWindowText(c.typed);
    EXPECT_EQ(edit.GetWindowText(), c.typed) << "the limit stops typing, not a program's text";
  }
  EditControl edit(&m_dialog, Template(ControlKind::Edit, 41, 0));
  // A limit of 0 reads back as 30000.
  edit.LimitText(0);
  EXPECT_EQ(edit.GetLimitText(), 30000);
}

// Text given at creation sends nothing. The recorded sequence is the program's SetWindowText, the
// focus and change from typing, then ReplaceSel's change. The SetSel calls and the refused
// read-only typing send nothing.
TEST_F(ControlsTest, EditNotifiesProgramAndPersonChangesAndRefusesReadOnly) {
  EditControl edit(&m_dialog, Template(ControlKind::Edit, 42, ES_AUTOHSCROLL, "start"));
  EXPECT_EQ(edit.GetWindowText(), "start");
  edit.SetWindowText("");
  ASSERT_TRUE(edit.PersonType("abc"));
  int start = -1;
  int end = -1;
  edit.SetSel(0, -1);
  edit.GetSel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 3);
  edit.SetSel(1, 2);
  edit.ReplaceSel("XY");
  EXPECT_EQ(edit.GetWindowText(), "aXYc");
  edit.SetReadOnly(true);
  EXPECT_FALSE(edit.PersonType("no"));
  EXPECT_EQ(edit.GetWindowText(), "aXYc");
  const std::string change = "42:" + std::to_string(EN_CHANGE);
  const std::string focus = "42:" + std::to_string(EN_SETFOCUS);
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{change, focus, change, change}))
      << "a person typing puts the focus in the edit first";
}

// Moving the focus tells the edit that loses it before telling the edit that gains it. A repeated
// SetFocus on the focused edit sends nothing.
TEST_F(ControlsTest, EditsTellTheirParentWhenTheFocusLeavesAndReachesThem) {
  EditControl first(&m_dialog, Template(ControlKind::Edit, 43, WS_TABSTOP));
  EditControl second(&m_dialog, Template(ControlKind::Edit, 44, WS_TABSTOP));
  first.SetFocus();
  second.SetFocus();
  second.SetFocus();  // already there: nothing moves, nothing is told
  const auto seen = [](int id, UINT code) {
    return std::to_string(id) + ":" + std::to_string(code);
  };
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{
                               seen(43, EN_SETFOCUS), seen(43, EN_KILLFOCUS), seen(44, EN_SETFOCUS)}));
}

// "ab中c" is 5 bytes: a, b, "中" in bytes 2 and 3, then c. Erasing bytes 1 to 4 leaves "ac".
// Backspace at 4 or Delete at 2 removes both bytes of "中".
TEST_F(ControlsTest, BackspaceAndDeleteEraseTheSelectionOrOneCharacter) {
  struct Case {
    const char* name;
    int sel_start;
    int sel_end;
    UINT key;
    const char* left;
  } cases[] = {
      {"a selection goes whole", 0, -1, VK_BACK, ""},
      {"Delete takes a selection too", 1, 4, VK_DELETE, "ac"},
      {"Backspace at the start erases nothing", 0, 0, VK_BACK, "ab中c"},
      {"Backspace takes a two-byte character whole", 4, 4, VK_BACK, "abc"},
      {"Delete takes a two-byte character whole", 2, 2, VK_DELETE, "abc"},
      {"Delete at the end erases nothing", 5, 5, VK_DELETE, "ab中c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EditControl edit(&m_dialog, Template(ControlKind::Edit, 45, 0, "ab中c"));
    edit.SetSel(c.sel_start, c.sel_end);
    edit.HandleMessage(WM_KEYDOWN, c.key, 0);
    EXPECT_EQ(edit.GetWindowText(), c.left);
  }
  // A read-only edit ignores Backspace even with the whole text selected.
  EditControl read_only(&m_dialog, Template(ControlKind::Edit, 46, ES_READONLY, "kept"));
  read_only.SetSel(0, -1);
  read_only.HandleMessage(WM_KEYDOWN, VK_BACK, 0);
  EXPECT_EQ(read_only.GetWindowText(), "kept");
}

// A group runs from a WS_GROUP button up to the next control with WS_GROUP, so b1 starts a second
// group.
TEST_F(ControlsTest, AutoRadioButtonsUncheckOnlyTheirGroup) {
  ButtonControl a1(&m_dialog, Template(ControlKind::Button, 201, BS_AUTORADIOBUTTON | WS_GROUP));
  ButtonControl a2(&m_dialog, Template(ControlKind::Button, 202, BS_AUTORADIOBUTTON));
  ButtonControl a3(&m_dialog, Template(ControlKind::Button, 203, BS_AUTORADIOBUTTON));
  ButtonControl b1(&m_dialog, Template(ControlKind::Button, 204, BS_AUTORADIOBUTTON | WS_GROUP));
  ButtonControl check(&m_dialog, Template(ControlKind::Button, 205, BS_AUTOCHECKBOX));
  b1.SetCheck(BST_CHECKED);
  a1.SetCheck(BST_CHECKED);
  ASSERT_TRUE(a3.PersonClick());
  EXPECT_EQ(a1.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(a2.GetCheck(), BST_UNCHECKED);
  EXPECT_EQ(a3.GetCheck(), BST_CHECKED);
  EXPECT_EQ(b1.GetCheck(), BST_CHECKED) << "another group";
  EXPECT_TRUE(a3.IsRadio());
  EXPECT_FALSE(a3.IsCheckBox());

  ASSERT_TRUE(check.PersonClick());
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  check.PersonClick();
  EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
  check.EnableWindow(false);
  EXPECT_FALSE(check.PersonClick());
  // Only person clicks notify, and only when they succeed: one for a3 and two for the check box.
  // The SetCheck calls and the click on the disabled box add nothing.
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"203:0", "205:0", "205:0"}));
}

// SetPos returns the old position and clamps to the range, so 150 gives 100. StepIt returns the
// old 95, and 95 + 10 = 105 passes 100, so the position becomes 105 - 100 = 5. A new range of 10
// to 20 pulls 5 up to 10.
TEST_F(ControlsTest, ProgressClampsAndStepsRound) {
  ProgressControl bar(&m_dialog, Template(ControlKind::Progress, 50, 0));
  bar.SetRange32(0, 100);
  EXPECT_EQ(bar.SetPos(150), 0);
  EXPECT_EQ(bar.GetPos(), 100);
  bar.SetPos(95);
  EXPECT_EQ(bar.SetStep(10), 10);
  EXPECT_EQ(bar.StepIt(), 95);
  EXPECT_EQ(bar.GetPos(), 5) << "past the high end it starts over";
  bar.SetRange32(10, 20);
  EXPECT_EQ(bar.GetPos(), 10);
}

TEST_F(ControlsTest, CreateControlMakesTheTemplatesKind) {
  struct Case {
    ControlKind kind;
    DWORD style;
    // A captureless lambda converts to this function pointer, so each case can check its own
    // style-specific property.
    bool (*is)(Window*);
  } cases[] = {
      {ControlKind::Static, 0, &Is<StaticControl>},
      {ControlKind::Edit, ES_PASSWORD,
       [](Window* w) {
         auto* edit = dynamic_cast<EditControl*>(w);
         return edit != nullptr && edit->IsPassword();
       }},
      {ControlKind::Button, BS_DEFPUSHBUTTON,
       [](Window* w) {
         auto* button = dynamic_cast<ButtonControl*>(w);
         return button != nullptr && button->IsDefault();
       }},
      {ControlKind::ComboBox, CBS_DROPDOWNLIST,
       [](Window* w) {
         auto* combo = dynamic_cast<ComboBoxControl*>(w);
         return combo != nullptr && !combo->HasEditField();
       }},
      {ControlKind::ListBox, LBS_EXTENDEDSEL,
       [](Window* w) {
         auto* box = dynamic_cast<ListBoxControl*>(w);
         return box != nullptr && box->IsMultiSelect();
       }},
      {ControlKind::ListView, 0, &Is<ListViewControl>},
      {ControlKind::TreeView, 0, &Is<TreeViewControl>},
      {ControlKind::Progress, 0, &Is<ProgressControl>},
  };
  for (const Case& c : cases) {
    // Adding WS_DISABLED shows that the style turns into the disabled state. The check below masks
    // it off again and compares the rest of the style bit for bit.
    auto made = CreateControl(&m_dialog, Template(c.kind, 60, c.style | WS_DISABLED, "文本"));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(c.is(made.get())) << static_cast<int>(c.kind);
    EXPECT_EQ(made->id(), 60);
    EXPECT_EQ(made->parent(), &m_dialog);
    EXPECT_FALSE(made->IsWindowEnabled());
    EXPECT_TRUE(made->IsWindowVisible());
    EXPECT_EQ(made->style() & ~WS_DISABLED, c.style);
  }
  auto label = CreateControl(&m_dialog, Template(ControlKind::Static, 61, 0, "用户名"));
  EXPECT_EQ(label->GetWindowText(), "用户名");
  EXPECT_TRUE(label->IsWindowEnabled());
  ControlTemplate hidden = Template(ControlKind::Button, 63, BS_PUSHBUTTON);
  hidden.visible = false;
  EXPECT_FALSE(CreateControl(&m_dialog, hidden)->IsWindowVisible());
  // An SS_BITMAP static reads its numeric text as its image id.
  auto bitmap = CreateControl(&m_dialog, Template(ControlKind::Static, 62, SS_BITMAP, "134"));
  EXPECT_EQ(static_cast<StaticControl*>(bitmap.get())->image_id(), 134);
}

}  // namespace
}  // namespace plat
