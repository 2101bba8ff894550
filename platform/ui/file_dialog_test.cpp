// The open and save-as dialogs and the folder browser against a fake front-end and the files of
// a temporary machine: the default extension, the overwrite question, refused answers that ask
// again, and cancelling.
#include "platform/ui/file_dialog.h"

#include <gtest/gtest.h>

#include "platform/machine/file_system.h"
#include "platform/testing/dialog_test_support.h"

namespace plat {
namespace {

using testing::FakeFrontEndTest;

const char kFilter[] = "证书文件 (*.cer)|*.cer|所有文件 (*.*)|*.*||";
constexpr DWORD kSaveFlags = OFN_OVERWRITEPROMPT | OFN_ENABLESIZING | OFN_HIDEREADONLY;

class FileDialogTest : public FakeFrontEndTest {
 protected:
  FileDialogTest() {
    FileSystem& fs = m_temp.machine().fs();
    EXPECT_TRUE(fs.CreateFolder(m_temp.Host("C:\\out")).ok());
    EXPECT_TRUE(fs.CreateFolder(m_temp.Host("C:\\out\\sub.d")).ok());
    std::string data = "cert";
    EXPECT_TRUE(
        WriteFileAtomically(fs, m_temp.Host("C:\\out\\old.cer"), data.data(), data.size()).ok());
  }
};

struct SaveCase {
  const char* name;
  std::vector<std::string> files;  // the person's answers, in order
  std::vector<int> boxes;          // message-box answers, in order
  INT_PTR result;
  const char* path;                       // chosen, on IDOK
  std::vector<std::string> box_texts;     // the boxes shown
};

TEST_F(FileDialogTest, SaveAsRules) {
  const std::string kReplace = "C:\\out\\old.cer 已存在。\n要替换它吗?";
  const SaveCase cases[] = {
      {"default extension added", {"C:\\out\\new"}, {}, IDOK, "C:\\out\\new.cer", {}},
      {"own extension kept", {"C:\\out\\new.txt"}, {}, IDOK, "C:\\out\\new.txt", {}},
      {"no drive is taken from C:", {"out\\new"}, {}, IDOK, "C:\\out\\new.cer", {}},
      {"replace: yes", {"C:\\out\\old"}, {IDYES}, IDOK, "C:\\out\\old.cer", {kReplace}},
      {"replace: no asks again", {"C:\\out\\OLD.cer", "C:\\out\\other"}, {IDNO}, IDOK,
       "C:\\out\\other.cer", {"C:\\out\\OLD.cer 已存在。\n要替换它吗?"}},
      {"replace unanswered", {"C:\\out\\old.cer"}, {}, IDCANCEL, "",
       {kReplace}},
      {"cancelled", {""}, {}, IDCANCEL, "", {}},
      {"front-end gives nothing", {}, {}, IDCANCEL, "", {}},
      {"missing folder asks again", {"C:\\nowhere\\a", "C:\\out\\a"}, {IDOK}, IDOK,
       "C:\\out\\a.cer", {"C:\\nowhere\\a.cer\n路径不存在。\n请检查路径是否正确。"}},
      {"bad drive asks again", {"Q:\\a", "C:\\out\\a"}, {IDOK}, IDOK, "C:\\out\\a.cer",
       {"Q:\\a.cer\n路径不存在。\n请检查路径是否正确。"}},
      {"invalid name asks again", {"C:\\out\\a?b", "C:\\out\\a"}, {IDOK}, IDOK,
       "C:\\out\\a.cer", {"C:\\out\\a?b.cer\n文件名无效。"}},
      {"a folder is no file name", {"C:\\out\\sub.d", "C:\\out\\a"}, {IDOK}, IDOK,
       "C:\\out\\a.cer", {"C:\\out\\sub.d\n文件名无效。"}},
  };
  for (const SaveCase& c : cases) {
    SCOPED_TRACE(c.name);
    m_front_end.Reset();
    m_front_end.files.assign(c.files.begin(), c.files.end());
    m_front_end.box_answers.assign(c.boxes.begin(), c.boxes.end());
    FileDialog dialog(false, "cer", "张三.cer", kSaveFlags, kFilter);
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.GetPathName(), c.path);
    ASSERT_FALSE(m_front_end.file_requests.empty());
    const FileChoiceRequest& request = m_front_end.file_requests[0];
    EXPECT_EQ(request.kind, "Save");
    EXPECT_EQ(request.title, "另存为");
    EXPECT_EQ(request.file_name, "张三.cer");
    EXPECT_EQ(request.filter, kFilter);
    std::vector<std::string> shown;
    for (const MessageBoxRequest& box : m_front_end.boxes) {
      shown.push_back(box.text);
      EXPECT_EQ(box.caption, "另存为");
      EXPECT_EQ(box.icon, MessageBoxIcon::Warning);
    }
    EXPECT_EQ(shown, c.box_texts);
  }
}

TEST_F(FileDialogTest, ReplaceQuestionIsYesNo) {
  m_front_end.files = {"C:\\out\\old.cer"};
  m_front_end.box_answers = {IDYES};
  FileDialog dialog(false, "cer", nullptr, kSaveFlags, kFilter);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  ASSERT_EQ(m_front_end.boxes.size(), 1u);
  EXPECT_EQ(m_front_end.boxes[0].buttons, MessageBoxButtons::YesNo);
  EXPECT_EQ(dialog.GetFileName(), "old.cer");
  EXPECT_EQ(dialog.GetFileExt(), "cer");

  // Without OFN_OVERWRITEPROMPT an existing file is taken without a question.
  m_front_end.Reset();
  m_front_end.files = {"C:\\out\\old.cer"};
  FileDialog quiet(false, "cer", nullptr, OFN_HIDEREADONLY, kFilter);
  EXPECT_EQ(quiet.DoModal(), IDOK);
  EXPECT_TRUE(m_front_end.boxes.empty());
}

TEST_F(FileDialogTest, OpenRequiresAnExistingFileWhenAsked) {
  m_front_end.files = {"C:\\out\\missing.cer", "c:\\OUT\\old.cer"};
  m_front_end.box_answers = {IDOK};
  FileDialog dialog(true, nullptr, "c:\\*.cer", OFN_FILEMUSTEXIST | OFN_HIDEREADONLY, kFilter);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathName(), "c:\\OUT\\old.cer");
  ASSERT_EQ(m_front_end.file_requests.size(), 2u);
  EXPECT_EQ(m_front_end.file_requests[0].kind, "Open");
  EXPECT_EQ(m_front_end.file_requests[0].title, "打开");
  EXPECT_EQ(m_front_end.file_requests[0].file_name, "c:\\*.cer");
  ASSERT_EQ(m_front_end.boxes.size(), 1u);
  EXPECT_EQ(m_front_end.boxes[0].text, "C:\\out\\missing.cer\n找不到文件。\n请检查文件名是否正确。");
  EXPECT_EQ(m_front_end.boxes[0].caption, "打开");

