// The edit-attachments dialog and Show against the web-mail server: choosing several files,
// the checks on chosen paths, uploads and deletes that replace the list, and what the page gets
// back after OK and after a Cancel that followed an exchange.
#include "mailbutton/edit_attach_dialog.h"

#include <gtest/gtest.h>

#include "mailbutton/dorvik_resources.h"
#include "mailbutton/mail_button.h"
#include "mailbutton/testing/web_mail_server.h"
#include "platform/machine/file_system.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"

namespace dorvik {
namespace {

using plat::testing::ParseAction;
using testing::WebMailServer;

class EditAttachTest : public plat::testing::FakeFrontEndTest {
 protected:
  EditAttachTest() {
    EXPECT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\up")).ok());
    Put("C:\\up\\a.txt", "alpha");
    Put("C:\\up\\b.txt", "bravo!");
    Put("C:\\up\\c,d.txt", "comma");
    EXPECT_TRUE(m_server.Start());
  }
  // Writes bytes at the machine's host path for a Windows path; an ASSERT inside this void helper
  // stops only the helper, not the calling test.
  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(path), bytes.data(),
                                          bytes.size())
                    .ok());
  }
  // Queues front-end actions, one parsed line each, which the dialog plays in order while it runs.
  void Act(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
      m_front_end.actions.push_back(ParseAction(line));
    }
  }

  WebMailServer m_server;
};

// One record comes from the page's four comma lists, and one choice holds two paths joined by "|",
// so each path is uploaded in its own request.
TEST_F(EditAttachTest, ChosenFilesGoUpAndOkHandsTheServersListToThePage) {
  m_server.Store("old.doc", "0123456789");
  MailButton button;
  button.m_serverURL = m_server.Url("mail/attach.asp");
  button.m_attachFileName = "old.doc";
  button.m_attachFileAlias = "att1";
  button.m_attachFileSize = "10";
  button.m_attachFileIndex = "1";
  m_front_end.files = {"C:\\up\\a.txt|C:\\up\\b.txt"};
  Act({"Click 202", "Click 203", "Click 1"});
  button.Show();
  auto posts = m_server.Posts();
  // Only the two chosen files are posted; old.doc is already on the server and goes only in the
  // listed names.
  ASSERT_EQ(posts.size(), 2u);
  EXPECT_EQ(posts[0].request, "Add");
  EXPECT_EQ(posts[0].upload_name, "C:\\up\\a.txt");
  EXPECT_EQ(posts[0].file_names, std::vector<std::string>{"old.doc"});
  EXPECT_EQ(posts[0].cookie, "ZOKCTmp=NULL");
  EXPECT_EQ(posts[1].file_names, (std::vector<std::string>{"old.doc", "C:\\up\\a.txt"}))
      << "the second upload carries the list the first answer gave";
  // The names stay as the server lists them, full paths included; only m_attachments is cut to
  // name parts in Show. The sizes 5 and 6 are the byte counts of "alpha" and "bravo!".
  EXPECT_EQ(button.m_attachFileName, "old.doc,C:\\up\\a.txt,C:\\up\\b.txt");
  EXPECT_EQ(button.m_attachFileAlias, "att1,att2,att3");
  EXPECT_EQ(button.m_attachFileSize, "10,5,6");
  EXPECT_EQ(button.m_attachments, "old.doc,a.txt,b.txt");
}

// The delete makes exchanged() true, so Show takes the dialog's list although the dialog ends with
// Cancel.
TEST_F(EditAttachTest, CancelAfterAnExchangeStillHandsBackTheServersList) {
  m_server.Store("one.doc", "1");
  m_server.Store("two.doc", "22");
  MailButton button;
  button.m_serverURL = m_server.Url("attach");
  button.m_attachFileName = "one.doc,two.doc";
  button.m_attachFileAlias = "att1,att2";
  button.m_attachFileSize = "1,2";
  button.m_attachFileIndex = "1,2";
  Act({"Pick 204 one.doc", "Click 206", "Click 2"});
  button.Show();
  ASSERT_EQ(m_server.Posts().size(), 1u);
  EXPECT_EQ(m_server.Posts()[0].request, "Delete");
  // The delete names the record by its alias, not by its file name.
  EXPECT_EQ(m_server.Posts()[0].cur_attachment, "att1");
  EXPECT_EQ(button.m_attachFileName, "two.doc");
  EXPECT_EQ(button.m_attachFileAlias, "att2");

  // Cancel without any exchange leaves the page's texts as they were.
  m_front_end.Reset();
  Act({"Click 2"});
  // Show refills an empty m_attachments from the parsed full names before the dialog runs, so this
  // Cancel still leaves "two.doc".
  button.m_attachments = "";
  button.Show();
  EXPECT_EQ(button.m_attachFileName, "two.doc");
  EXPECT_EQ(button.m_attachments, "two.doc");
}

