// The user picker against the directory test server over TLS, driven by the machine's scripted
// front-end: loading levels, adding from the tree and by search, limits, presets, OK and Cancel,
// and a server that fails.
#include "addressbook/first/user_addr_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "addressbook/testing/directory_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"
#include "platform/ui/tree_path.h"

namespace addressbook {
namespace {

using testing::DirectoryFault;
using testing::DirectoryLogin;
using testing::DirectoryServer;
using testing::DirectoryUnit;
using testing::Organisation;
using testing::OrganisationShape;

class UserPickerTest : public ::testing::Test {
 protected:
  // The machine's front-end plays script.txt and trusts the test CA, so the picker reaches the
  // generated directory over TLS with the cookie set below.
  UserPickerTest()
      : m_machine({}, "[frontend]\nscript=script.txt\n[inet]\nca_bundle=" +
                          m_certificates.ca_file() + "\n"),
        m_server(Organisation::Generate(Shape()), DirectoryLogin{}, m_certificates.server_cert(),
                 m_certificates.server_key()) {
    EXPECT_TRUE(m_server.Start());
    m_settings.server = "127.0.0.1";
    m_settings.port = std::to_string(m_server.port());
    m_settings.cookie_value = "u000001*S-7f3a";
  }

  // A small organisation with three users per unit, so that one unit holds more users than the
  // limit of 2 set in the first test.
  static OrganisationShape Shape() {
    OrganisationShape shape;
    shape.depth = 2;
    shape.breadth = 2;
    shape.users_per_unit = 3;
    return shape;
  }

  int Run(CUserAddrDlg* dialog, const std::string& script) {
    // The script is written as UTF-8, and the old position and log files are removed so the
    // front-end starts at the script's first line.
    std::ofstream(m_machine.root() + "/script.txt") << plat::GbkToUtf8(script);
    std::remove((m_machine.root() + "/run/frontend.pos").c_str());
    std::remove((m_machine.root() + "/run/frontend.log").c_str());
    return static_cast<int>(dialog->DoModal());
  }

  std::vector<std::string> Events(const std::string& kind) {
    std::vector<std::string> texts;
    // Reads the transcript of everything the front-end saw and keeps one kind of event, such as
    // message boxes or notes.
    auto transcript = m_machine.machine().front_end().Transcript();
    EXPECT_TRUE(transcript.ok());
    for (const auto& e : *transcript) {
      if (e.kind == kind) {
        texts.push_back(e.text);
      }
    }
    return texts;
  }

  // The script path of the first unit of the last level and that unit.
  std::string LeafPath(const DirectoryUnit** leaf) {
    const Organisation& org = m_server.organisation();
    // The root's first unit and that unit's first child give the leaf whose users the tests add.
    const DirectoryUnit* first = org.Unit(org.Unit(Organisation::kRootId)->children[0]);
    *leaf = org.Unit(first->children[0]);
    return "QRN机构/" + plat::EscapeTreePathPart(first->name) + "/" +
           plat::EscapeTreePathPart((*leaf)->name);
  }