  // A title of the caller's own replaces the dialog's.
  m_front_end.Reset();
  m_front_end.files = {""};
  FileDialog titled(true, nullptr, nullptr, 0, kFilter);
  titled.set_title("导入证书");
  EXPECT_EQ(titled.DoModal(), IDCANCEL);
  EXPECT_EQ(m_front_end.file_requests[0].title, "导入证书");
  EXPECT_TRUE(titled.GetPathName().empty());
}

TEST_F(FileDialogTest, EndlessRefusalsEndAsCancel) {
  for (int i = 0; i < 100; ++i) {
    m_front_end.files.push_back("C:\\out\\old.cer");
    m_front_end.box_answers.push_back(IDNO);
  }
  FileDialog dialog(false, "cer", nullptr, kSaveFlags, kFilter);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(m_front_end.Texts("Note").size(), 1u);
}

TEST_F(FileDialogTest, OpenWithSeveralFiles) {
  std::string data = "x";
  ASSERT_TRUE(WriteFileAtomically(m_temp.machine().fs(), m_temp.Host("C:\\out\\b.txt"),
                                  data.data(), data.size())
                  .ok());
  constexpr DWORD kMulti = OFN_ALLOWMULTISELECT | OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  FileDialog dialog(true, nullptr, nullptr, kMulti, nullptr);
  dialog.set_initial_folder("C:\\out\\");
  dialog.set_max_file(2080);
  m_front_end.files = {"C:\\out\\old.cer|C:\\other\\b.txt", "C:\\out\\old.cer|C:\\out\\b.txt"};
  m_front_end.box_answers = {IDOK};
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathNames(),
            (std::vector<std::string>{"C:\\out\\old.cer", "C:\\out\\b.txt"}));
  EXPECT_EQ(dialog.GetPathName(), "C:\\out\\old.cer");
  ASSERT_EQ(m_front_end.file_requests.size(), 2u);
  EXPECT_TRUE(m_front_end.file_requests[0].multiple);
  EXPECT_EQ(m_front_end.file_requests[0].initial_folder, "C:\\out\\");
  ASSERT_EQ(m_front_end.boxes.size(), 1u) << "files of two folders are refused";

  // One file alone is the plain answer; a selection that does not fit the buffer is Cancel.
  m_front_end.Reset();
  m_front_end.files = {"C:\\out\\b.txt"};
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.GetPathNames(), std::vector<std::string>{"C:\\out\\b.txt"});
  m_front_end.Reset();
  m_front_end.files = {"C:\\out\\old.cer|C:\\out\\b.txt"};
  dialog.set_max_file(20);
  EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  EXPECT_EQ(m_front_end.Texts("Note").size(), 1u);

  // A dialog without the flag never splits an answer.
  m_front_end.Reset();
  FileDialog single(true, nullptr, nullptr, OFN_HIDEREADONLY, nullptr);
  m_front_end.files = {""};
  EXPECT_EQ(single.DoModal(), IDCANCEL);
  EXPECT_FALSE(m_front_end.file_requests[0].multiple);
}

