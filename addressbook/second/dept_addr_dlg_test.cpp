// The department picker driven as a person would, against the directory test server.
#include "addressbook/second/dept_addr_dlg.h"

#include <gtest/gtest.h>

#include "addressbook/second/testing/picker_fixture.h"
#include "addressbook/second/tiv_resources.h"

namespace tivaddress {
namespace {

using testing::PickerTest;

// Notes which node the locate field highlights when OK is pressed.
class LocateProbe : public CDeptAddrDlg {
 public:
  using CDeptAddrDlg::CDeptAddrDlg;
  std::string highlighted = "none";

 protected:
  // Reads the highlight before the base OnOK ends the dialog.
  void OnOK() override {
    plat::TreeViewControl* tree = GetTreeView(kLeftTree);
    if (tree->GetDropHilightItem() != nullptr) {
      highlighted = tree->GetItemText(tree->GetDropHilightItem());
    }
    CDeptAddrDlg::OnOK();
  }
};

class DeptPickerTest : public PickerTest {
 protected:
  // m_a_path starts with the literal "总行", which matches the root_name set in the body.
  DeptPickerTest()
      : m_a(UnitAt({0})), m_a0(UnitAt({0, 0})), m_a1(UnitAt({0, 1})),
        m_a_path("总行/" + m_a.name) {
    m_inputs.root_name = "总行";
  }
  int Run(const std::vector<std::string>& script) {
    m_front_end.Script(script);
    return RunDeptPicker(m_inputs, &m_result);
  }

  const testing::DirectoryUnit& m_a;   // a unit of the first level
  const testing::DirectoryUnit& m_a0;  // its units, leaves
  const testing::DirectoryUnit& m_a1;
  std::string m_a_path;
};

// Double-clicking the leaf m_a0 adds it without a question. The two clicks on 1103 add m_a twice,
// yet it appears once in the result.
TEST_F(DeptPickerTest, BrowsesAndChoosesDepartmentsOfAnyLevel) {
  m_inputs.filter = "f";
  ASSERT_EQ(plat::IDOK,
            Run({"Expand 1097 总行", "Expand 1097 " + m_a_path,
                 "DoubleClick 1097 " + m_a_path + "/" + m_a0.name, "Pick 1097 " + m_a_path,
                 "Click 1103", "Click 1103", "Click 1"}))
      << Events();
  EXPECT_EQ(UnitRaw(m_a0) + "|" + UnitRaw(m_a), m_result);
  auto requests = Requests();
  // One request is for the root level and one for m_a. Neither the double-click nor the leaf
  // triggers a load.
  ASSERT_EQ(2u, requests.size());  // the leaf was not loaded
  EXPECT_EQ("GetSubGroupOfOrgGroup", requests[0].function);
  EXPECT_EQ("100001", requests[0].params["OrgID"]);
  EXPECT_EQ("f", requests[0].params["Filter"]);
  EXPECT_EQ("GetSubGroupOfOrgGroup", requests[1].function);
  EXPECT_EQ(m_a.id, requests[1].params["OrgId"]);  // spelled so for a node below the root
  EXPECT_EQ(0u, requests[1].params.count("OrgID"));
}

// The first run answers No, which gives the root's own raw string with the default root_org
// 100001.
TEST_F(DeptPickerTest, TheRootIsAnEntryAndTheQuestionOffersItsDepartments) {
  m_front_end.box_answers = {plat::IDNO};
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行", "Click 1"})) << Events();
  EXPECT_EQ("GPID=0000000000:ORGID=100001:GPNM=总行:NAME=总行:TEXT=总行", m_result);
  EXPECT_EQ(std::vector<std::string>{"是(Y): 选择总行下的所有部门; 否(N): 选择总行。"},
            m_front_end.Texts("MessageBox"));

  // Yes with room for one of the two departments: one, and the limit message once.
  m_front_end.Reset();
  m_inputs.maximum = 1;
  // The first answer is Yes to the question. The second answer, IDOK, closes the limit message
  // that stops the add after m_a.
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行", "Click 1"})) << Events();
  EXPECT_EQ(UnitRaw(m_a), m_result);
  ASSERT_EQ(2u, m_front_end.Texts("MessageBox").size());
  EXPECT_EQ("您选择的数目已达到最大值:1", m_front_end.Texts("MessageBox")[1]);
}

TEST_F(DeptPickerTest, RootRawNamesItsGroupUpToTheFirstSlash) {
  struct Case {
    const char* name;
    const char* group;
  } cases[] = {{"Head office/Branch", "Head office"}, {"/Branch", "/Branch"}, {"HQ", "HQ"}};
  for (const Case& c : cases) {
    EXPECT_EQ(std::string("GPID=0000000000:ORGID=7:GPNM=") + c.group + ":NAME=" + c.name +
                  ":TEXT=" + c.name,
              DeptRootRaw("0000000000", "7", c.name));
  }
}

TEST_F(DeptPickerTest, UsersAreDroppedAndEntriesWithoutOrgIdCountAsOne) {
  // The same answer is given for every request: one user, two entries without ORGID, and c with
  // ORGID 5.
  UseCannedAnswers([](const std::string&) {
    return std::string(
        "<list><i RAW=\"USID=1:TEXT=user\"/><i RAW=\"TEXT=a:LEAF=Y\"/>"
        "<i RAW=\"TEXT=b:LEAF=Y\"/><i RAW=\"ORGID=5:TEXT=c\"/></list>");
  });
  m_inputs.preset = "  ORGID=9:TEXT=p  |ORGID=9:TEXT=q";  // trimmed, then one per ORGID
  // Picking c's placeholder and clicking 1103 adds nothing. The result then shows p kept over q, a
  // kept over b, and the user dropped.
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行/a", "DoubleClick 1097 总行/b",
                             "Pick 1097 总行/c/[没有任何下级机构或用户信息]", "Click 1103",
                             "Pick 1097 总行/c", "Click 1103", "Click 1"}))
      << Events();
  EXPECT_EQ("ORGID=9:TEXT=p|TEXT=a:LEAF=Y|ORGID=5:TEXT=c", m_result);
}

TEST_F(DeptPickerTest, LocateHighlightsTheFirstLoadedMatchOrEmptiesTheField) {
  // The second unit's name without its first character (a surname that others share).
  const std::string part = m_a1.name.substr(2, 4);
  // Typing a text with no match must leave the field empty, as "Expect 208 " checks. The part then
  // has to highlight m_a1.
  m_front_end.Script({"Expand 1097 总行", "Expand 1097 " + m_a_path, "Type 208 nothing like it",
                      "Expect 208 ", "Type 208 " + part, "Click 1"});
  // LocateProbe is built directly because it records the highlight that RunDeptPicker would not
  // expose.
  LocateProbe dialog(m_inputs, &m_result);
  ASSERT_EQ(plat::IDOK, dialog.DoModal()) << Events();
  EXPECT_EQ(m_a1.name, dialog.highlighted);
}

}  // namespace
}  // namespace tivaddress