  plat::testing::TestCertificates m_certificates;
  plat::testing::TempMachine m_machine;
  DirectoryServer m_server;
  ConnectionSettings m_settings;
};

TEST_F(UserPickerTest, DoubleClickAddsAUnitsUsersWithTheirPathUpToTheLimit) {
  const DirectoryUnit* leaf = nullptr;
  const std::string path = LeafPath(&leaf);
  const Organisation& org = m_server.organisation();
  const std::string first_name = org.Unit(leaf->parent_id)->name;
  CUserAddrDlg dialog(m_settings, nullptr);
  // A limit of 2 against three users: the third add is refused with the maximum message, and the
  // unit loop stops.
  dialog.m_nMaxCount = 2;
  ASSERT_EQ(plat::IDOK,
            Run(&dialog, "Dialog 207 Ossen地址本--MINI\n"
                         "Expand 1097 QRN机构/" + plat::EscapeTreePathPart(first_name) + "\n"
                         "DoubleClick 1097 " + path + "\n"
                         "MessageBox IDYES 您确认要选择当前组下的所有用户吗? \n"
                         "MessageBox IDOK 您选择的数目已达到最大值:2\n"
                         "Click 1\n"));
  const auto& u0 = org.users[leaf->users[0]];
  const auto& u1 = org.users[leaf->users[1]];
  // Users added as a unit carry the path from the leaf upward, the leaf's id as GPID, and image 3.
  const std::string unit_path = leaf->name + "/" + first_name;
  EXPECT_EQ(u0.name + ":" + u0.id + ":" + unit_path + ":" + leaf->id + ":" + u0.email + ":" +
                u0.mobile + ":" + u0.ctid + ":3|" + u1.name + ":" + u1.id + ":" + unit_path +
                ":" + leaf->id + ":" + u1.email + ":" + u1.mobile + ":" + u1.ctid + ":3",
            dialog.m_strResult);
  EXPECT_EQ(2u, Events("MessageBox").size());
  // Each request must be marked accepted by the test server.
  for (const auto& request : m_server.Requests()) {
    EXPECT_TRUE(request.accepted) << request.function;
  }
}

TEST_F(UserPickerTest, SearchPresetsAndDuplicatesByUserId) {
  const Organisation& org = m_server.organisation();
  const auto& first = org.users[0];
  const auto& second = org.users[1];
  const std::string second_entry = second.name + " " + org.Unit(second.unit_id)->name;
  CUserAddrDlg dialog(m_settings, nullptr);
  // A preset entry for the first user; a search for that user adds nothing more.
  dialog.m_strList = first.name + ":" + first.id + ":x:y:::";
  // Enter on the first user's id finds a duplicate and adds nothing. The second user is added,
  // removed with button 1100 and added again, and an unknown key brings up the no-hit box.
  ASSERT_EQ(plat::IDOK,
            Run(&dialog, "Dialog 207\nType 1001 " + first.id + "\nKey 1001 Enter\n"
                         "Type 1001 " + second.id + "\nClick 1002\n"
                         // Removed, the same person can be chosen again.
                         "Pick 1098 已选择用户:/" + plat::EscapeTreePathPart(second_entry) +
                         "\nClick 1100\nType 1001 " + second.id + "\nClick 1002\n"
                         "Type 1001 nobody-here\nClick 1002\n"
                         "MessageBox IDOK 没有符合条件的记录!\n"
                         "Click 1\n"));
  std::vector<std::string> entries = plat::GbkSplit(dialog.m_strResult, '|');
  ASSERT_EQ(2u, entries.size()) << dialog.m_strResult;
  EXPECT_EQ(first.name + ":" + first.id + ":x:y::::3", entries[0]);
  EXPECT_EQ(0u, entries[1].find(second.name + ":" + second.id + ":"));
  // The search sent the key and type escaped.
  const auto requests = m_server.Requests();
  bool searched = false;
  for (const auto& r : requests) {
    // The last search for the second id decides the result, and type "0" is the key type left at
    // its default.
    if (r.function == "SearchQRNUserByKey" && r.params.at("key") == second.id) {
      searched = r.params.at("type") == "0";
    }
  }
  EXPECT_TRUE(searched);
}

TEST_F(UserPickerTest, ManySearchHitsGoThroughTheResultDialog) {
  const Organisation& org = m_server.organisation();
  // Two bytes make one GBK character, so the key is the first user's first character and matches
  // several users.
  const std::string surname = org.users[0].name.substr(0, 2);
  std::vector<const testing::DirectoryUser*> hits;
  for (const auto& user : org.users) {
    if (user.name.find(surname) != std::string::npos) {
      hits.push_back(&user);
    }
  }
  ASSERT_GT(hits.size(), 1u);
  CUserAddrDlg dialog(m_settings, nullptr);
  // The result dialog picks the second hit, the key field still shows the key afterwards, and
  // Cancel then closes the picker.
  ASSERT_EQ(plat::IDCANCEL,
            Run(&dialog, "Dialog 207\nType 1001 " + surname + "\nClick 1002\n"
                         "Dialog 201\nDoubleClick 1098 " + hits[1]->name + "\n"
                         "Expect 1001 " + surname + "\nClick 2\n"));
  EXPECT_EQ("", dialog.m_strResult) << "Cancel gives no result";
  // Both record stores must be empty once the modal loop has ended.
  EXPECT_EQ(0u, dialog.left_record_count());
  EXPECT_EQ(0u, dialog.right_record_count());
}

// A person who clicks into the key field finds the hint selected: one Backspace clears it (the
// caret alone, at the start of the text, would erase nothing), and an OK follows only when the
// field then shows nothing.
TEST_F(UserPickerTest, TheKeyFieldSelectsItsTextWhenItGetsTheFocus) {
  CUserAddrDlg dialog(m_settings, nullptr);
  // Backspace after the focus empties the field only if the hint was selected whole.
  EXPECT_EQ(plat::IDOK, Run(&dialog, "Dialog 207\nExpect 1001 输入查询关键字\nFocus 1001\n"
                                     "Key 1001 Backspace\nExpect 1001\nClick 1\n"));
}

TEST_F(UserPickerTest, AFailingOrHostileServerLeavesThePlaceholderAndTheDialogUsable) {
  const DirectoryUnit* leaf = nullptr;
  const std::string path = LeafPath(&leaf);
  const std::string parent = path.substr(0, path.rfind('/'));
  // Each fault in turn hits the users of the leaf unit. The dialog must still expand, collapse and
  // reopen that unit, and close with OK.
  for (DirectoryFault fault : {DirectoryFault::ServerError, DirectoryFault::Hostile,
                               DirectoryFault::Truncated, DirectoryFault::NotXml,
                               DirectoryFault::DeeplyNested}) {
    m_server.SetFault("GetUserOfOrgGroup", fault);
    const bool failed = fault == DirectoryFault::ServerError;
    // The hostile document's entities are never expanded nor fetched: its entries show the
    // references as they stand.
    const std::string child = failed ? "[网络出错无法连接服务器]"
                              : fault == DirectoryFault::Hostile ? "&x;"
                                                                  : "[没有任何下级机构或用户信息]";
    CUserAddrDlg dialog(m_settings, nullptr);
    EXPECT_EQ(plat::IDOK,
              Run(&dialog, "Dialog 207\nExpand 1097 " + parent + "\nExpand 1097 " + path +
                               "\nPick 1097 " + path + "/" + child +
                               "\nCollapse 1097 " + path + "\nExpand 1097 " + path +
                               "\nClick 1\n"));
    // Any note that the front-end recorded fails the test.
    for (const std::string& note : Events("Note")) {
      ADD_FAILURE() << plat::GbkToUtf8(note);
    }
  }
}

}  // namespace
}  // namespace addressbook
