// Downloads against the web-mail server and a hostile raw server, answered by a fake front-end:
// which queue, which name, the overwrite question, the remembered folder, and that a failed or
// cut-off download never reaches the final name nor replaces a file that was there.
#include "mailbutton/attachment_downloads.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "mailbutton/dorvik_resources.h"
#include "mailbutton/file_helpers.h"
#include "mailbutton/testing/web_mail_server.h"
#include "platform/machine/file_system.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/test_certificates.h"
#include "platform/ui/dialog.h"
#include "platform/ui/window.h"

namespace dorvik {
namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;
using testing::WebMailServer;

// The fixture's AttachmentDownloads has a null owner, so the folder browser opens without a parent
// window. Each test adds its own downloads to the web-mail server and scripts the fake front-end:
// files answers the file and folder dialogs in order, and box_answers answers the message boxes in
// order.
class DownloadsTest : public plat::testing::FakeFrontEndTest {
 protected:
  // EXPECT rather than ASSERT because gtest's fatal assertions cannot be used in a constructor.
  // C:\Mail is created through the temp machine's Windows-to-host mapping, so every test starts
  // with an empty C:\Mail.
  DownloadsTest() : m_downloads(nullptr) {
    EXPECT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\Mail")).ok());
    EXPECT_TRUE(m_server.Start());
  }
  // Writes through the host path that C:\... maps to. A failing ASSERT here returns only from this
  // helper; gtest then still marks the test failed.
  void Put(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(plat::WriteFileAtomically(m_temp.machine().fs(), m_temp.Host(path), bytes.data(),
                                          bytes.size())
                    .ok());
  }
  // Takes a Windows path. The folder test relies on a missing file reading as "", because
  // three.txt is never created.
  std::string Read(const std::string& path) { return ReadFileToString(path); }
  // The texts of every message box the fake front-end recorded, in the order shown, so a test can
  // compare the whole sequence of notices, including their absence.
  std::vector<std::string> Boxes() {
    std::vector<std::string> texts;
    for (const auto& box : m_front_end.boxes) {
      texts.push_back(box.text);
    }
    return texts;
  }

  WebMailServer m_server;
  AttachmentDownloads m_downloads;
};

// One URL in the first queue leads to the save-as dialog. Its default name is the URL's name with
// the query dropped, and it starts in the remembered folder because "C:\Mail\" is shorter than 260
// characters. The single IDOK answers the success notice.
TEST_F(DownloadsTest, OneFirstGenerationUrlGoesWhereTheSaveAsDialogSays) {
  m_server.AddDownload("/get.aspx", std::string("body one"), {});
  ASSERT_EQ(WriteProductValue("DefaultSavePath", "C:\\Mail\\", ""), 0);
  m_front_end.files = {"C:\\Mail\\saved.bin"};
  m_front_end.box_answers = {plat::IDOK};
  std::vector<std::string> urls = {m_server.Url("get.aspx?id=7")};
  std::vector<std::string> urls2;
  m_downloads.Download(urls, urls2);
  EXPECT_TRUE(urls.empty());
  ASSERT_EQ(m_front_end.file_requests.size(), 1u);
  EXPECT_EQ(m_front_end.file_requests[0].file_name, "get.aspx");
  EXPECT_EQ(m_front_end.file_requests[0].initial_folder, "C:\\Mail\\");
  EXPECT_EQ(Read("C:\\Mail\\saved.bin"), "body one");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"文件拆离成功！"});
}

// IDYES answers the replace question the save-as dialog asks about kept.bin; IDOK answers the
// error notice. The fetch fails before anything is committed, so the old content stays.
TEST_F(DownloadsTest, AFailedFetchWritesNothingAndClaimsNoSuccess) {
  Put("C:\\Mail\\kept.bin", "old content");
  m_front_end.files = {"C:\\Mail\\kept.bin"};
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};  // the dialog's replace question, the error
  std::vector<std::string> urls = {m_server.Url("missing.bin")};
  std::vector<std::string> urls2;
  m_downloads.Download(urls, urls2);
  EXPECT_EQ(Read("C:\\Mail\\kept.bin"), "old content");
  EXPECT_EQ(Boxes().back(), "C:\\Mail\\kept.bin下载出错");
  for (const std::string& text : Boxes()) {
    EXPECT_EQ(text.find("成功"), std::string::npos) << text;
  }
}

