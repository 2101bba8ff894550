// Test fixture of the certificate wizards: a fresh temporary machine on a fake clock
// (2024-06-01 10:00:00 UTC, local time UTC+8) whose front-end is the scripted one, reading the
// script the test writes; the process's identity service initialised on it; the backups of
// testdata/make_certs.sh (folder identity/); and readers of the front-end's transcript.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/base/secret_bytes.h"
#include "platform/gdi/raster.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"
#include "platform/machine/front_end.h"

namespace vexa {
namespace testing {

// The generated user of wang.p12: his name (the certificate's common name, GBK) and the login
// password the backup was made with.
extern const char kWangName[];
extern const char kWangBackupPassword[];
// Where the fixture puts wang.p12 on the machine.
extern const char kWangBackupPath[];

// A marker for script lines: Script() writes it as U+1F600, a character GBK has no code for
// (the front-end turns it into "?", as Windows converts such text).
extern const char kNotInGbk[];

plat::SecretBytes SecretOf(const std::string& text);

// A message box as the transcript shows it.
struct ShownMessage {
  std::string caption;  // GBK
  std::string text;     // GBK
  std::string answer;   // "IDOK", ...
};
bool operator==(const ShownMessage& a, const ShownMessage& b);
void PrintTo(const ShownMessage& message, std::ostream* out);

class WizardFixture : public ::testing::Test {
 protected:
  WizardFixture();
  ~WizardFixture() override;

  // Appends lines (GBK, as this file's literals are) to the script, converted to UTF-8 as a
  // person writes it (kNotInGbk becomes U+1F600). The front-end remembers how far it has read,
  // so the script only grows.
  void Script(const std::vector<std::string>& lines);

  // A sheet's painted client area holds its 439 x 78 banner of colour at the top left, and
  // nothing of it below.
  static void ExpectBanner(const plat::Raster* surface, plat::COLORREF colour);

  // The transcript so far, every kind of event.
  std::vector<plat::FrontEndEvent> Transcript();
  // Its message boxes, in order.
  std::vector<ShownMessage> Messages();
  // Its file choices: the name the dialog proposed and the answer (a path or "IDCANCEL").
  std::vector<std::pair<std::string, std::string>> FileChoices();
  // The texts of its "Note" events: what the layer recorded when a dialog or an action failed.
  std::vector<std::string> Notes();

  // Makes a folder of the machine with its parents.
  void MakeFolder(const std::string& windows_path);
  // Puts bytes at a Windows path of the machine, making its folders.
  void PutFile(const std::string& windows_path, const std::string& bytes);
  // The bytes at a Windows path; "<missing>" when there is no file.
  std::string FileAt(const std::string& windows_path);
  bool Exists(const std::string& windows_path);

  // Copies wang.p12 to kWangBackupPath.
  void PutWangBackup();
  // Restores wang from kWangBackupPath with login_password through the restore command, as a
  // finished import would.
  void RestoreWang(const std::string& login_password);
  // The current user's name ("" when there is none) and the number of live users.
  std::string CurrentUserName();
  int UserCount();

  plat::testing::FakeClock m_clock;
  plat::testing::TempMachine m_temp;
};

}  // namespace testing
}  // namespace vexa
