// The user picker driven as a person would, against the directory test server.
#include "addressbook/second/user_addr_dlg.h"

#include <gtest/gtest.h>

#include "addressbook/second/testing/picker_fixture.h"

namespace tivaddress {
namespace {

using addressbook::testing::DirectoryFault;
using testing::PickerTest;

// m_a and m_a0 are units of the generated organisation. The two paths are how script commands name
// tree nodes: the root label and the unit names joined by "/".
class UserPickerTest : public PickerTest {
 protected:
  UserPickerTest()
      : m_a(UnitAt({0})), m_a0(UnitAt({0, 0})), m_a_path("QRN全行/" + m_a.name),
        m_a0_path(m_a_path + "/" + m_a0.name) {}

  // The script is the person's input for the next dialog. m_result keeps the value from any
  // earlier run in the same test.
  int Run(const std::vector<std::string>& script) {
    m_front_end.Script(script);
    return RunUserPicker(m_inputs, &m_result);
  }

  const testing::DirectoryUnit& m_a;   // a unit of the first level
  const testing::DirectoryUnit& m_a0;  // its first unit, a leaf holding users
  std::string m_a_path;
  std::string m_a0_path;
};

// The root is filled when the dialog opens, so the three requests are the root load, the load of
// m_a and the load of m_a0. The second user is offered twice, once by Pick and control 1103 and
// once by double click, yet the result holds it once, joined to the first user with "|".
TEST_F(UserPickerTest, BrowsesChoosesAndReturnsRawStrings) {
  m_inputs.filter = "f";
  ASSERT_EQ(plat::IDOK,
            Run({"Expand 1097 QRN全行", "Expand 1097 " + m_a_path, "Expand 1097 " + m_a0_path,
                 "DoubleClick 1097 " + m_a0_path + "/" + UserName(m_a0, 0),
                 "Pick 1097 " + m_a0_path + "/" + UserName(m_a0, 1), "Click 1103",
                 "DoubleClick 1097 " + m_a0_path + "/" + UserName(m_a0, 1), "Click 1"}))
      << Events();
  EXPECT_EQ(UserRaw(m_a0, 0) + "|" + UserRaw(m_a0, 1), m_result);
  auto requests = Requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("GetOrgUserOfOrgGroup", requests[0].function);
  EXPECT_EQ("100001", requests[0].params["OrgID"]);
  EXPECT_EQ(0u, requests[0].params.count("Filter"));  // the root query carries no filter
  EXPECT_EQ("GetOrgUserOfOrgGroup", requests[1].function);  // not a leaf
  EXPECT_EQ(m_a.id, requests[1].params["OrgID"]);
  EXPECT_EQ("f", requests[1].params["Filter"]);
  EXPECT_EQ("GetUserOfOrgGroup", requests[2].function);  // a leaf
  EXPECT_EQ(m_a0.id, requests[2].params["OrgID"]);
  EXPECT_TRUE(m_front_end.boxes.empty());
}

// Cancel leaves the caller's string as it was, while OK with nothing chosen writes an empty
// string.
TEST_F(UserPickerTest, CancelAndEmptyOkAreTold) {
  EXPECT_EQ(plat::IDCANCEL, Run({"Expand 1097 " + m_a_path, "Click 2"}));
  EXPECT_EQ("untouched", m_result);
  EXPECT_EQ(plat::IDOK, Run({"Click 1"})) << Events();
  EXPECT_EQ("", m_result);
}

// Each case resets the front end and runs a fresh dialog with only OK pressed, so the result shows
// what the preset alone produces.
TEST_F(UserPickerTest, PresetsAreDeduplicatedByUserIdAndNotLimited) {
  const std::string a = UserRaw(m_a0, 0);
  const std::string b = UserRaw(m_a0, 1);
  struct Case {
    std::string preset;
    int maximum;
    std::string result;
  } cases[] = {
      {a + "|" + b + "|" + a, 0, a + "|" + b},
      // An empty piece is an entry of its own (label " ", image 0) that the result drops.
      {a + "|", 0, a},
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

// The preset already fills the maximum of 2, so both the double click and the search show the
// limit box, and no search request is sent.
TEST_F(UserPickerTest, LimitRefusesInteractiveAddsAndSearches) {
  m_inputs.preset = "USID=1|USID=2";
  m_inputs.maximum = 2;
  ASSERT_EQ(plat::IDOK, Run({"Expand 1097 " + m_a_path, "Expand 1097 " + m_a0_path,
                             "DoubleClick 1097 " + m_a0_path + "/" + UserName(m_a0, 0),
                             "Type 1001 x", "Click 1002", "Click 1"}))
      << Events();
  EXPECT_EQ("USID=1|USID=2", m_result);
  EXPECT_EQ((std::vector<std::string>{"您选择的数目已达到最大值:2", "您选择的数目已达到最大值:2"}),
            m_front_end.Texts("MessageBox"));
  for (const auto& request : Requests()) {
    EXPECT_NE("SearchQRNUserByKey", request.function);
  }
}

// The root answer gives one unit, dev. Every other load answers with a note, a leaf without a user
// id and five users. With a maximum of 3, the add-all adds d0 to d2 and then shows the limit box
// once; IDYES answers the question and IDOK answers that box.
TEST_F(UserPickerTest, AddAllSkipsWhatCannotBeAddedAndStopsAtTheLimitOnce) {
  // A text-only entry and a leaf without a user id stand before the users; the loop goes past
  // them to the users.
  UseCannedAnswers([](const std::string& target) {
    if (target.find("OrgID=100001") != std::string::npos) {
      return std::string("<list><i RAW=\"ORGID=D-dev:TEXT=dev\"/></list>");
    }
    std::string body = "<list><i TEXT=\"note\"/><i RAW=\"ORGID=9:TEXT=sub:LEAF=Y\"/>";
    for (int i = 0; i < 5; ++i) {
      body += "<i RAW=\"USID=d" + std::to_string(i) + ":TEXT=d" + std::to_string(i) + "\"/>";
    }
    return body + "</list>";
  });
  m_inputs.maximum = 3;
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};
  ASSERT_EQ(plat::IDOK, Run({"DoubleClick 1097 QRN全行/dev", "Click 1"})) << Events();
  EXPECT_EQ("USID=d0:TEXT=d0|USID=d1:TEXT=d1|USID=d2:TEXT=d2", m_result);
  EXPECT_EQ((std::vector<std::string>{"您确认要选择当前组下的所有用户吗? ", "您选择的数目已达到最大值:3"}),
            m_front_end.Texts("MessageBox"));
}

// Answering No to the add-all question adds nothing. The right-tree double click on entry "a "
// removes the first preset, which leaves b followed by the newly added user.
TEST_F(UserPickerTest, NoToTheQuestionAddsNothingAndRightDoubleClickRemoves) {
  m_inputs.preset = "USID=1:TEXT=a|USID=2:TEXT=b";
  m_front_end.box_answers = {plat::IDNO};
  ASSERT_EQ(plat::IDOK, Run({"Expand 1097 " + m_a_path, "DoubleClick 1097 " + m_a0_path,
                             "DoubleClick 1097 " + m_a0_path + "/" + UserName(m_a0, 2),
                             "DoubleClick 1098 已选择用户:/a ", "Click 1"}))
      << Events();
  EXPECT_EQ("USID=2:TEXT=b|" + UserRaw(m_a0, 2), m_result);
  EXPECT_EQ(std::vector<std::string>{"您确认要选择当前组下的所有用户吗? "},
            m_front_end.Texts("MessageBox"));
}

// The first request is the root load at start-up. The mail search sends the part before "@" as key
// with type "1", the name search sends "nobody" with type "0", and the blank search sends none, so
// there are three requests in all.
TEST_F(UserPickerTest, SearchKeysAndOutcomes) {
  const testing::DirectoryUser& user = organisation().users[m_a0.users[1]];
  m_front_end.box_answers = {plat::IDOK};
  ASSERT_EQ(plat::IDOK,
            Run({"Tick 204", "Type 1001 " + user.email, "Click 1002",  // one hit: added
                 "Tick 206", "Type 1001 nobody", "Key 1001 Enter",    // no hit: the box
                 "Type 1001    ", "Click 1002",                       // blank: nothing
                 "Click 1"}))
      << Events();
  EXPECT_EQ(UserRaw(m_a0, 1), m_result);
  EXPECT_EQ(std::vector<std::string>{"没有符合条件的记录!"}, m_front_end.Texts("MessageBox"));
  auto requests = Requests();
  ASSERT_EQ(3u, requests.size());
  EXPECT_EQ("SearchQRNUserByKey", requests[1].function);
  EXPECT_EQ(user.id, requests[1].params["key"]);  // the mail address before its "@"
  EXPECT_EQ("1", requests[1].params["type"]);
  EXPECT_EQ("100001", requests[1].params["OrgID"]);
  EXPECT_EQ("nobody", requests[2].params["key"]);
  EXPECT_EQ("0", requests[2].params["type"]);
}

// GBK characters here take two bytes, so substr(2, 2) is the name's second character. The first
// Click 1 closes the chooser, template 201 and the second dialog opened, and the second Click 1
// closes the picker.
TEST_F(UserPickerTest, SeveralHitsAreOfferedInTheResultDialog) {
  // Every user of the first unit has this character in the name.
  const std::string shared = UserName(m_a0, 0).substr(2, 2);
  ASSERT_EQ(plat::IDOK, Run({"Type 1001 " + shared, "Click 1002",
                             "Pick 1098 " + UserName(m_a0, 2), "Click 1", "Click 1"}))
      << Events();
  EXPECT_EQ(UserRaw(m_a0, 2), m_result);
  ASSERT_EQ(2u, m_front_end.opened.size());
  EXPECT_EQ(201, m_front_end.opened[1].template_id);
}

// The unit hit has no USID and is dropped, so the one user left is added directly: no chooser and
// no box.
TEST_F(UserPickerTest, SearchHitsWithoutUserIdAreNotOffered) {
  UseCannedAnswers([](const std::string& target) {
    return target.find("SearchQRNUserByKey") == std::string::npos
               ? std::string("<list/>")
               : std::string("<list><i RAW=\"ORGID=5:TEXT=dept\"/><i RAW=\"USID=7:TEXT=seven\"/></list>");
  });
  ASSERT_EQ(plat::IDOK, Run({"Type 1001 s", "Click 1002", "Click 1"})) << Events();
  EXPECT_EQ("USID=7:TEXT=seven", m_result);
  EXPECT_TRUE(m_front_end.boxes.empty());
}

// The failed leaf load leaves an error node, which cannot be added. Collapsing and expanding again
// sends a new request, so GetUserOfOrgGroup is asked twice.
TEST_F(UserPickerTest, NetworkFailureLeavesTheErrorNodeAndEveryExpansionRetries) {
  m_server.SetFault("GetUserOfOrgGroup", DirectoryFault::ServerError);
  ASSERT_EQ(plat::IDOK,
            Run({"Expand 1097 " + m_a_path, "Expand 1097 " + m_a0_path,
                 "Pick 1097 " + m_a0_path + "/[网络出错无法连接服务器]", "Click 1103",
                 "Collapse 1097 " + m_a0_path, "Expand 1097 " + m_a0_path,
                 "Pick 1097 " + m_a0_path + "/[网络出错无法连接服务器]", "Click 1"}))
      << Events();
  EXPECT_EQ("", m_result);
  int loads = 0;
  for (const auto& request : Requests()) {
    loads += request.function == "GetUserOfOrgGroup" ? 1 : 0;
  }
  EXPECT_EQ(2, loads);
}

// Nothing listens on port 1, so the root load fails and the error node appears directly under the
// root.
TEST_F(UserPickerTest, UnreachableServerShowsTheErrorNodeUnderTheRoot) {
  m_inputs.settings = ServerSettingsFromPage("http://127.0.0.1:1/p", "u*s|v");
  ASSERT_EQ(plat::IDOK, Run({"Pick 1097 QRN全行/[网络出错无法连接服务器]", "Click 1103", "Click 1"}));
  EXPECT_EQ("", m_result);
}

}  // namespace
}  // namespace tivaddress