// DownloadAllToFolder is called directly, so no folder browser is shown. "C:\Mail" gets a
// backslash appended before each URL's name. Both fetches fail without a cannot-create condition,
// so each gives "<path>下载出错". The folder therefore ends failed, and no closing notice is shown.
TEST_F(DownloadsTest, ACutOffAnswerNeverReplacesTheFileThatWasThere) {
  // The server announces 100000 bytes, sends 10, and closes.
  RawHttpServer raw([](const RecordedRequest&) {
    return CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n0123456789",
                       Ending::Close};
  });
  Put("C:\\Mail\\a.bin", "whole old file");
  m_front_end.box_answers = {plat::IDOK, plat::IDOK};
  m_downloads.DownloadAllToFolder(
      {"http://127.0.0.1:" + std::to_string(raw.port()) + "/x/a.bin",
       "http://127.0.0.1:" + std::to_string(raw.port()) + "/x/b.bin"},
      "C:\\Mail");
  EXPECT_EQ(Read("C:\\Mail\\a.bin"), "whole old file");
  auto listing = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\Mail"));
  ASSERT_TRUE(listing.ok());
  ASSERT_EQ(listing->size(), 1u) << "no partial or temporary file is left";
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"C:\\Mail\\a.bin下载出错", "C:\\Mail\\b.bin下载出错"}))
      << "no final success message";
}

// Three URLs lead to the folder browser, answered with "C:\Mail", which is also stored as
// DefaultSavePath. one.txt is new and written without a question. two.txt is fetched first, then
// asked about; IDCANCEL returns Cancelled at index 1, which gives "已拆离 1 文件" and stops before
// three.txt is fetched.
TEST_F(DownloadsTest, FolderDownloadStopsAtCancelOfTheOverwriteQuestion) {
  m_server.AddDownload("/f/one.txt", std::string("1"), {});
  m_server.AddDownload("/f/two.txt", std::string("2"), {});
  m_server.AddDownload("/f/three.txt", std::string("3"), {});
  Put("C:\\Mail\\two.txt", "existing");
  m_front_end.files = {"C:\\Mail"};
  m_front_end.box_answers = {plat::IDCANCEL, plat::IDOK};
  std::vector<std::string> urls = {m_server.Url("f/one.txt"), m_server.Url("f/two.txt"),
                                   m_server.Url("f/three.txt")};
  std::vector<std::string> urls2;
  m_downloads.Download(urls, urls2);
  EXPECT_TRUE(urls.empty());
  EXPECT_EQ(Read("C:\\Mail\\one.txt"), "1");
  EXPECT_EQ(Read("C:\\Mail\\two.txt"), "existing");
  EXPECT_EQ(Read("C:\\Mail\\three.txt"), "");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"C:\\Mail\\two.txt已存在，是否覆盖？",
                                               "你已取消拆离，已拆离 1 文件"}));
  std::string remembered;
  EXPECT_EQ(ReadProductValue("DefaultSavePath", remembered, ""), 0);
  EXPECT_EQ(remembered, "C:\\Mail");
}

