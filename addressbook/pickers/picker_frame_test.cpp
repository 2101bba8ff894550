// The picker frame through a small picker whose directory is a table: level loading and the
// placeholders, the limit and its one message in a bulk add, removing, and OK and Cancel freeing
// every record, driven by the machine's scripted front-end.
#include "addressbook/pickers/picker_frame.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "platform/testing/temp_machine.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace {

// Id of the dialog template the fixture registers; each script opens it with "Dialog 400".
constexpr int kTemplate = 400;

// Children by parent text; "失败" fails to load.
const std::map<std::string, std::vector<std::string>> kDirectory = {
    {"根", {"甲部", "乙部", "失败"}},
    {"甲部", {"张三", "李四", "王五"}},
    {"乙部", {}},
};

// A picker over kDirectory: units get a placeholder child so they can expand, users carry their
// name in USNM, and only users can be added.
class TablePicker : public CPickerFrame<AddrRecord> {
 public:
  explicit TablePicker(const plat::ResourceModule& resources)
      : CPickerFrame<AddrRecord>(resources, kTemplate, nullptr) {}

  std::string result;
  // Counts Fill calls: the root's fill at start plus each LoadChildren.
  int loads = 0;

 protected:
  // A single right root, so every add and StoreResults use right_roots().front().
  void CreateRightRoots() override { InsertRightRoot("已选择:"); }
  void ParseInitialList() override {}
  void InsertLeftRoots() override {
    HTREEITEM root = left()->InsertItem("根", kImageUnit, kImageUnit);
    auto record = std::make_unique<AddrRecord>();
    record->TEXT = "根";
    AttachLeft(root, std::move(record));
    Fill(root);
  }
  void LoadChildren(HTREEITEM item) override { Fill(item); }
  // The limit is tested first, so a full selection refuses even a unit; after that, only a
  // selected record with a USNM is copied under root, and units or items without a record are
  // Skipped.
  AddResult AddSelected(HTREEITEM root) override {
    if (LimitReached()) {
      return AddResult::LimitReached;
    }
    HTREEITEM item = left()->GetSelectedItem();
    AddrRecord* record = RecordOf(left(), item);
    if (record == nullptr || record->USNM.empty()) {
      return AddResult::Skipped;
    }
    HTREEITEM added = right()->InsertItem(record->TEXT, kImageUser, kImageUser, root);
    AttachRight(added, std::make_unique<AddrRecord>(*record));
    return AddResult::Added;
  }
  // Only a real unit directly under 根 is handled: expanding it loads its level through the frame's
  // expand handler, then all its real children are added. Returning true keeps the tree from
  // expanding or collapsing it itself.
  bool OnLeftDoubleClick(HTREEITEM item) override {
    if (IsRealItem(left(), item) && left()->GetParentItem(item) == left()->GetRootItem()) {
      left()->Expand(item, plat::TVE_EXPAND);
      AddChildren(item, right_roots().front());
      return true;
    }
    return false;
  }
  // Runs only on OK, so a cancelled dialog leaves result empty.
  void StoreResults() override {
    for (HTREEITEM c = right()->GetChildItem(right_roots().front()); c != nullptr;
         c = right()->GetNextSiblingItem(c)) {
      result += RecordOf(right(), c)->TEXT + "|";
    }
  }

 private:
  // "失败" stands for a failed load, and ShowNetworkError replaces its placeholder; any other text
  // must be a key of kDirectory, or at() throws.
  void Fill(HTREEITEM parent) {
    ++loads;
    const std::string text = left()->GetItemText(parent);
    if (text == "失败") {
      ShowNetworkError(parent);
      return;
    }
    for (const std::string& child : kDirectory.at(text)) {
      // A user is a name with no entry of its own that is not "失败": 张三 is a user, while 乙部 and 失败
      // are units.
      const bool user = kDirectory.count(child) == 0 && child != "失败";
      HTREEITEM item = left()->InsertItem(child, user ? kImageUser : kImageUnit,
                                          user ? kImageUser : kImageUnit, parent);
      auto record = std::make_unique<AddrRecord>();
      record->TEXT = child;
      if (user) {
        record->USNM = child;
      } else {
        // The placeholder gives a unit a child but no real one, so its first expansion reaches
        // LoadChildren; 乙部 loads nothing, keeps the placeholder and loads again on every
        // expansion.
        InsertPlaceholder(item);
      }
      AttachLeft(item, std::move(record));
    }
  }
};

