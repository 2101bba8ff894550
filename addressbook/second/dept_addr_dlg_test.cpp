// The department picker driven as a person would, against the directory test server.
#include "addressbook/second/dept_addr_dlg.h"

#include <gtest/gtest.h>

#include "addressbook/second/testing/picker_fixture.h"
#include "addressbook/second/tiv_resources.h"

namespace tivaddress {
namespace {

using testing::PickerTest;
using testing::TivAnswer;

// Notes which node the locate field highlights when OK is pressed.
class LocateProbe : public CDeptAddrDlg {
 public:
  using CDeptAddrDlg::CDeptAddrDlg;
  std::string highlighted = "none";

 protected:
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
  DeptPickerTest() { m_inputs.root_name = "总行"; }
  int Run(const std::vector<std::string>& script) {
    m_front_end.Script(script);
    return RunDeptPicker(m_inputs, &m_result);
  }
};

const char kOffice[] = "ORGID=D-office:NAME=办公室:TEXT=办公室:PATH=总行/办公室:LEAF=Y";
const char kIt[] = "ORGID=D-it:NAME=信息部:TEXT=信息部:PATH=总行/信息部";

TEST_F(DeptPickerTest, BrowsesAndChoosesDepartmentsOfAnyLevel) {
  m_inputs.filter = "f";
  ASSERT_EQ(plat::IDOK,
            Run({"Expand 1097 总行", "Expand 1097 总行/信息部", "DoubleClick 1097 总行/办公室",
                 "Pick 1097 总行/信息部", "Click 1103", "Click 1103", "Click 1"}))
      << Events();
  EXPECT_EQ(std::string(kOffice) + "|" + kIt, m_result);
  EXPECT_EQ((std::vector<std::string>{
                "/dir/page.aspx?FuncName=GetSubGroupOfOrgGroup&OrgID=100001&Filter=f",
                "/dir/page.aspx?FuncName=GetSubGroupOfOrgGroup&OrgId=D-it&Filter=f"}),
            Targets());
}

TEST_F(DeptPickerTest, TheRootIsAnEntryAndTheQuestionOffersItsDepartments) {
  m_front_end.box_answers = {plat::IDNO};
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行", "Click 1"})) << Events();
  EXPECT_EQ("GPID=0000000000:ORGID=100001:GPNM=总行:NAME=总行:TEXT=总行", m_result);
  EXPECT_EQ(std::vector<std::string>{"是(Y): 选择总行下的所有部门; 否(N): 选择总行。"},
            m_front_end.Texts("MessageBox"));

  // Yes with room for two of three departments: two, and the limit message once.
  m_front_end.Reset();
  m_inputs.maximum = 2;
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行", "Click 1"})) << Events();
  EXPECT_EQ(std::string(kOffice) + "|" + kIt, m_result);
  EXPECT_EQ(2u, m_front_end.Texts("MessageBox").size());
  EXPECT_EQ("您选择的数目已达到最大值:2", m_front_end.Texts("MessageBox")[1]);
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
  m_handler = [](const std::string&) -> TivAnswer {
    return {200,
            "<list><i RAW=\"USID=1:TEXT=user\"/><i RAW=\"TEXT=a:LEAF=Y\"/>"
            "<i RAW=\"TEXT=b:LEAF=Y\"/><i RAW=\"ORGID=5:TEXT=c\"/></list>"};
  };
  m_inputs.preset = "  ORGID=9:TEXT=p  |ORGID=9:TEXT=q";  // trimmed, then one per ORGID
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 总行/a", "DoubleClick 1097 总行/b",
                             "Pick 1097 总行/c/[没有任何下级机构或用户信息]", "Click 1103",
                             "Pick 1097 总行/c", "Click 1103", "Click 1"}))
      << Events();
  EXPECT_EQ("ORGID=9:TEXT=p|TEXT=a:LEAF=Y|ORGID=5:TEXT=c", m_result);
}

TEST_F(DeptPickerTest, LocateHighlightsTheFirstLoadedMatchOrEmptiesTheField) {
  m_front_end.Script({"Expand 1097 总行", "Expand 1097 总行/信息部", "Type 208 nothing like it",
                      "Expect 208 ", "Type 208 e", "Click 1"});
  LocateProbe dialog(m_inputs, &m_result);
  ASSERT_EQ(plat::IDOK, dialog.DoModal()) << Events();
  EXPECT_EQ("dev", dialog.highlighted);  // pre-order: 总行, 办公室, 信息部, dev, ops
}

}  // namespace
}  // namespace tivaddress