// The second queue takes priority, and the first queue's entry is left untouched. IDYES answers
// the overwrite question asked for x.exe, where the planted link stands; IDOK answers the closing
// notice. The commit must leave a regular file at x.exe while the link's target stays unchanged. A
// server name with non-ASCII bytes is saved under those same bytes, and the name ".." falls back
// to the URL's name "3.txt".
TEST_F(DownloadsTest, ServerNamesAreReducedToPlainNamesAndLinksAreNotFollowed) {
  m_server.AddDownload("/d/1", std::string("evil"),
                       {{"Content-Disposition", "attachment; filename=\"..\\..\\x.exe\""}});
  m_server.AddDownload("/d/2", std::string("report"),
                       {{"Content-Disposition", "attachment; filename=\"\xB1\xA8\xB8\xE6.doc\""}});
  m_server.AddDownload("/d/3.txt", std::string("by url"),
                       {{"Content-Disposition", "attachment; filename=\"..\""}});
  // A link planted where the first file goes must be replaced, not written through.
  Put("C:\\outside.txt", "untouched");
  ASSERT_EQ(::symlink(m_temp.Host("C:\\outside.txt").c_str(),
                      (m_temp.Host("C:\\Mail") + "/x.exe").c_str()),
            0);
  m_front_end.files = {"C:\\Mail"};
  m_front_end.box_answers = {plat::IDYES, plat::IDOK};
  std::vector<std::string> urls;
  std::vector<std::string> urls2 = {m_server.Url("d/1"), m_server.Url("d/2"), m_server.Url("d/3.txt")};
  urls.push_back("kept for later");
  m_downloads.Download(urls, urls2);
  EXPECT_EQ(urls.size(), 1u) << "the first queue waits for the next call";
  EXPECT_TRUE(urls2.empty());
  EXPECT_EQ(Read("C:\\Mail\\x.exe"), "evil");
  EXPECT_EQ(Read("C:\\outside.txt"), "untouched");
  struct stat info {};
  ASSERT_EQ(::lstat((m_temp.Host("C:\\Mail") + "/x.exe").c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(Read("C:\\Mail\\\xB1\xA8\xB8\xE6.doc"), "report");
  EXPECT_EQ(Read("C:\\Mail\\3.txt"), "by url");
  EXPECT_EQ(Boxes().back(), "全部拆离成功！请到C:\\Mail目录下查看");
}

// Names a server may send, each downloaded into a folder of its own: parameters are matched by
// their whole name in any case, "filename*" (RFC 5987) is preferred where it decodes to GBK, and
// a name that is no plain file name (a device, dots and blanks) falls back to the URL's name
// before any question is asked; when that is no plain name either, nothing is written.
TEST_F(DownloadsTest, HostileServerNamesAreRefusedBeforeAnyQuestion) {
  // saved holds the file name expected in the case's folder. It is "" when both the server's name
  // and the URL's name are rejected.
  struct Case {
    const char* header;
    const char* url_name;
    const char* saved;  // "" when nothing may be written
  } cases[] = {
      {"attachment; myfilename=\"evil.txt\"", "u.txt", "u.txt"},
      {"attachment; myfilename=\"evil.txt\"; filename=\"good.txt\"", "u.txt", "good.txt"},
      {"attachment; FileName=\"Report.txt\"", "u.txt", "Report.txt"},
      {"attachment; filename*=UTF-8''%E6%8A%A5%E5%91%8A.txt", "u.txt", "报告.txt"},
      {"attachment; filename=\"plain.txt\"; FILENAME*=utf-8''%C3%A9t%C3%A9.txt", "u.txt", "été.txt"},
      {"attachment; filename*=ISO-8859-1'fr'caf%E9.txt", "u.txt", "café.txt"},
      {"attachment; filename*=UTF-8''%F0%9F%98%80.txt; filename=\"fallback.txt\"", "u.txt",
       "fallback.txt"},
      {"attachment; filename*=UTF-8''CON", "u.txt", "u.txt"},
      {"attachment; filename=\"CON\"", "u.txt", "u.txt"},
      {"attachment; filename=\"NUL.txt\"", "u.txt", "u.txt"},
      {"attachment; filename=COM1", "u.txt", "u.txt"},
      {"attachment; filename=\"lpt1\"", "u.txt", "u.txt"},
      {"attachment; filename=\"...\"", "u.txt", "u.txt"},
      {"attachment; filename=\".. \"", "u.txt", "u.txt"},
      {"attachment; filename=\"AUX\"", "PRN", ""},
      {"attachment; filename=\"...\"", "x.", ""},
  };
  // Each case gets its own folder cN and server path /hN/<url_name>, with a body naming the case.
  // A file found in the folder therefore comes from this case alone, and an empty folder shows
  // that the fetch's temporary file was not left behind either.
  int number = 0;
  for (const Case& c : cases) {
    ++number;
    const std::string folder = "C:\\Mail\\c" + std::to_string(number);
    ASSERT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host(folder)).ok());
    const std::string path = "/h" + std::to_string(number) + "/" + c.url_name;
    const std::string body = "body " + std::to_string(number);
    m_server.AddDownload(path, body, {{"Content-Disposition", c.header}});
    // Reset clears the recorded boxes of the previous case. Only one box is expected per case:
    // either the closing notice or "下载出错".
    m_front_end.Reset();
    m_front_end.box_answers = {plat::IDOK};
    // Url is given the path without its leading slash, as the other tests pass it. The folder is
    // passed directly, so no browser is shown.
    m_downloads.DownloadAllToFolder2({m_server.Url(path.substr(1))}, folder);

    auto listing = m_temp.machine().fs().ListFolder(m_temp.Host(folder));
    ASSERT_TRUE(listing.ok());
    const std::string saved = c.saved;
    if (saved.empty()) {
      EXPECT_TRUE(listing->empty()) << c.header;
      EXPECT_EQ(Boxes(), std::vector<std::string>{"下载出错"}) << c.header;
      continue;
    }
    EXPECT_EQ(listing->size(), 1u) << c.header;
    EXPECT_EQ(Read(folder + "\\" + saved), body) << c.header;
    EXPECT_EQ(Boxes(), std::vector<std::string>{"全部拆离成功！请到" + folder + "目录下查看"})
        << c.header;
  }
}