TEST_F(FileDialogTest, BrowseForFolder) {
  m_front_end.files = {"C:\\out\\old.cer", "C:\\nowhere", "c:\\out"};
  m_front_end.box_answers = {IDOK, IDOK};
  EXPECT_EQ(BrowseForFolder(nullptr, "选择备份位置", "C:\\out"), "c:\\out");
  ASSERT_EQ(m_front_end.file_requests.size(), 3u);
  EXPECT_EQ(m_front_end.file_requests[0].initial_folder, "C:\\out");
  EXPECT_EQ(m_front_end.file_requests[0].kind, "Folder");
  EXPECT_EQ(m_front_end.file_requests[0].title, "选择备份位置");
  EXPECT_EQ(m_front_end.boxes.size(), 2u) << "a file and a missing folder are refused";

  m_front_end.Reset();
  m_front_end.files = {""};
  EXPECT_EQ(BrowseForFolder(nullptr, "选择备份位置"), "");
  m_front_end.Reset();
  EXPECT_EQ(BrowseForFolder(nullptr, "选择备份位置"), "");
  EXPECT_EQ(m_front_end.Texts("Note").size(), 1u);
}

TEST_F(FileDialogTest, TheBrowsersWindowExistsBeforeThePersonChooses) {
  m_front_end.files = {"C:\\out"};
  HWND browser = nullptr;
  EXPECT_EQ(BrowseForFolder(nullptr, "选择备份位置", "", [&](HWND hwnd) {
              browser = hwnd;
              Window* window = WindowFromHandle(hwnd);
              ASSERT_NE(window, nullptr);
              EXPECT_EQ(window->GetWindowText(), "选择备份位置");
              EXPECT_TRUE(m_front_end.file_requests.empty()) << "placed before the question";
            }),
            "C:\\out");
  EXPECT_NE(browser, nullptr);
  EXPECT_FALSE(IsWindow(browser)) << "the window goes with the browser";
}

}  // namespace
}  // namespace plat
