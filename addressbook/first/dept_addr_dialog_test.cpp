// The department picker against the directory test server, driven by the scripted front-end:
// how search type and point switch shape the tree, the root given by the page, the limit during
// a bulk add, and a root whose first query failed.
#include "addressbook/first/dept_addr_dialog.h"

#include <functional>

#include "addressbook/first/picker_test_support.h"
#include "platform/ui/tree_path.h"

namespace addressbook {
namespace {

using testing::DirectoryUnit;
using testing::Organisation;

// The whole organisation, plus two units of a type no rule names at the first level: one whose
// id has "9" as character 5, and one whose id is too short to have a character 5.
Organisation WithOddUnits() {
  testing::OrganisationShape shape;
  shape.breadth = 2;  // sub-units of different types under one unit
  Organisation org = Organisation::Generate(shape);
  for (const char* id : {"0000090001", "9"}) {
    DirectoryUnit unit;
    unit.id = id;
    unit.name = std::string("特殊") + id;
    unit.type = "X";
    unit.parent_id = Organisation::kRootId;
    org.units[id] = unit;
    org.units[Organisation::kRootId].children.push_back(id);
  }
  return org;
}

std::string Entry(const std::string& gpnm, const std::string& gpid) {
  return "::" + gpnm + ":" + gpid + "::::2";
}

class DeptPickerTest : public PickerTestBase {
 protected:
  DeptPickerTest() : PickerTestBase(WithOddUnits()) {}