// A virtual folder (My Computer) has no place on a drive: nothing is fetched, and the queue is
// emptied all the same.
TEST_F(DownloadsTest, AFolderWithoutAPathDownloadsNothing) {
  // The fake browser returns this shell item as the choice. ChooseFolder sees that a choice was
  // made but that it has no path, shows its error with the caption "Dorvik", and returns "".
  // Download has already swapped urls2 empty by then.
  m_front_end.files = {"::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"};
  m_front_end.box_answers = {plat::IDOK};
  std::vector<std::string> urls;
  std::vector<std::string> urls2 = {m_server.Url("d/1"), m_server.Url("d/2")};
  m_downloads.Download(urls, urls2);
  EXPECT_TRUE(urls2.empty());
  EXPECT_EQ(Boxes(), std::vector<std::string>{"没有选择可用目录"});
  EXPECT_EQ(m_front_end.boxes.back().caption, "Dorvik");
  auto listing = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\Mail"));
  ASSERT_TRUE(listing.ok());
  EXPECT_TRUE(listing->empty());
}

// The unquoted filename report.txt comes with the fetch into the temp folder, so it can be the
// save-as dialog's default name before the user picks the path.
TEST_F(DownloadsTest, OneSecondGenerationUrlIsFetchedBeforeTheUserIsAsked) {
  m_server.AddDownload("/one", std::string("named"),
                       {{"Content-Disposition", "attachment; filename=report.txt"}});
  m_front_end.files = {"C:\\Mail\\report.txt"};
  m_front_end.box_answers = {plat::IDOK};
  std::vector<std::string> urls;
  std::vector<std::string> urls2 = {m_server.Url("one")};
  m_downloads.Download(urls, urls2);
  ASSERT_EQ(m_front_end.file_requests.size(), 1u);
  EXPECT_EQ(m_front_end.file_requests[0].file_name, "report.txt");
  EXPECT_EQ(Read("C:\\Mail\\report.txt"), "named");
  EXPECT_EQ(Boxes(), std::vector<std::string>{"文件拆离成功！"});

  // Nothing queued.
  m_front_end.Reset();
  m_front_end.box_answers = {plat::IDOK};
  // The first call emptied urls2, and urls was empty from the start, so Download reaches its
  // "nothing to download" branch.
  m_downloads.Download(urls, urls2);
  EXPECT_EQ(Boxes(), std::vector<std::string>{"没有要下载的文件"});
}

