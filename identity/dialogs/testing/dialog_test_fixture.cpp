/*
 * This fixture sets up a temporary machine with a fixed clock and a front end that takes its
 * actions from script.txt. Tests append script lines before a dialog runs, then read back the
 * front-end transcript as flat strings and count message boxes. Initialize, Restore and
 * LoginDirectly drive the identity service so that dialogs can show stored users. The destructor
 * resets that service, so each test starts without a global one.
 */
#include "identity/dialogs/testing/dialog_test_fixture.h"

#include <fstream>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/service/identity_client.h"
#include "identity/service/identity_service.h"
#include "platform/base/secret_bytes.h"
#include "platform/machine/file_system.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace testing {
namespace {

constexpr std::int64_t kTestUtcMicros = 1717236000LL * 1000000;  // 2024-06-01 10:00:00 UTC
// The local time offset, given in minutes.
constexpr int kTestOffsetMinutes = 8 * 60;
constexpr char kScriptName[] = "script.txt";

plat::SecretBytes Secret(const std::string& text) {
  return plat::SecretFrom(text.data(), text.size());
}

}  // namespace

// The lambda stores m_clock's address in the machine services, so m_clock must be constructed
// before m_temp. The config text points the front end at the script file.
DialogFixture::DialogFixture()
    : m_clock(kTestUtcMicros, kTestOffsetMinutes),
      m_temp([this] {
        plat::MachineServices services;
        services.clock = &m_clock;
        return services;
      }(),
             "[frontend]\nscript=" + std::string(kScriptName) + "\n") {
}

DialogFixture::~DialogFixture() { ResetIdentityServiceForTesting(); }

// The file is opened for appending, so successive Script calls queue steps for successive dialogs
// in one test. Lines are converted from GBK to UTF-8 as they are written.
void DialogFixture::Script(const std::vector<std::string>& lines) {
  std::ofstream script(m_temp.root() + "/" + kScriptName, std::ios::app);
  for (const std::string& line : lines) {
    script << plat::GbkToUtf8(line) << "\n";
  }
}

// Each call reads the whole transcript, so events pile up over a test; tests record a size before
// and compare after. A failed read records a test failure and returns an empty list.
std::vector<std::string> DialogFixture::Events() {
  std::vector<std::string> lines;
  auto transcript = m_temp.machine().front_end().Transcript();
  EXPECT_TRUE(transcript.ok());
  if (!transcript.ok()) {
    return lines;
  }
  for (const plat::FrontEndEvent& event : *transcript) {
    if (event.kind == "Beep") {
      continue;  // the restore's tone: not a dialog's doing
    }
    if (event.kind == "Dialog") {
      lines.push_back("Dialog " + event.text + " " + event.caption);
    } else if (event.kind == "Action" || event.kind == "Note") {
      lines.push_back(event.kind + " " + event.text);
    } else if (event.kind == "MessageBox") {
      lines.push_back("MessageBox " + event.caption + ": " + event.text + " -> " + event.answer);
    } else if (event.kind == "DialogEnd") {
      lines.push_back("DialogEnd " + event.text + " " + event.answer);
    } else {
      // Any other kind keeps caption, text and answer, so it still shows up in comparisons.
      lines.push_back(event.kind + " " + event.caption + " " + event.text + " " + event.answer);
    }
  }
  return lines;
}

std::vector<std::string> DialogFixture::MessageBoxes() {
  std::vector<std::string> boxes;
  for (const std::string& line : Events()) {
    if (line.rfind("MessageBox ", 0) == 0) {
      // Dropping the 11 characters of "MessageBox " leaves "caption: text -> answer".
      boxes.push_back(line.substr(11));
    }
  }
  return boxes;
}

void DialogFixture::Initialize() {
  std::string message;
  ASSERT_EQ(IdentityService().InitializeGlobal(&message), 0) << message;
}

void DialogFixture::Restore(const std::string& file, const std::string& backup_password,
                            const std::string& user_name, const std::string& new_password) {
  // The backup's bytes are written at the host path mapped from a path under C:\backup. The folder
  // creation's result is not checked; the write's result is.
  const std::string windows_path = "C:\\backup\\" + file;
  const std::string host = m_temp.Host(windows_path);
  const std::string bytes = CertFile("identity/" + file);
  (void)m_temp.machine().fs().CreateFolder(plat::HostParentFolder(host));
  ASSERT_TRUE(
      plat::WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
  // The certificate is imported under user_name from the Windows path, opened with the backup
  // password and protected with new_password. A nonzero code fails the test, showing the message
  // converted to UTF-8.
  const IdentityResult restored = IdentityClient().CertImport(
      windows_path, user_name, Secret(backup_password), Secret(new_password));
  ASSERT_EQ(restored.code, 0) << plat::GbkToUtf8(restored.message);
}

void DialogFixture::RestoreWangAndLi() {
  // Each user keeps its backup password as its login password, so LoginDirectly("王小明", "Wang1234")
  // succeeds afterwards.
  Restore("wang.p12", "Wang1234", "王小明", "Wang1234");
  Restore("li.p12", "Li567890", "李雷", "Li567890");
}

int DialogFixture::LoginDirectly(const std::string& user_name, const std::string& password) {
  return IdentityClient().Login(user_name, Secret(password)).code;
}

// Returns true when any line came from a Note event; the tests expect none.
bool HasNote(const std::vector<std::string>& events) {
  for (const std::string& event : events) {
    if (event.rfind("Note ", 0) == 0) {
      return true;
    }
  }
  return false;
}

bool DialogFixture::LoggedIn() {
  return IdentityClient().IsLoggedIn();
}

}  // namespace testing
}  // namespace vexa