// Three choices and two clicks with nothing to act on each raise one message box, all answered
// with OK, and none of them sends a request.
TEST_F(EditAttachTest, ChosenPathsAreCheckedBeforeAnythingIsSent) {
  CEditAttachDlg dialog;
  dialog.SetServerUrl(m_server.Url("attach"));
  m_front_end.files = {"C:\\up\\a.txt", "C:\\up\\a.txt|C:\\up\\b.txt", "C:\\up\\c,d.txt"};
  m_front_end.box_answers = {plat::IDOK, plat::IDOK, plat::IDOK, plat::IDOK};
  Act({"Click 202", "Click 202", "Click 202", "Click 212", "Click 203", "Click 2"});
  EXPECT_EQ(dialog.DoModal(), plat::IDCANCEL);
  ASSERT_EQ(m_front_end.boxes.size(), 4u);
  EXPECT_EQ(m_front_end.boxes[0].text, "同一文件不能重复传送：C:\\up\\a.txt");
  EXPECT_EQ(m_front_end.boxes[1].text, "文件名里不能带',' 请改名再上传");
  EXPECT_EQ(m_front_end.boxes[2].text, "请在左边选择要移除的项目");
  EXPECT_EQ(m_front_end.boxes[3].text, "你未选择要添加的文件！");
  // Only the comma message is at fault, yet a.txt, queued by the first choice, is gone too.
  EXPECT_TRUE(dialog.pending_files().empty()) << "the comma dropped every pending file";
  EXPECT_TRUE(m_server.Posts().empty());
  EXPECT_FALSE(dialog.exchanged());
}

// Nothing is expected to answer on port 1, so the upload fails. The shown total is "2 K" before
// and after: 1500 + 600 = 2100 bytes, the record of -5 not counted.
TEST_F(EditAttachTest, AFailedUploadKeepsTheListAndTheTotalCountsOnlyPositiveSizes) {
  CEditAttachDlg dialog;
  dialog.SetServerUrl("http://127.0.0.1:1/attach");
  dialog.records() = {{"a", "A", 1, 1500}, {"b", "B", 2, 600}, {"c", "C", 3, -5}};
  m_front_end.files = {"C:\\up\\a.txt"};
  Act({"Expect 205 2 K", "Click 202", "Click 203", "Expect 205 2 K", "Click 1"});
  EXPECT_EQ(dialog.DoModal(), plat::IDOK);
  EXPECT_EQ(dialog.records().size(), 3u);
}

// Both starting records share alias X and size 1, and every answer lists one record more than the
// last, all of them matching; the test expects the delete to stop after two requests.
TEST_F(EditAttachTest, AServerThatKeepsAddingMatchingRecordsCannotHoldTheDelete) {
  // Every answer lists one more attachment with the alias and size being deleted.
  int answers = 0;
  plat::testing::RawHttpServer hostile([&answers](const plat::testing::RecordedRequest&) {
    std::string page = "<html>";
    for (int i = 0; i < answers + 3; ++i) {
      page += "<input type=\"hidden\" name=\"FileName\" value=\"f" + std::to_string(i) +
              "\"><input type=\"hidden\" name=\"FileAlias\" value=\"X\">"
              "<input type=\"hidden\" name=\"FileSize\" value=\"1\">"
              "<input type=\"hidden\" name=\"FileIndex\" value=\"1\">";
    }
    // Counts the replies, so the pages grow from 3 records to 4 and on.
    ++answers;
    return plat::testing::CannedReply{plat::testing::HttpResponse(200, page),
                                      plat::testing::Ending::Close};
  });
  CEditAttachDlg dialog;
  dialog.SetServerUrl("http://127.0.0.1:" + std::to_string(hostile.port()) + "/attach");
  dialog.records() = {{"f0", "X", 1, 1}, {"f1", "X", 1, 1}};
  Act({"Pick 204 f0", "Click 206", "Click 1"});
  EXPECT_EQ(dialog.DoModal(), plat::IDOK);
  EXPECT_EQ(hostile.Requests().size(), 2u) << "at most one walk over the list as it was";
}

