// The update check as the channel control runs it: the question, the update dialog driven by its
// own timer (the person only waits), the closing messages and the state they give.
#include "channel/update/update_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "channel/update/testing/update_portal.h"
#include "channel/update/update_dialog.h"
#include "channel/update/update_run.h"
#include "platform/kernel/reboot.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"

namespace vexaclient {
namespace {

using plat::testing::ElfWithVersion;
using testing::ManifestEntry;
using testing::UpdatePortal;

constexpr char kSystem[] = "C:\\WINDOWS\\system32\\";
constexpr char kRestartBrowser[] = "Ossen更新完毕，需要重启浏览器!";
constexpr char kQuestion[] = "信息技术部已发布新的Ossen版本，是否马上更新!";
constexpr char kRebootQuestion[] = "更新完毕，需要重新启动操作系统，是否立即重启？";

// One portal is made for the whole process and never deleted, so its server and certificates
// outlive every test. Because tests share it, each test republishes what it changes.
UpdatePortal& Portal() {
  static UpdatePortal* portal = new UpdatePortal();
  return *portal;
}

std::int64_t NowMicros() {
  return std::chrono::duration_cast<std::chrono::microseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The services are members constructed before the machine that uses them.
struct Services {
  // files wraps *host, so host must be declared first; the machine below uses both.
  std::unique_ptr<plat::FileSystem> host = plat::NewHostFileSystem();
  plat::testing::FaultyFileSystem files{*host};
  plat::testing::FakeClock clock;
  plat::testing::FakeFrontEnd front_end;
};

// Services is listed as a base before ::testing::Test, and bases are built before members, so
// m_machine receives services that already exist.
class UpdateCheckTest : private Services, public ::testing::Test {
 protected:
  UpdateCheckTest()
      : m_machine(plat::MachineServices{&files, &clock, nullptr, &front_end},
                  Portal().MachineSettings()) {
    // The manifest's URL makes the download "/check/Old.dll" on this portal, the object published
    // just below.
    const std::string url = Portal().HostAndPort() + "/check/";
    m_new = Portal().Signed(ElfWithVersion("1, 0, 1, 4", 50000, "Old.dll"));
    Portal().Publish("/check/Old.dll", m_new);
    Portal().Publish("/update/AutoUpdate.xml",
                     ManifestEntry("Old.dll", "1.0.1.4", url, "49", "n", "n"));
    Install("Old.dll", ElfWithVersion("1, 0, 1, 3"));
    // After the portal made its certificates: they are valid from the second they were made.
    clock.SetUtc(NowMicros());
  }

  void Install(const std::string& name, const std::string& bytes) {
    // trunc replaces whatever an earlier Install left at the same path.
    std::ofstream(m_machine.Host(kSystem + name), std::ios::binary | std::ios::trunc) << bytes;
  }
  std::string Installed(const std::string& name) {
    std::ifstream in(m_machine.Host(kSystem + name), std::ios::binary);
    return in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
              : "<none>";
  }

  plat::testing::FakeFrontEnd& front() { return front_end; }
  plat::testing::FaultyFileSystem& faulty() { return files; }

  plat::testing::TempMachine m_machine;
  std::string m_new;
};

TEST_F(UpdateCheckTest, AnAcceptedUpdateRunsFromTheDialogsTimerAndAsksForABrowserRestart) {
  // Box answers are used in order: yes to the question, then OK to the closing message; "Wait"
  // lets the dialog's own timer run the update.
  front().box_answers = {plat::IDYES, plat::IDOK};
  front().Script({"Wait"});
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateRestartBrowser);
  EXPECT_TRUE(Installed("Old.dll") == m_new);
  EXPECT_EQ(front().Texts("MessageBox"), (std::vector<std::string>{kQuestion, kRestartBrowser}));
  ASSERT_EQ(front().opened.size(), 1u);
  EXPECT_EQ(front().opened[0].template_id, IDD_UPDATE);
  EXPECT_EQ(front().Answers("DialogEnd"), std::vector<std::string>{"IDOK"});
}

TEST_F(UpdateCheckTest, StatesWithoutARun) {
  // Declined: nothing is fetched beyond the manifest.
  const int downloads = Portal().RequestCount("/check/Old.dll");
  front().box_answers = {plat::IDNO};
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateDeclined);
  EXPECT_EQ(Portal().RequestCount("/check/Old.dll"), downloads);
  EXPECT_TRUE(front().opened.empty());
  front().Reset();