class PickerFrameTest : public ::testing::Test {
 protected:
  PickerFrameTest() : m_machine({}, "[frontend]\nscript=script.txt\n"), m_resources("VEXAAddress") {
    using plat::ControlKind;
    plat::DialogTemplate t;
    t.id = kTemplate;
    t.caption = "选择";
    t.cx = 400;
    t.cy = 260;
    const plat::DWORD tree = plat::TVS_HASBUTTONS | plat::TVS_HASLINES | plat::TVS_LINESATROOT |
                             plat::TVS_SHOWSELALWAYS | plat::WS_TABSTOP;
    // Scripts address controls by these ids (1097 left tree, 1098 right tree, 1103 add, 1100
    // remove, 1101 remove-all), so they must match the frame's constants.
    t.controls = {{IDC_LEFT_TREE, ControlKind::TreeView, "", 7, 6, 165, 195, tree},
                  {IDC_ADD, ControlKind::Button, "选择->", 178, 54, 41, 13, plat::WS_TABSTOP},
                  {IDC_REMOVE, ControlKind::Button, " 删除", 178, 72, 41, 13, plat::WS_TABSTOP},
                  {IDC_REMOVE_ALL, ControlKind::Button, "全部删除", 178, 89, 41, 13,
                   plat::WS_TABSTOP},
                  {IDC_RIGHT_TREE, ControlKind::TreeView, "", 226, 6, 173, 195, tree},
                  {plat::IDOK, ControlKind::Button, "确定", 290, 241, 50, 16,
                   plat::BS_DEFPUSHBUTTON | plat::WS_TABSTOP},
                  {plat::IDCANCEL, ControlKind::Button, "取消", 348, 241, 50, 16,
                   plat::WS_TABSTOP}};
    m_resources.AddDialog(t);
    // Distinct icon colours let the OK painting be told apart; pixel 10,5 later falls inside the
    // OK icon.
    m_resources.AddIcon({IDI_OK_ICON, 32, 32, plat::RGB(0, 128, 0)});
    m_resources.AddIcon({IDI_CANCEL_ICON, 32, 32, plat::RGB(200, 0, 0)});
  }

  // Writes the script for the front-end and removes its run/frontend.pos file, then runs the modal
  // loop; the result is the code EndDialog was given.
  int Run(TablePicker* picker, const std::string& script) {
    std::ofstream(m_machine.root() + "/script.txt") << plat::GbkToUtf8(script);
    std::remove((m_machine.root() + "/run/frontend.pos").c_str());
    return static_cast<int>(picker->DoModal());
  }

  std::vector<std::string> Boxes() {
    std::vector<std::string> boxes;
    auto transcript = m_machine.machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    for (const auto& e : *transcript) {
      if (e.kind == "MessageBox") {
        boxes.push_back(e.text);
      }
    }
    return boxes;
  }

  plat::testing::TempMachine m_machine;
  plat::ResourceModule m_resources;
};

// With a limit of 2, GetCount() − 1 counts the entries under the one root. The double click adds
// 张三 (0 < 2) and 李四 (1 < 2), then stops at 王五 with the first message; the later add of 王五 shows
// the second.
TEST_F(PickerFrameTest, BulkAddStopsAtTheLimitWithOneMessage) {
  TablePicker picker(m_resources);
  picker.m_nMaxCount = 2;
  EXPECT_EQ(plat::IDOK, Run(&picker, "Dialog 400\nDoubleClick 1097 根/甲部\n"
                                     "MessageBox IDOK 您选择的数目已达到最大值:2\n"
                                     "Pick 1097 根/甲部/王五\nClick 1103\nMessageBox IDOK\n"
                                     "Click 1\n"));
  EXPECT_EQ("张三|李四|", picker.result);
  EXPECT_EQ(2u, Boxes().size());
  // OnOK freed both pools after StoreResults read them.
  EXPECT_EQ(0u, picker.left_record_count());
  EXPECT_EQ(0u, picker.right_record_count());
  // The OK button was painted with its icon.
  ASSERT_NE(nullptr, picker.ok_button().last_painting());
  EXPECT_EQ(plat::RGB(0, 128, 0), picker.ok_button().last_painting()->Pixel(10, 5));
}

// Expanding 乙部 twice loads it twice because its placeholder stays; Cancel skips StoreResults and
// still frees every record.
TEST_F(PickerFrameTest, PlaceholdersRemovingAndCancel) {
  TablePicker picker(m_resources);
  EXPECT_EQ(plat::IDCANCEL,
            Run(&picker,
                "Dialog 400\n"
                // An empty unit keeps its placeholder and asks again on the next expansion.
                "Expand 1097 根/乙部\nExpect 1097 \nCollapse 1097 根/乙部\n"
                "Expand 1097 根/乙部\nPick 1097 根/乙部/[没有任何下级机构或用户信息]\n"
                // A failed level shows the network placeholder only.
                "Expand 1097 根/失败\nPick 1097 根/失败/[网络出错无法连接服务器]\n"
                "Expand 1097 根/甲部\nPick 1097 根/甲部/张三\nClick 1103\n"
                "Pick 1097 根/甲部/李四\nClick 1103\n"
                // A double click on an entry removes it; remove-all empties the selection.
                "DoubleClick 1098 已选择:/张三\nPick 1098 已选择:/李四\nClick 1100\n"
                "Pick 1097 根/甲部/王五\nClick 1103\nClick 1101\n"
                "Pick 1098 已选择:\nClick 2\n"));
  EXPECT_EQ("", picker.result);
  EXPECT_EQ(1 + 2 + 1 + 1, picker.loads);  // root, 乙部 twice, 失败, 甲部
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(0u, picker.left_record_count());
  EXPECT_EQ(0u, picker.right_record_count());
}

}  // namespace
}  // namespace addressbook