  // The first unit of the first level for which pred holds.
  const DirectoryUnit& FirstLevel(const std::function<bool(const DirectoryUnit&)>& pred) {
    for (const std::string& id : org().Unit(Organisation::kRootId)->children) {
      if (pred(*org().Unit(id))) {
        return *org().Unit(id);
      }
    }
    ADD_FAILURE() << "no such unit";
    return *org().Unit(Organisation::kRootId);
  }
  // The list of the children of unit for which keep holds, in order.
  std::string ChildrenList(const DirectoryUnit& unit,
                           const std::function<bool(const DirectoryUnit&)>& keep) {
    std::string list;
    for (const std::string& id : unit.children) {
      const DirectoryUnit& child = *org().Unit(id);
      if (keep(child)) {
        list += (list.empty() ? "" : "|") + Entry(child.name, child.id);
      }
    }
    return list;
  }
  // Double-clicks path, answers Yes, and returns the list after OK.
  std::string ChooseAllBelow(CDeptAddrDlg* dialog, const std::string& path) {
    EXPECT_EQ(plat::IDOK, Run(dialog, "Dialog 209 Ossen地址本--DEPT\nDoubleClick 1097 " + path +
                                          "\nMessageBox IDYES\nClick 1\n"));
    return dialog->m_strResult;
  }
};

bool HasHiddenChild(const Organisation& org, const DirectoryUnit& unit) {
  for (const std::string& id : unit.children) {
    const std::string& t = org.Unit(id)->type;
    if (t == "C" || t == "M") {
      return true;
    }
  }
  return false;
}

TEST_F(DeptPickerTest, SearchTypeAndPointDecideWhichUnitsShow) {
  const DirectoryUnit& parent =
      FirstLevel([&](const DirectoryUnit& u) { return u.type == "A" && HasHiddenChild(org(), u); });
  const std::string path = "QRN机构/" + plat::EscapeTreePathPart(parent.name);
  {
    // Anything but "D" and "D2": C, F, M, N and T units are hidden.
    CDeptAddrDlg dialog(m_settings, nullptr);
    dialog.m_nSearchType = kDeptSearchOther;
    EXPECT_EQ(ChildrenList(parent,
                           [](const DirectoryUnit& u) {
                             return u.type != "C" && u.type != "F" && u.type != "M" &&
                                    u.type != "N" && u.type != "T";
                           }),
              ChooseAllBelow(&dialog, path));
  }
  {
    // The point switch keeps D units of that level only.
    CDeptAddrDlg dialog(m_settings, nullptr);
    dialog.m_nSearchType = kDeptSearchPlain;
    dialog.m_strPoint = "1";
    EXPECT_EQ(ChildrenList(parent, [](const DirectoryUnit& u) { return u.type == "D"; }),
              ChooseAllBelow(&dialog, path));
  }
  {
    // At the first level the point switch keeps G, H and A units and the unit whose id has "9"
    // as character 5; the unit with a too short id is dropped, not read past its end.
    CDeptAddrDlg dialog(m_settings, nullptr);
    dialog.m_nSearchType = kDeptSearchPlain;
    dialog.m_strPoint = "1";
    EXPECT_EQ(ChildrenList(*org().Unit(Organisation::kRootId),
                           [](const DirectoryUnit& u) {
                             return u.type == "G" || u.type == "H" || u.type == "A" ||
                                    u.id == "0000090001";
                           }),
              ChooseAllBelow(&dialog, "QRN机构"));
  }
}

TEST_F(DeptPickerTest, BranchRootGathersItsOfficesUnderAMadeUpHeadUnit) {
  const DirectoryUnit& branch = FirstLevel([](const DirectoryUnit& u) { return u.type == "G"; });
  const std::string root_id = branch.id.substr(0, 7) + "***";
  CDeptAddrDlg dialog(m_settings, nullptr);
  dialog.m_nSearchType = kDeptSearchBranches;
  dialog.m_strRootId = root_id;
  dialog.m_strRootName = "某分行";
  const std::string others =
      ChildrenList(branch, [](const DirectoryUnit& u) { return u.type != "M"; });
  EXPECT_EQ(Entry("某分行本部", branch.id.substr(0, 7) + "000") + (others.empty() ? "" : "|") +
                others,
            ChooseAllBelow(&dialog, "某分行"));
  // The query asked for the branch by its directory id, never by the "***" form.
  for (const testing::DirectoryRequest& request : m_server.Requests()) {
    if (request.function == "GetSubGroupOfOrgGroup") {
      EXPECT_EQ(branch.id, request.params.at("GPID"));
    }
  }
}

TEST_F(DeptPickerTest, ExpandingTheRootAgainAfterAFailureRepeatsTheFirstQuery) {
  const DirectoryUnit& branch = FirstLevel([](const DirectoryUnit& u) { return u.type == "G"; });
  m_server.SetFault("GetSubGroupOfOrgGroup", testing::DirectoryFault::ServerError);
  CDeptAddrDlg dialog(m_settings, nullptr);
  dialog.m_nSearchType = kDeptSearchPlain;
  dialog.m_strRootId = branch.id.substr(0, 7) + "***";
  dialog.m_strRootName = "某分行";
  EXPECT_EQ(plat::IDCANCEL,
            Run(&dialog, "Dialog 209\nExpand 1097 某分行\n"
                         "Pick 1097 某分行/[网络出错无法连接服务器]\nClick 2\n"));
  std::vector<std::string> asked;
  for (const testing::DirectoryRequest& request : m_server.Requests()) {
    asked.push_back(request.params.at("GPID"));
  }
  EXPECT_EQ(std::vector<std::string>({branch.id, branch.id}), asked);
}

TEST_F(DeptPickerTest, LimitStopsABulkAddWithOneMessageAndDoubleClickAndButtonGiveOneEntry) {
  CDeptAddrDlg dialog(m_settings, nullptr);
  dialog.m_nSearchType = kDeptSearchPlain;
  dialog.m_nMaxCount = 2;
  const DirectoryUnit& root = *org().Unit(Organisation::kRootId);
  const DirectoryUnit& first = *org().Unit(root.children[0]);
  const DirectoryUnit& second = *org().Unit(root.children[1]);
  const std::string first_path = "QRN机构/" + plat::EscapeTreePathPart(first.name);
  ASSERT_EQ(plat::IDOK,
            Run(&dialog, "Dialog 209\n"
                         "DoubleClick 1097 " + first_path + "\nMessageBox IDNO\n"
                         "Pick 1097 " + first_path + "\nClick 1103\n"
                         "DoubleClick 1097 QRN机构\nMessageBox IDYES\n"
                         "MessageBox IDOK 您选择的数目已达到最大值:2\nClick 1\n"));
  EXPECT_EQ(Entry(first.name, first.id) + "|" + Entry(second.name, second.id),
            dialog.m_strResult);
}

}  // namespace
}  // namespace addressbook
