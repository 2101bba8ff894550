// The wizards' test fixture: machine, identity service, script and transcript.
#include "identity/dialogs/testing/wizard_test_fixture.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/service/identity_client.h"
#include "identity/service/identity_service.h"
#include "platform/machine/file_system.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace testing {

const char kWangName[] = "王小明";
const char kWangBackupPassword[] = "Wang1234";
const char kWangBackupPath[] = "C:\\backup\\wang.p12";
const char kNotInGbk[] = "<U+1F600>";

namespace {

constexpr std::int64_t kTestUtcMicros = 1717236000LL * 1000000;  // 2024-06-01 10:00:00 UTC
constexpr int kTestOffsetMinutes = 8 * 60;
constexpr char kScriptName[] = "answers.txt";

plat::MachineServices Services(plat::Clock* clock) {
  plat::MachineServices services;
  services.clock = clock;
  return services;
}

}  // namespace

plat::SecretBytes SecretOf(const std::string& text) {
  return plat::SecretFrom(text.data(), text.size());
}

bool operator==(const ShownMessage& a, const ShownMessage& b) {
  return a.caption == b.caption && a.text == b.text && a.answer == b.answer;
}

void PrintTo(const ShownMessage& message, std::ostream* out) {
  *out << "{\"" << plat::GbkToUtf8(message.caption) << "\", \"" << plat::GbkToUtf8(message.text)
       << "\", " << message.answer << "}";
}

WizardFixture::WizardFixture()
    : m_clock(kTestUtcMicros, kTestOffsetMinutes),
      m_temp(Services(&m_clock), "[frontend]\nscript=" + std::string(kScriptName) + "\n") {
  std::string message;
  EXPECT_EQ(0, IdentityService().InitializeGlobal(&message)) << plat::GbkToUtf8(message);
}

WizardFixture::~WizardFixture() { ResetIdentityServiceForTesting(); }

void WizardFixture::Script(const std::vector<std::string>& lines) {
  std::ofstream script(m_temp.root() + "/" + kScriptName, std::ios::app);
  for (const std::string& line : lines) {
    std::string utf8 = plat::GbkToUtf8(line);
    for (std::size_t at = utf8.find(kNotInGbk); at != std::string::npos;
         at = utf8.find(kNotInGbk)) {
      utf8.replace(at, std::strlen(kNotInGbk), "\xF0\x9F\x98\x80");
    }
    script << utf8 << "\n";
  }
}

void WizardFixture::ExpectBanner(const plat::Raster* surface, plat::COLORREF colour) {
  ASSERT_NE(nullptr, surface);
  ASSERT_GE(surface->width(), 439);
  ASSERT_GE(surface->height(), 78);
  EXPECT_EQ(colour, surface->Pixel(0, 0));
  EXPECT_EQ(colour, surface->Pixel(438, 77));
  if (surface->height() > 78) {
    EXPECT_NE(colour, surface->Pixel(0, 78));
  }
}

std::vector<plat::FrontEndEvent> WizardFixture::Transcript() {
  auto events = m_temp.machine().front_end().Transcript();
  EXPECT_TRUE(events.ok());
  return events.ok() ? *events : std::vector<plat::FrontEndEvent>();
}

std::vector<ShownMessage> WizardFixture::Messages() {
  std::vector<ShownMessage> messages;
  for (const plat::FrontEndEvent& event : Transcript()) {
    if (event.kind == "MessageBox") {
      messages.push_back({event.caption, event.text, event.answer});
    }
  }
  return messages;
}

std::vector<std::pair<std::string, std::string>> WizardFixture::FileChoices() {
  std::vector<std::pair<std::string, std::string>> choices;
  for (const plat::FrontEndEvent& event : Transcript()) {
    if (event.kind == "File") {
      choices.emplace_back(event.text, event.answer);
    }
  }
  return choices;
}

std::vector<std::string> WizardFixture::Notes() {
  std::vector<std::string> notes;
  for (const plat::FrontEndEvent& event : Transcript()) {
    if (event.kind == "Note") {
      notes.push_back(plat::GbkToUtf8(event.text));
    }
  }
  return notes;
}

void WizardFixture::MakeFolder(const std::string& windows_path) {
  std::filesystem::create_directories(m_temp.Host(windows_path));
}

void WizardFixture::PutFile(const std::string& windows_path, const std::string& bytes) {
  const std::string host = m_temp.Host(windows_path);
  std::filesystem::create_directories(plat::HostParentFolder(host));
  ASSERT_TRUE(
      plat::WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
}

std::string WizardFixture::FileAt(const std::string& windows_path) {
  auto bytes = plat::ReadWholeFile(m_temp.machine().fs(), m_temp.Host(windows_path));
  return bytes.ok() ? *bytes : "<missing>";
}

bool WizardFixture::Exists(const std::string& windows_path) {
  return m_temp.machine().fs().Stat(m_temp.Host(windows_path)).ok();
}

void WizardFixture::PutWangBackup() { PutFile(kWangBackupPath, CertFile("identity/wang.p12")); }

void WizardFixture::RestoreWang(const std::string& login_password) {
  PutWangBackup();
  const IdentityResult restored = IdentityClient().CertImport(
      kWangBackupPath, kWangName, SecretOf(kWangBackupPassword), SecretOf(login_password));
  ASSERT_EQ(0, restored.code) << plat::GbkToUtf8(restored.message);
}

std::string WizardFixture::CurrentUserName() {
  return IdentityClient().CurrentUser().user_name;
}

int WizardFixture::UserCount() {
  const UserNamesResult listed = IdentityClient().UserNames();
  EXPECT_EQ(0, listed.code);
  return listed.names.GetCount();
}

}  // namespace testing
}  // namespace vexa
