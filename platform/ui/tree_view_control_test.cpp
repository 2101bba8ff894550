// Tests of the tree view: the expansion rules (a program's Expand notifies only on the first
// expansion, a person's always and can be vetoed, an item without children cannot expand), the
// double-click toggle, loading children while TVN_ITEMEXPANDING runs, and what deleting does to
// the selection and to handles.
#include "platform/ui/controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/temp_machine.h"
#include "platform/ui/dialog.h"

namespace plat {
namespace {

// Records tree notifications by name with the item's text; answers through a test-set function.
class TreeDialog : public Dialog {
 public:
  explicit TreeDialog(const ResourceModule& resources) : Dialog(resources, 100) {}
  // One entry per notification, in arrival order: the name, a space, then the item's text, or "-"
  // when the notification carries no item.
  std::vector<std::string> seen;
  TreeViewControl* tree = nullptr;
  // Empty means every notification is answered 0. Tests set it to return nonzero, either to veto
  // TVN_ITEMEXPANDING or to take NM_DBLCLK.
  std::function<LRESULT(const Notification&)> answer;

 protected:
  // Builds the record name from the code and action. For TVN_SELCHANGED it also adds the old
  // item's text, or "-" when there was none, and then ">". A program's first selection of m_person
  // therefore records "selected" + " " + "-" + ">" + " " + its text, which is "selected -> 张三".
  LRESULT OnNotify(const Notification& n) override {
    std::string name;
    switch (n.code) {
      case TVN_ITEMEXPANDING: name = n.action == TVE_EXPAND ? "expanding" : "collapsing"; break;
      case TVN_ITEMEXPANDED: name = n.action == TVE_EXPAND ? "expanded" : "collapsed"; break;
      case TVN_SELCHANGED:
        name = std::string(n.action == TVC_BYMOUSE ? "selected-by-mouse" : "selected") + " " +
               (n.old_item != nullptr ? tree->GetItemText(n.old_item) : "-") + ">";
        break;
      case NM_CLICK: name = "click"; break;
      case NM_DBLCLK: name = "dblclk"; break;
      default: name = "other"; break;
    }
    // The item text is read inside the notification. In the deletion test this means the items
    // involved must still be readable while TVN_SELCHANGED runs.
    seen.push_back(name + " " + (n.item != nullptr ? tree->GetItemText(n.item) : "-"));
    return answer ? answer(n) : 0;
  }
};

class TreeViewTest : public ::testing::Test {
 protected:
  // The fixture builds m_office at the root with two children: m_desk, which holds m_person, and
  // m_leaf, which has no children. That makes four items in all.
  TreeViewTest() {
    ControlTemplate t;
    t.kind = ControlKind::TreeView;
    t.id = 1097;
    t.style = TVS_HASBUTTONS | TVS_HASLINES;
    // The dialog is the tree's parent, so the tree's notifications reach TreeDialog::OnNotify.
    m_tree = std::make_unique<TreeViewControl>(&m_dialog, t);
    // OnNotify needs the tree to turn the item handles it receives into text.
    m_dialog.tree = m_tree.get();
    m_office = m_tree->InsertItem("总行", 0, 0);
    m_desk = m_tree->InsertItem("办公室", 1, 1, m_office);
    m_person = m_tree->InsertItem("张三", 2, 2, m_desk);
    m_leaf = m_tree->InsertItem("空部门", 1, 1, m_office);
  }