// Control 207 exists with its text but is hidden: the scripted click is only noted by the front
// end, and the dialog is still seen to end with IDCANCEL.
TEST_F(EditAttachTest, TheVirusCheckButtonIsThereButNoPersonCanPressIt) {
  CEditAttachDlg dialog;
  ASSERT_TRUE(dialog.Create());
  plat::ButtonControl* check = dialog.GetButton(kCheckVirusButton);
  ASSERT_NE(check, nullptr);
  EXPECT_EQ(check->GetWindowText(), "检查病毒");
  EXPECT_FALSE(check->IsWindowVisible());
  Act({"Click 207"});
  dialog.RunFrontEndActions();
  EXPECT_TRUE(dialog.ended());
  EXPECT_EQ(dialog.result(), plat::IDCANCEL);
  ASSERT_EQ(m_front_end.Texts("Note").size(), 1u);
  EXPECT_NE(m_front_end.Texts("Note")[0].find("207 is hidden"), std::string::npos);
}

// The extent is 6 units per byte of the widest name: "附件说明.doc" is 12 bytes in GBK, giving 72.
TEST_F(EditAttachTest, TheListScrollsAcrossItsWidestNameAsTheServerNowListsIt) {
  m_server.Store("a.txt", "1");
  m_server.Store("附件说明.doc", "22");
  CEditAttachDlg dialog;
  dialog.SetServerUrl(m_server.Url("attach"));
  dialog.records() = {{"a.txt", "att1", 1, 1}, {"附件说明.doc", "att2", 2, 2}};
  ASSERT_TRUE(dialog.Create());
  plat::ListBoxControl* list = dialog.GetListBox(kAttachListBox);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetHorizontalExtent(), 12 * 6) << "four double-byte characters and .doc";
  Act({"Pick 204 附件说明.doc", "Click 206"});
  dialog.RunFrontEndActions();
  ASSERT_EQ(list->GetCount(), 1);
  // After the delete the list holds only a.txt, 5 bytes, giving 30, so the extent follows the
  // refilled list and not the widest name ever shown.
  EXPECT_EQ(list->GetHorizontalExtent(), 5 * 6) << "measured again after the delete";
}

// Widths are 6 units per byte: the minimum is 154 * 6 / 4 = 231; mid gives 42 * 6 = 252; wide
// would give 73 * 6 = 438 but is held to 408.
TEST_F(EditAttachTest, TheDropDownWidensToTheWidestPathUpToTheInstructionLine) {
  const std::string mid = "C:\\up\\二零二六年项目计划书第二版修订稿.doc";  // 42 bytes
  const std::string wide =
      "C:\\up\\附件资料\\二零二六年度项目计划书第二版修订稿最终定稿确认存档备份.doc";  // 73
  EXPECT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\up\\附件资料")).ok());
  Put(mid, "m");
  Put(wide, "w");
  CEditAttachDlg dialog;
  ASSERT_TRUE(dialog.Create());
  plat::ComboBoxControl* combo = dialog.GetComboBox(kPendingCombo);
  ASSERT_NE(combo, nullptr);
  const int instruction_line = 68 * 6;  // 32 double-byte characters and "Ctrl"
  struct Case {
    std::string chosen;
    int dropped_width;
    const char* why;
  } cases[] = {
      {"C:\\up\\a.txt", 154 * 6 / 4, "never narrower than the combo box"},
      {mid, 42 * 6, "the widest path, double-byte characters twice as wide"},
      {wide, instruction_line, "no wider than the instruction line"},
  };
  // Each pass adds one path to the pending list, so the width is checked against the widest path
  // chosen so far.
  for (const Case& c : cases) {
    m_front_end.files.push_back(c.chosen);
    Act({"Click 202", "Pick 211 C:\\up\\a.txt"});
    dialog.RunFrontEndActions();
    ASSERT_FALSE(dialog.ended());
    EXPECT_EQ(combo->GetDroppedWidth(), c.dropped_width) << c.why;
  }

  // Remove refills the combo box and leaves its first path selected whole, ready to be typed
  // over, although the focus is on the Remove button.
  Act({"Pick 211 " + mid, "Click 212"});
  dialog.RunFrontEndActions();
  EXPECT_EQ(dialog.pending_files(), (std::vector<std::string>{"C:\\up\\a.txt", wide}));
  EXPECT_EQ(combo->GetWindowText(), "C:\\up\\a.txt");
  int start = -1;
  int end = -1;
  combo->GetEditSel(&start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 11);
}

}  // namespace
}  // namespace dorvik
