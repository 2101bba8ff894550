// The mail picker against the directory test server, driven by the scripted front-end: a group's
// own mailbox, personal groups with members that have no address, the root a double click adds
// to, presets, and the search.
#include "addressbook/first/mail_addr_dialog.h"

#include "addressbook/first/picker_test_support.h"
#include "platform/ui/tree_path.h"

namespace addressbook {
namespace {

using testing::DirectoryGroup;
using testing::DirectoryUser;
using testing::Organisation;

// The default organisation, plus a search hit that is no person (no user id).
Organisation WithNamelessHit() {
  Organisation org = Organisation::Generate(testing::OrganisationShape{});
  DirectoryUser odd = org.users.front();
  odd.id.clear();
  odd.name = "无编号" + odd.name;
  odd.email = "odd@qrn.example";
  org.users.push_back(odd);
  return org;
}

std::string Entry(const std::string& text, const std::string& emad, const std::string& gpnm,
                  int image) {
  return text + ":" + emad + ":" + gpnm + ":" + std::to_string(image);
}

class MailPickerTest : public PickerTestBase {
 protected:
  MailPickerTest() : PickerTestBase(WithNamelessHit()) {}
};

TEST_F(MailPickerTest, ExpandedBusinessGroupOffersItsOwnMailboxFirst) {
  const DirectoryGroup& top = *org().BusinessGroup(org().BusinessGroup("1")->children[0]);
  const std::string group_path = "业务群组/" + plat::EscapeTreePathPart(top.name);
  const std::string mailbox = top.name + "(群组邮件)";
  CMailAddrDlg dialog(m_settings, nullptr);
  ASSERT_EQ(plat::IDOK,
            Run(&dialog, "Dialog 212 Ossen地址本--Mail\n"
                         "Expand 1097 " + group_path + "\n"
                         "Pick 1097 " + group_path + "/" + plat::EscapeTreePathPart(mailbox) +
                         "\nClick 1104\n"
                         // A sub-group is no entry: it has children.
                         "Pick 1097 " + group_path + "/" +
                         plat::EscapeTreePathPart(org().BusinessGroup(top.children[0])->name) +
                         "\nClick 1105\nClick 1\n"));
  EXPECT_EQ("", dialog.m_strToResult);
  EXPECT_EQ(Entry(mailbox, top.email, top.name, 1), dialog.m_strCcResult);
  EXPECT_EQ("", dialog.m_strBccResult);
}

// As in the user picker: the key field getting the focus selects its hint, so one Backspace
// clears it.
TEST_F(MailPickerTest, TheKeyFieldSelectsItsTextWhenItGetsTheFocus) {
  CMailAddrDlg dialog(m_settings, nullptr);
  EXPECT_EQ(plat::IDOK, Run(&dialog, "Dialog 212\nExpect 1001 输入姓名或ID直接录入\nFocus 1001\n"
                                     "Key 1001 Backspace\nExpect 1001\nClick 1\n"));
}

TEST_F(MailPickerTest, PersonalGroupGoesToTheSelectedRootAndRefusesMembersWithoutAddress) {
  const DirectoryGroup& group = org().personal_groups[0];
  std::string expected = Entry("预设", "p@qrn.example", "组", 3);
  int refused = 0;
  for (std::size_t m : group.members) {
    const DirectoryUser& user = org().users[m];
    if (user.email.empty()) {
      ++refused;
    } else {
      expected += "|" + Entry(user.name, user.email, group.name, 3);
    }
  }
  ASSERT_EQ(1, refused) << "the organisation should give this group one member without address";
  CMailAddrDlg dialog(m_settings, nullptr);
  // Two preset To entries with one address show once; an entry without icon shows image 2.
  dialog.m_strTo = "甲:same@qrn.example:g:3|乙:same@qrn.example:g:3|丙:c@qrn.example:g";
  dialog.m_strCc = Entry("预设", "p@qrn.example", "组", 3);
  ASSERT_EQ(plat::IDOK,
            Run(&dialog, "Dialog 212\n"
                         "Pick 1098 抄送:/预设 组\n"
                         "DoubleClick 1097 个人通讯录/" + plat::EscapeTreePathPart(group.name) +
                         "\nMessageBox IDOK 您所选择的部分用户没有包含邮件地址, 无法选择! \n"
                         "Click 1\n"));
  EXPECT_EQ("甲:same@qrn.example:g:3|丙:c@qrn.example:g:2", dialog.m_strToResult);
  EXPECT_EQ(expected, dialog.m_strCcResult);
  EXPECT_EQ("", dialog.m_strBccResult);
}

TEST_F(MailPickerTest, SearchSkipsHitsWithoutUserIdAndAddsToTheChosenRoot) {
  const DirectoryUser& user = org().users.front();
  CMailAddrDlg dialog(m_settings, nullptr);
  // Both the user and the hit without a user id match the name; only the user is a person.
  ASSERT_EQ(plat::IDOK, Run(&dialog, "Dialog 212\nClick 203\nType 1001 " + user.name +
                                         "\nClick 1002\nClick 1\n"));
  const testing::DirectoryUnit& unit = *org().Unit(user.unit_id);
  EXPECT_EQ("", dialog.m_strToResult);
  EXPECT_EQ(Entry(user.name, user.email, unit.name, 3), dialog.m_strBccResult);
}

}  // namespace
}  // namespace addressbook