// A machine with its own network settings, answered by a fake front-end.
// The first shown top-level window (in Z order) that matches, or nullptr.
plat::Window* ShownWindow(const std::function<bool(plat::Window&)>& matches) {
  // The predicate and the result travel through the LPARAM because the callback is a lambda
  // without captures, which converts to the plain function pointer EnumWindows takes. Returning
  // kFalse stops the enumeration at the first match.
  struct Search {
    const std::function<bool(plat::Window&)>* matches;
    plat::Window* found;
  } search{&matches, nullptr};
  plat::EnumWindows(
      [](plat::HWND hwnd, plat::LPARAM lparam) {
        auto* s = reinterpret_cast<Search*>(lparam);
        plat::Window* window = plat::WindowFromHandle(hwnd);
        if (window != nullptr && window->IsWindowVisible() && (*s->matches)(*window)) {
          s->found = window;
          return plat::kFalse;
        }
        return plat::kTrue;
      },
      reinterpret_cast<plat::LPARAM>(&search));
  return search.found;
}

// The all -1 rectangle stands for "no window found", so a missed search fails the placement
// comparisons instead of dereferencing null.
plat::RECT RectOf(plat::Window* window) {
  plat::RECT rect{-1, -1, -1, -1};
  if (window != nullptr) {
    plat::GetWindowRect(window->hwnd(), &rect);
  }
  return rect;
}

// Notes where the folder browser stands while the person is asked for a folder.
class PlacementFrontEnd : public plat::testing::FakeFrontEnd {
 public:
  // A folder request reaches the front-end while the browser is on screen, after CentreOnScreen
  // has placed it. The browser is found by its title, matched against the request's title. The
  // answer still comes from the base class's scripted files.
  plat::Result<std::string> ChooseFile(const plat::FileChoiceRequest& request) override {
    if (request.kind == "Folder") {
      browser = RectOf(ShownWindow(
          [&](plat::Window& window) { return window.GetWindowText() == request.title; }));
    }
    return FakeFrontEnd::ChooseFile(request);
  }
  plat::RECT browser{-1, -1, -1, -1};
};

// A window whose posted message, when the wait window dispatches what is waiting, notes where the
// wait window stands.
class WaitWindowProbe : public plat::Window {
 public:
  // A WM_USER posted to this window waits in the queue until a WaitWindow's PeekMessage loop
  // dispatches it, after Create, ShowWindow and CentreOnScreen. The rectangle found then is where
  // the wait window was placed. Any message that reaches HandleMessage runs the search; the
  // parameters are ignored.
  WaitWindowProbe() : plat::Window(nullptr, 0, 0) {}
  plat::LRESULT HandleMessage(plat::UINT, plat::WPARAM, plat::LPARAM) override {
    wait_window = RectOf(ShownWindow([](plat::Window& window) {
      auto* dialog = dynamic_cast<plat::Dialog*>(&window);
      return dialog != nullptr && dialog->id() == kDownloadWaitDialogId;
    }));
    return 0;
  }
  plat::RECT wait_window{-1, -1, -1, -1};
};

// Builds a temp machine from settings text (sections such as [inet] and [screen]) and puts the
// PlacementFrontEnd in front of it. It also creates C:\Mail, using EXPECT for the same constructor
// reason as the fixture.
class SettingsMachine {
 public:
  explicit SettingsMachine(const std::string& settings) : m_temp(Services(), settings) {
    EXPECT_TRUE(m_temp.machine().fs().CreateFolder(m_temp.Host("C:\\Mail")).ok());
  }
  // Takes front_end's address while m_temp is being constructed. That address is only safe because
  // front_end is declared before m_temp and is therefore constructed first.
  plat::MachineServices Services() {
    plat::MachineServices services;
    services.front_end = &front_end;
    return services;
  }
  // 99 when the listing fails, so a count comparison fails rather than passing by accident.
  std::size_t FilesInMail() {
    auto listing = m_temp.machine().fs().ListFolder(m_temp.Host("C:\\Mail"));
    return listing.ok() ? listing->size() : 99;
  }
  PlacementFrontEnd front_end;