  // Members are built in declaration order and destroyed in reverse, so m_temp outlives every
  // other member.
  testing::TempMachine m_temp;
  ResourceModule m_resources{"test"};
  TreeDialog m_dialog{m_resources};
  // Declared after m_dialog, so the tree is destroyed before the dialog it notifies.
  std::unique_ptr<TreeViewControl> m_tree;
  HTREEITEM m_office = nullptr;
  HTREEITEM m_desk = nullptr;
  HTREEITEM m_person = nullptr;
  HTREEITEM m_leaf = nullptr;
};

TEST_F(TreeViewTest, ExpansionRules) {
  enum class By { Program, Person };
  struct Case {
    const char* name;
    bool expanded_before;  // expanded (and so expanded once) by a program first, then collapsed
    By by;
    UINT action;
    LRESULT veto;
    bool result;
    std::vector<std::string> seen;
    UINT state;  // TVIS_EXPANDED | TVIS_EXPANDEDONCE afterwards
  } cases[] = {
      {"first program expand notifies", false, By::Program, TVE_EXPAND, 0, true,
       {"expanding 办公室", "expanded 办公室"}, TVIS_EXPANDED | TVIS_EXPANDEDONCE},
      {"later program expand is silent", true, By::Program, TVE_EXPAND, 0, true, {},
       TVIS_EXPANDED | TVIS_EXPANDEDONCE},
      {"toggle expands a collapsed item", true, By::Program, TVE_TOGGLE, 0, true, {},
       TVIS_EXPANDED | TVIS_EXPANDEDONCE},
      {"program expand vetoed the first time", false, By::Program, TVE_EXPAND, 1, false,
       {"expanding 办公室"}, 0},
      {"person expand always notifies", true, By::Person, TVE_EXPAND, 0, true,
       {"expanding 办公室", "expanded 办公室"}, TVIS_EXPANDED | TVIS_EXPANDEDONCE},
      {"person expand can be vetoed", true, By::Person, TVE_EXPAND, 1, true,
       {"expanding 办公室"}, TVIS_EXPANDEDONCE},
      {"person collapse of a collapsed item does nothing", true, By::Person, TVE_COLLAPSE, 0,
       true, {}, TVIS_EXPANDEDONCE},
  };
  // Each case gets a fresh root item with one child, so the item can expand and no state carries
  // over between cases. The item is deleted at the end of the case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HTREEITEM item = m_tree->InsertItem("办公室", 0, 0);
    m_tree->InsertItem("child", 0, 0, item);
    // Expanding and then collapsing leaves the item collapsed but with TVIS_EXPANDEDONCE set. The
    // later cases check how that flag changes what Expand notifies.
    if (c.expanded_before) {
      ASSERT_TRUE(m_tree->Expand(item, TVE_EXPAND));
      ASSERT_TRUE(m_tree->Expand(item, TVE_COLLAPSE));
    }
    m_dialog.seen.clear();
    // The answer is cleared again straight after the call. Later notifications, such as those from
    // DeleteItem, then get 0 and do not run this case's lambda.
    m_dialog.answer = [&](const Notification&) { return c.veto; };
    // Expand returns a BOOL, compared here with kFalse, while PersonExpand returns bool. Both are
    // reduced to one bool to compare against c.result.
    bool result = c.by == By::Program ? m_tree->Expand(item, c.action) != kFalse
                                      : m_tree->PersonExpand(item, c.action);
    m_dialog.answer = nullptr;
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(m_dialog.seen, c.seen);
    // Both flags are masked together. A first program expand that is vetoed leaves 0, with neither
    // flag set. A vetoed person expand keeps only TVIS_EXPANDEDONCE from the earlier expansion,
    // yet PersonExpand still returns true.
    EXPECT_EQ(m_tree->GetItemState(item, TVIS_EXPANDED | TVIS_EXPANDEDONCE), c.state);
    m_tree->DeleteItem(item);
  }
}

// m_leaf fails both kinds of expansion without sending anything. Expanding m_office a second time
// succeeds but sends no notification.
TEST_F(TreeViewTest, AnItemWithoutChildrenCannotExpand) {
  EXPECT_FALSE(m_tree->Expand(m_leaf, TVE_EXPAND));
  EXPECT_FALSE(m_tree->PersonExpand(m_leaf, TVE_EXPAND));
  EXPECT_FALSE(m_tree->ItemHasChildren(m_leaf));
  EXPECT_TRUE(m_dialog.seen.empty());
  EXPECT_TRUE(m_tree->Expand(m_office, TVE_EXPAND));
  m_dialog.seen.clear();
  EXPECT_TRUE(m_tree->Expand(m_office, TVE_EXPAND)) << "already expanded";
  EXPECT_TRUE(m_dialog.seen.empty());
}

TEST_F(TreeViewTest, ChildrenLoadedWhileExpandingAreShown) {
  // The pickers' pattern: a placeholder child, replaced by the real children on first expansion.
  HTREEITEM lazy = m_tree->InsertItem("分行", 0, 0);
  m_tree->InsertItem("loading", 0, 0, lazy);
  m_dialog.answer = [&](const Notification& n) -> LRESULT {
    if (n.code == TVN_ITEMEXPANDING) {
      // The placeholder is deleted from inside TVN_ITEMEXPANDING. The expansion still succeeds
      // because the real children are added before the handler returns.
      m_tree->DeleteItem(m_tree->GetChildItem(n.item));
      m_tree->InsertItem("李四", 2, 2, n.item);
      m_tree->InsertItem("王五", 2, 2, n.item);
    }
    return 0;
  };
  ASSERT_TRUE(m_tree->Expand(lazy, TVE_EXPAND));
  EXPECT_EQ(m_tree->GetItemState(lazy, TVIS_EXPANDED), TVIS_EXPANDED);
  HTREEITEM first = m_tree->GetChildItem(lazy);
  EXPECT_EQ(m_tree->GetItemText(first), "李四");
  EXPECT_EQ(m_tree->GetItemText(m_tree->GetNextSiblingItem(first)), "王五");
  // The fixture's 4 items, plus lazy, plus its two real children, with the placeholder gone, give
  // 7.
  EXPECT_EQ(m_tree->GetCount(), 7);
}

// The first double-click selects m_desk by mouse, then sends the click and double-click, then
// toggles m_desk open. The second double-click finds m_desk already selected, so it only toggles
// it closed.
TEST_F(TreeViewTest, DoubleClickSelectsThenTogglesUnlessTheParentAnswers) {
  ASSERT_TRUE(m_tree->PersonDoubleClick(m_desk));
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"selected-by-mouse -> 办公室", "click 办公室",
                                                     "dblclk 办公室", "expanding 办公室",
                                                     "expanded 办公室"}));
  EXPECT_EQ(m_tree->GetSelectedItem(), m_desk);
  m_dialog.seen.clear();
  ASSERT_TRUE(m_tree->PersonDoubleClick(m_desk));
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"click 办公室", "dblclk 办公室",
                                                     "collapsing 办公室", "collapsed 办公室"}))
      << "no selection change; a person's collapse notifies every time";

  m_dialog.seen.clear();
  // Returning 1 from NM_DBLCLK stops the toggle. m_desk was closed by the second double-click and
  // stays closed.
  m_dialog.answer = [](const Notification& n) -> LRESULT { return n.code == NM_DBLCLK ? 1 : 0; };
  ASSERT_TRUE(m_tree->PersonDoubleClick(m_desk));
  EXPECT_EQ(m_tree->GetItemState(m_desk, TVIS_EXPANDED), 0u) << "the handler took the double-click";
  m_tree->EnableWindow(false);
  // A disabled tree refuses the double-click.
  EXPECT_FALSE(m_tree->PersonDoubleClick(m_desk));
}