  // A marker of an update waiting for its reboot: blocked without a question.
  std::filesystem::create_directory(m_machine.Host(std::string(kSystem) + "jupdate"));
  // The empty success marker is enough to stop the check at reboot pending, even though the
  // manifest still lists a newer Old.dll.
  Install("jupdate\\success.txt", "");
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateRebootPending);
  EXPECT_TRUE(front().boxes.empty());

  // Nothing newer, or no manifest at all: nothing to do, and no question either.
  Install("Old.dll", ElfWithVersion("1, 0, 1, 4"));
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateNothingToDo);
  Portal().Unpublish("/update/AutoUpdate.xml");
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateNothingToDo);
  // A 2 << 20 byte (2 MiB) body of '<' characters must also end as nothing to do, with no question
  // asked.
  Portal().PublishReply("/update/AutoUpdate.xml",
                        {plat::testing::HttpResponse(200, std::string(2 << 20, '<')),
                         plat::testing::Ending::KeepAlive});
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateNothingToDo);
  EXPECT_TRUE(front().boxes.empty());
}

TEST_F(UpdateCheckTest, AFailedDownloadNamesTheFileAndBlocksTheControl) {
  Portal().Unpublish("/check/Old.dll");
  front().box_answers = {plat::IDYES, plat::IDOK};
  front().Script({"Wait"});
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateRebootPending);
  EXPECT_EQ(front().Texts("MessageBox"),
            (std::vector<std::string>{kQuestion, "更新失败，无法下载Old.dll文件！"}));
  EXPECT_EQ(front().boxes[1].caption, "VEXAClient");
  EXPECT_EQ(front().Answers("DialogEnd"), std::vector<std::string>{"IDCANCEL"});
  EXPECT_EQ(Installed("Old.dll"), ElfWithVersion("1, 0, 1, 3"));
  // Restores the shared portal's download for later tests.
  Portal().Publish("/check/Old.dll", m_new);
}

TEST_F(UpdateCheckTest, AFileLeftForTheRebootAsksForIt) {
  plat::testing::FaultPlan plan;
  plan.ops = {plat::testing::FileOp::Rename};
  // Renames whose path holds this text fail from the first match on, so the staged Old.dll cannot
  // be moved into place and the run asks for a reboot.
  plan.path_contains = "jupdate/Old.dll\n";
  plan.repeat = plat::testing::FaultRepeat::FromThenOn;
  faulty().Arm(plan);
  front().box_answers = {plat::IDYES, plat::IDNO};
  front().Script({"Wait"});
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateRebootPending);
  EXPECT_EQ(front().Texts("MessageBox"), (std::vector<std::string>{kQuestion, kRebootQuestion}));
  EXPECT_EQ(front().boxes[1].default_button, 1) << "No is the default";
  EXPECT_FALSE(plat::IsRebootRequested(m_machine.machine()));

  front().Reset();
  // The first run left the success marker; without removing it, the second check would stop at
  // reboot pending before asking.
  std::filesystem::remove(m_machine.Host(std::string(kSystem) + "jupdate\\success.txt"));
  front().box_answers = {plat::IDYES, plat::IDYES};
  front().Script({"Wait"});
  EXPECT_EQ(CheckAndApplyUpdate(), kUpdateRebooting);
  EXPECT_TRUE(plat::IsRebootRequested(m_machine.machine()));
  faulty().Disarm();
}

}  // namespace
}  // namespace vexaclient