 private:
  plat::testing::TempMachine m_temp;
};

TEST(DownloadPeersTest, AServerThatStallsEndsTheDownloadWithNothingWritten) {
  // The server sends 3 of its 1000 announced bytes and then hangs. The 300 ms stall timeout ends
  // the fetch long before the 3000 ms request timeout would. The fetch fails before AskAndCommit
  // runs, so the one box is the "下载出错" notice and C:\Mail stays empty.
  SettingsMachine machine("[inet]\nstall_timeout_ms=300\nrequest_timeout_ms=3000\n");
  RawHttpServer raw([](const RecordedRequest&) {
    return CannedReply{"HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\nabc", Ending::Hang};
  });
  machine.front_end.box_answers = {plat::IDOK};
  AttachmentDownloads downloads(nullptr);
  EXPECT_EQ(downloads.DownloadToFile("http://127.0.0.1:" + std::to_string(raw.port()) + "/h.bin",
                                     "C:\\Mail\\h.bin", false),
            AttachmentDownloads::Outcome::Failed);
  EXPECT_EQ(machine.FilesInMail(), 0u);
  ASSERT_EQ(machine.front_end.boxes.size(), 1u);
  EXPECT_EQ(machine.front_end.boxes[0].text, "C:\\Mail\\h.bin下载出错");
}

// What the person sees of each fetch: the wait window opens, and it has closed before anything
// else is shown, whether the fetch was written, failed or is not wanted after all.
TEST(DownloadWaitWindowTest, OpensForEachFetchAndClosesOnEveryPath) {
  SettingsMachine machine("");
  WebMailServer server;
  ASSERT_TRUE(server.Start());
  server.AddDownload("/f/one.txt", std::string("1"), {});
  const std::string kept = "C:\\Mail\\kept.txt";
  WriteStringToFile("old", kept);
  ASSERT_EQ(ReadFileToString(kept), "old");
  // story is the front-end's event log reduced to "<kind> <text>" for dialogs and message boxes
  // and "<kind> <answer>" for the rest. An answer of 0 scripts no box, because a written single
  // download shows none itself.
  struct Case {
    const char* name;
    std::string url;
    std::string path;
    bool single;
    int answer;
    AttachmentDownloads::Outcome outcome;
    std::vector<std::string> story;
  } cases[] = {
      {"written", server.Url("f/one.txt"), "C:\\Mail\\one.txt", true, 0,
       AttachmentDownloads::Outcome::Written, {"Dialog 204", "DialogEnd closed"}},
      {"failed", server.Url("missing.txt"), "C:\\Mail\\m.txt", true, plat::IDOK,
       AttachmentDownloads::Outcome::Failed,
       {"Dialog 204", "DialogEnd closed", "MessageBox C:\\Mail\\m.txt下载出错"}},
      {"cancelled", server.Url("f/one.txt"), kept, false, plat::IDCANCEL,
       AttachmentDownloads::Outcome::Cancelled,
       {"Dialog 204", "DialogEnd closed", "MessageBox " + kept + "已存在，是否覆盖？"}},
  };
  // In each story, "DialogEnd closed" comes before any message box. FetchShowingWait hides the
  // wait window and destroys it on return, before DownloadToFile reports a failure or AskAndCommit
  // asks its question.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    machine.front_end.Reset();
    if (c.answer != 0) {
      machine.front_end.box_answers = {c.answer};
    }
    EXPECT_EQ(AttachmentDownloads(nullptr).DownloadToFile(c.url, c.path, c.single), c.outcome);
    std::vector<std::string> story;
    for (const plat::FrontEndEvent& event : machine.front_end.events) {
      story.push_back(event.kind + " " +
                      (event.kind == "MessageBox" ? event.text
                       : event.kind == "Dialog"   ? event.text
                                                  : event.answer));
    }
    EXPECT_EQ(story, c.story);
  }
}