TEST_F(TreeViewTest, SelectionNotifiesOnChangeAndCollapseMovesItUp) {
  ASSERT_TRUE(m_tree->SelectItem(m_person));
  // Selecting the item that is already selected succeeds but sends nothing, so only one
  // TVN_SELCHANGED is recorded.
  ASSERT_TRUE(m_tree->SelectItem(m_person));
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"selected -> 张三"}));
  EXPECT_EQ(m_tree->GetItemState(m_person, TVIS_SELECTED), TVIS_SELECTED);
  ASSERT_TRUE(m_tree->Expand(m_office, TVE_EXPAND));
  ASSERT_TRUE(m_tree->Expand(m_desk, TVE_EXPAND));
  m_dialog.seen.clear();
  // Collapsing m_office hides m_person, which is selected. The selection moves to m_office and is
  // notified as a program change from m_person.
  ASSERT_TRUE(m_tree->Expand(m_office, TVE_COLLAPSE));
  EXPECT_EQ(m_tree->GetSelectedItem(), m_office)
      << "a hidden selection moves to the collapsed item";
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"selected 张三> 总行"}));
  // SelectItem(nullptr) succeeds and leaves no selection.
  ASSERT_TRUE(m_tree->SelectItem(nullptr));
  EXPECT_EQ(m_tree->GetSelectedItem(), nullptr);
}

