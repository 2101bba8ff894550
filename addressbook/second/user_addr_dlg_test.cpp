// The user picker driven as a person would, against the directory test server.
#include "addressbook/second/user_addr_dlg.h"

#include <gtest/gtest.h>

#include "addressbook/second/testing/picker_fixture.h"

namespace tivaddress {
namespace {

using testing::PickerTest;
using testing::TivAnswer;

class UserPickerTest : public PickerTest {
 protected:
  int Run(const std::vector<std::string>& script) {
    m_front_end.Script(script);
    return RunUserPicker(m_inputs, &m_result);
  }
};

const char kZhang[] = "USID=u001:TEXT=张三:EMAIL=zhangsan@qrn.example:PATH=总行/办公室";
const char kLi[] = "USID=u002:TEXT=李四:EMAIL=lisi@qrn.example:PATH=总行/办公室";

TEST_F(UserPickerTest, BrowsesChoosesAndReturnsRawStrings) {
  m_inputs.filter = "f";
  ASSERT_EQ(plat::IDOK, Run({"Expand 1097 QRN全行", "Expand 1097 QRN全行/信息部",
                             "Expand 1097 QRN全行/办公室",
                             "DoubleClick 1097 QRN全行/办公室/张三", "Pick 1097 QRN全行/办公室/李四",
                             "Click 1103", "DoubleClick 1097 QRN全行/办公室/李四", "Click 1"})) << Events();
  EXPECT_EQ(std::string(kZhang) + "|" + kLi, m_result);
  EXPECT_EQ((std::vector<std::string>{
                "/dir/page.aspx?FuncName=GetOrgUserOfOrgGroup&OrgID=100001",
                "/dir/page.aspx?FuncName=GetOrgUserOfOrgGroup&OrgID=D-it&Filter=f",
                "/dir/page.aspx?FuncName=GetUserOfOrgGroup&OrgID=D-office&Filter=f"}),
            Targets());
  EXPECT_TRUE(m_front_end.boxes.empty());
}

TEST_F(UserPickerTest, CancelAndEmptyOkAreTold) {
  EXPECT_EQ(plat::IDCANCEL, Run({"DoubleClick 1097 QRN全行/办公室", "Click 2"}));
  EXPECT_EQ("untouched", m_result);
  EXPECT_EQ(plat::IDOK, Run({"Click 1"}));
  EXPECT_EQ("", m_result);
}

TEST_F(UserPickerTest, PresetsAreDeduplicatedByUserIdAndNotLimited) {
  struct Case {
    std::string preset;
    int maximum;
    std::string result;
  } cases[] = {
      {std::string(kZhang) + "|" + kLi + "|" + kZhang, 0, std::string(kZhang) + "|" + kLi},
      // An empty piece is an entry of its own (label " ", image 0) that the result drops.
      {std::string(kZhang) + "|", 0, kZhang},
      {"USID=1|USID=2|USID=3", 2, "USID=1|USID=2|USID=3"},
      // Without a user id the display text decides.
      {"TEXT=a|TEXT=a:PATH=x|TEXT=b", 0, "TEXT=a|TEXT=b"},
  };
  for (const Case& c : cases) {
    m_front_end.Reset();
    m_inputs.preset = c.preset;
    m_inputs.maximum = c.maximum;
    ASSERT_EQ(plat::IDOK, Run({"Click 1"})) << c.preset;
    EXPECT_EQ(c.result, m_result) << c.preset;
  }
}

TEST_F(UserPickerTest, LimitRefusesInteractiveAddsAndSearches) {
  m_inputs.preset = "USID=1|USID=2";
  m_inputs.maximum = 2;
  ASSERT_EQ(plat::IDOK, Run({"Expand 1097 QRN全行/办公室", "DoubleClick 1097 QRN全行/办公室/张三",
                             "Type 1001 李", "Click 1002", "Click 1"}));
  EXPECT_EQ("USID=1|USID=2", m_result);
  EXPECT_EQ((std::vector<std::string>{"您选择的数目已达到最大值:2", "您选择的数目已达到最大值:2"}),
            m_front_end.Texts("MessageBox"));
  for (const std::string& target : Targets()) {
    EXPECT_EQ(std::string::npos, target.find("SearchQRNUserByKey"));
  }
}

TEST_F(UserPickerTest, AddAllSkipsWhatCannotBeAddedAndStopsAtTheLimitOnce) {
  // A leaf without a user id and a text-only entry stand before the users; the loop goes past
  // them to the users.
  m_handler = [this](const std::string& target) -> TivAnswer {
    if (target.find("OrgID=D-dev") != std::string::npos) {
      std::string body = "<list><i TEXT=\"note\"/><i RAW=\"ORGID=9:TEXT=sub:LEAF=Y\" TEXT=\"sub\"/>";
      for (int i = 0; i < 5; ++i) {
        body += "<i RAW=\"USID=d" + std::to_string(i) + ":TEXT=d" + std::to_string(i) + "\"/>";
      }
      return {200, body + "</list>"};
    }
    return testing::AnswerTivRequest(m_organisation, testing::TivLogin(), target);
  };
  m_inputs.maximum = 3;
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};
  ASSERT_EQ(plat::IDOK, Run({"Expand 1097 QRN全行/信息部", "DoubleClick 1097 QRN全行/信息部/dev", "Click 1"}));
  EXPECT_EQ("USID=d0:TEXT=d0|USID=d1:TEXT=d1|USID=d2:TEXT=d2", m_result);
  EXPECT_EQ((std::vector<std::string>{"您确认要选择当前组下的所有用户吗? ", "您选择的数目已达到最大值:3"}),
            m_front_end.Texts("MessageBox"));
}

TEST_F(UserPickerTest, NoToTheQuestionAddsNothingAndRightDoubleClickRemoves) {
  m_inputs.preset = "USID=1:TEXT=a|USID=2:TEXT=b";
  m_front_end.box_answers = {plat::IDNO};
  ASSERT_EQ(plat::IDOK,
            Run({"DoubleClick 1097 QRN全行/办公室", "DoubleClick 1097 QRN全行/办公室/张三",
                 "DoubleClick 1098 已选择用户:/a ", "Click 1"}));
  EXPECT_EQ(std::string("USID=2:TEXT=b|") + kZhang, m_result);
  EXPECT_EQ(std::vector<std::string>{"您确认要选择当前组下的所有用户吗? "},
            m_front_end.Texts("MessageBox"));
}

TEST_F(UserPickerTest, SearchKeysAndOutcomes) {
  m_organisation.units[0].users.push_back({"u009", "张&三", "zs2@qrn.example"});
  m_front_end.box_answers = {plat::IDOK};
  ASSERT_EQ(plat::IDOK,
            Run({"Tick 204", "Type 1001 lisi@qrn.example", "Click 1002",  // one hit: added
                 "Tick 206", "Type 1001 张&", "Key 1001 Enter",            // one hit, escaped
                 "Type 1001 nobody", "Click 1002",                          // no hit: the box
                 "Type 1001    ", "Click 1002",                             // blank: nothing
                 "Click 1"}));
  EXPECT_EQ(std::string(kLi) + "|USID=u009:TEXT=张&三:EMAIL=zs2@qrn.example:PATH=总行/办公室",
            m_result);
  EXPECT_EQ(std::vector<std::string>{"没有符合条件的记录!"}, m_front_end.Texts("MessageBox"));
  std::vector<std::string> targets = Targets();
  ASSERT_EQ(4u, targets.size());
  EXPECT_EQ("/dir/page.aspx?FuncName=SearchQRNUserByKey&key=lisi&type=1&OrgID=100001&Filter=",
            targets[1]);
  EXPECT_EQ("/dir/page.aspx?FuncName=SearchQRNUserByKey&key=%D5%C5%26&type=0&OrgID=100001&Filter=",
            targets[2]);
}

TEST_F(UserPickerTest, SearchHitsWithoutUserIdAreNotOffered) {
  m_handler = [](const std::string&) -> TivAnswer {
    return {200, "<list><i RAW=\"ORGID=5:TEXT=dept\"/><i RAW=\"USID=7:TEXT=seven\"/></list>"};
  };
  ASSERT_EQ(plat::IDOK, Run({"Type 1001 s", "Click 1002", "Click 1"}));
  EXPECT_EQ("USID=7:TEXT=seven", m_result);
  EXPECT_TRUE(m_front_end.boxes.empty());
}

TEST_F(UserPickerTest, NetworkFailureLeavesTheErrorNodeAndAnotherExpansionRetries) {
  // The department's first answer fails; the server recovers after it.
  m_handler = [this, first = true](const std::string& target) mutable -> TivAnswer {
    if (first && target.find("D-office") != std::string::npos) {
      first = false;
      return {500, ""};
    }
    return testing::AnswerTivRequest(m_organisation, testing::TivLogin(), target);
  };
  ASSERT_EQ(plat::IDOK,
            Run({"Expand 1097 QRN全行/办公室", "Pick 1097 QRN全行/办公室/[网络出错无法连接服务器]",
                 "Collapse 1097 QRN全行/办公室", "Expand 1097 QRN全行/办公室",
                 "DoubleClick 1097 QRN全行/办公室/张三", "Click 1"}));
  EXPECT_EQ(kZhang, m_result);
}

TEST_F(UserPickerTest, UnreachableServerShowsTheErrorNodeUnderTheRoot) {
  m_inputs.settings = ServerSettingsFromPage("http://127.0.0.1:1/p", "U1*S1|V1");
  ASSERT_EQ(plat::IDOK, Run({"Pick 1097 QRN全行/[网络出错无法连接服务器]", "Click 1103", "Click 1"}));
  EXPECT_EQ("", m_result);
}

}  // namespace
}  // namespace tivaddress