TEST(DownloadPeersTest, HttpsServersAreVerified) {
  plat::testing::TestCertificates certificates;
  // The CA bundle is the only trust the machine is given. The expected outcomes require the
  // trusted server's certificate to be accepted under it and the rogue server's to be refused.
  SettingsMachine machine("[inet]\nca_bundle=" + certificates.ca_file() + "\n");
  WebMailServer trusted(certificates.server_cert(), certificates.server_key());
  WebMailServer rogue(certificates.rogue_cert(), certificates.rogue_key());
  ASSERT_TRUE(trusted.Start());
  ASSERT_TRUE(rogue.Start());
  trusted.AddDownload("/a.txt", std::string("over tls"), {});
  rogue.AddDownload("/b.txt", std::string("forged"), {});
  machine.front_end.box_answers = {plat::IDOK};
  AttachmentDownloads downloads(nullptr);
  EXPECT_EQ(downloads.DownloadToFile(trusted.Url("a.txt"), "C:\\Mail\\a.txt", true),
            AttachmentDownloads::Outcome::Written);
  EXPECT_EQ(ReadFileToString("C:\\Mail\\a.txt"), "over tls");
  // The refused fetch leaves no file, so C:\Mail holds only a.txt. IDOK answers its error notice.
  EXPECT_EQ(downloads.DownloadToFile(rogue.Url("b.txt"), "C:\\Mail\\b.txt", true),
            AttachmentDownloads::Outcome::Failed);
  EXPECT_EQ(machine.FilesInMail(), 1u);
}

TEST(DownloadPlacementTest, TheFolderBrowserAndTheWaitWindowStandInTheMiddleOfTheScreen) {
  // On an 800 by 600 screen the middle is (400, 300). A 320 by 400 browser goes to 400-160=240 and
  // 300-200=100. A 191 by 49 wait window goes to 400-95=305 and 300-24=276, because the halves are
  // integer divisions. These give the expected rectangles below.
  SettingsMachine machine("[screen]\nwidth=800\nheight=600\n");
  WebMailServer server;
  ASSERT_TRUE(server.Start());
  server.AddDownload("/f/one.txt", std::string("1"), {});
  server.AddDownload("/f/two.txt", std::string("2"), {});
  machine.front_end.files = {"C:\\Mail"};
  machine.front_end.box_answers = {plat::IDOK};
  WaitWindowProbe probe;
  // Posted before Download, so the message is already waiting when the first fetch's wait window
  // pumps the queue; later wait windows find no such message.
  ASSERT_TRUE(plat::PostMessageA(probe.hwnd(), plat::WM_USER, 0, 0));
  std::vector<std::string> urls = {server.Url("f/one.txt"), server.Url("f/two.txt")};
  std::vector<std::string> urls2;
  AttachmentDownloads(nullptr).Download(urls, urls2);
  // two.txt holding "2" shows that both fetches and commits ran, so the browser and the wait
  // window were both shown during the run.
  EXPECT_EQ(ReadFileToString("C:\\Mail\\two.txt"), "2");
  struct Case {
    const char* window;
    plat::RECT rect;
    plat::RECT centred;
  } cases[] = {
      {"folder browser", machine.front_end.browser, {240, 100, 560, 500}},
      // Template 204, 109 by 30 units of 宋体 10 point: 191 by 49 pixels.
      {"wait window", probe.wait_window, {305, 276, 496, 325}},
  };
  // The -1 sentinel fails these comparisons when a window was never found, as well as when it
  // stood off centre.
  for (const Case& c : cases) {
    EXPECT_EQ(c.rect.left, c.centred.left) << c.window;
    EXPECT_EQ(c.rect.top, c.centred.top) << c.window;
    EXPECT_EQ(c.rect.right, c.centred.right) << c.window;
    EXPECT_EQ(c.rect.bottom, c.centred.bottom) << c.window;
  }
}

}  // namespace
}  // namespace dorvik