TEST_F(TreeViewTest, DeletingASubtreeClearsItsSelectionAndHandles) {
  m_tree->SelectItem(m_person);
  m_tree->SelectDropTarget(m_desk);
  m_dialog.seen.clear();
  // Deleting m_desk also removes m_person. The selection moves to no item, which is why "-" is
  // recorded, and the count drops from 4 to 2.
  ASSERT_TRUE(m_tree->DeleteItem(m_desk));
  // The old item is still readable while the notification runs.
  EXPECT_EQ(m_dialog.seen, (std::vector<std::string>{"selected 张三> -"}));
  EXPECT_EQ(m_tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(m_tree->GetDropHilightItem(), nullptr);
  EXPECT_FALSE(m_tree->IsItem(m_desk));
  EXPECT_FALSE(m_tree->IsItem(m_person));
  EXPECT_FALSE(m_tree->SetItemText(m_person, "x"));
  EXPECT_EQ(m_tree->GetCount(), 2);
  // A handle whose item is gone can't be deleted twice.
  EXPECT_FALSE(m_tree->DeleteItem(m_desk));

  ControlTemplate t;
  t.kind = ControlKind::TreeView;
  // A second tree under the same dialog. Its handles must be refused by m_tree, both as items and
  // as parents for InsertItem.
  TreeViewControl other(&m_dialog, t);
  HTREEITEM foreign = other.InsertItem("x", 0, 0);
  EXPECT_FALSE(m_tree->IsItem(foreign));
  EXPECT_EQ(m_tree->InsertItem("y", 0, 0, foreign), nullptr);
  EXPECT_FALSE(m_tree->IsItem(TVI_ROOT));

  ASSERT_TRUE(m_tree->DeleteAllItems());
  EXPECT_EQ(m_tree->GetCount(), 0);
  EXPECT_EQ(m_tree->GetRootItem(), nullptr);
}

// Insertion order: b is added after the current last child, giving b; a goes first, giving a,b; C
// is sorted in, giving a,b,C; ab goes right after b. The result is a,b,ab,C.
TEST_F(TreeViewTest, InsertPositionsNavigationAndPaths) {
  HTREEITEM parent = m_tree->InsertItem("p", 0, 0);
  HTREEITEM b = m_tree->InsertItem("b", 0, 0, parent);
  m_tree->InsertItem("a", 0, 0, parent, TVI_FIRST);
  m_tree->InsertItem("C", 0, 0, parent, TVI_SORT);
  m_tree->InsertItem("ab", 0, 0, parent, b);
  std::vector<std::string> order;
  for (HTREEITEM i = m_tree->GetChildItem(parent); i != nullptr;
       i = m_tree->GetNextSiblingItem(i)) {
    order.push_back(m_tree->GetItemText(i));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "ab", "C"}));
  EXPECT_EQ(m_tree->GetParentItem(b), parent);
  EXPECT_EQ(m_tree->GetParentItem(parent), nullptr);
  EXPECT_EQ(m_tree->GetPrevSiblingItem(b), m_tree->GetChildItem(parent));
  // The item to insert after must be a child of the given parent, and m_person is not.
  EXPECT_EQ(m_tree->InsertItem("x", 0, 0, parent, m_person), nullptr) << "not a sibling";

  // A path lists texts from the root downward. Skipping a level finds nothing, and so does an
  // empty path.
  EXPECT_EQ(m_tree->FindByPath({"总行", "办公室", "张三"}), m_person);
  EXPECT_EQ(m_tree->FindByPath({"总行", "张三"}), nullptr);
  EXPECT_EQ(m_tree->FindByPath({}), nullptr);

  int image = -1;
  int selected = -1;
  ASSERT_TRUE(m_tree->GetItemImage(m_person, &image, &selected));
  // 2 is the image given when m_person was inserted.
  EXPECT_EQ(image, 2);
  m_tree->SetItemData(m_person, 42);
  EXPECT_EQ(m_tree->GetItemData(m_person), 42u);
}

}  // namespace
}  // namespace plat
