// The group picker against the directory test server, driven by the scripted front-end.
#include "addressbook/first/group_addr_dialog.h"

#include <gtest/gtest.h>

#include <fstream>

#include "addressbook/testing/directory_server.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"

namespace addressbook {
namespace {

// Two dialogs share one machine and one server. The first confirms adding the child groups of top,
// then fails on a member path. The second starts from the same preset list and confirms again.
TEST(GroupPickerTest, YesAddsEveryChildGroupMembersNeverShowAndPresetsDeduplicate) {
  plat::testing::TestCertificates certificates;
  plat::testing::TempMachine machine(
      {}, "[frontend]\nscript=script.txt\n[inet]\nca_bundle=" + certificates.ca_file() + "\n");
  testing::DirectoryServer server(testing::Organisation::Generate(testing::OrganisationShape{}),
                                  testing::DirectoryLogin{}, certificates.server_cert(),
                                  certificates.server_key());
  ASSERT_TRUE(server.Start());
  ConnectionSettings settings;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(server.port());
  settings.cookie_value = "u000001*S-7f3a";
  const testing::Organisation& org = server.organisation();
  // top is a first-level group, since "1" is the dialog's default root id.
  const testing::DirectoryGroup& top = *org.BusinessGroup(org.BusinessGroup("1")->children[0]);
  const testing::DirectoryGroup& sub0 = *org.BusinessGroup(top.children[0]);
  const testing::DirectoryGroup& sub1 = *org.BusinessGroup(top.children[1]);
  const std::string member = org.users[sub0.members[0]].name;

  CGroupAddrDlg dialog(settings, nullptr);
  // Two preset entries carry sub1's id; the second one, named again, is dropped as a duplicate.
  dialog.m_strList = "::" + sub1.name + ":" + sub1.id + ":::|::again:" + sub1.id + ":::";
  std::ofstream(machine.root() + "/script.txt") << plat::GbkToUtf8(
      "Dialog 210 Ossen地址本--Group\n"
      "DoubleClick 1097 业务群组/" + top.name + "\n"
      "MessageBox IDYES 您确认要选择当前组下的所有群组吗? \n"
      // Members of a group are never in the tree: this pick fails and ends the dialog.
      "Pick 1097 业务群组/" + top.name + "/" + sub0.name + "/" + member + "\n");
  // The failing pick ends the dialog with IDCANCEL, so no result is stored.
  EXPECT_EQ(plat::IDCANCEL, dialog.DoModal());
  EXPECT_EQ("", dialog.m_strResult);

  CGroupAddrDlg second(settings, nullptr);
  // Nothing in the dialog writes m_strList, so the second run starts from the same presets.
  second.m_strList = dialog.m_strList;
  std::remove((machine.root() + "/run/frontend.pos").c_str());
  std::ofstream(machine.root() + "/script.txt") << plat::GbkToUtf8(
      "Dialog 210\nDoubleClick 1097 业务群组/" + top.name + "\n"
      "MessageBox IDYES\nClick 1\n");
  // Clicking 1 (OK) stores the results. sub1 is already on the right from the presets, so
  // IsDuplicate keeps it from being added a second time by the Yes.
  EXPECT_EQ(plat::IDOK, second.DoModal());
  // The preset entry once, then the one child group that was not chosen yet.
  EXPECT_EQ("::" + sub1.name + ":" + sub1.id + "::::3|::" + sub0.name + ":" + sub0.id + ":" +
                sub0.email + ":::2",
            second.m_strResult);
}

}  // namespace
}  // namespace addressbook
