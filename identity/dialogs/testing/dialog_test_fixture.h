// Test fixture of the identity dialogs: a fresh temporary machine on a fake clock (2024-06-01
// 10:00:00 UTC, local time UTC+8) whose front-end is the scripted one, the process's identity
// state initialised with the real commands (the dialogs reach it as the identity control does),
// users restored from the backups of testdata/make_certs.sh, and the front-end's transcript
// rendered as short lines. Watched<Dialog> records where the focus is after the dialog's
// initialisation and after each button command it handles, as a person would see it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"
#include "platform/ui/dialog.h"

namespace vexa {
namespace testing {

class DialogFixture : public ::testing::Test {
 protected:
  DialogFixture();
  ~DialogFixture() override;

  // Appends lines (GBK, as the test's literals are) to the front-end script; the front-end
  // remembers how far it has read, so a test adds lines before each dialog it runs.
  void Script(const std::vector<std::string>& lines);

  // The transcript so far, one line per event (GBK):
  //   "Dialog 201 <caption>", "Action <line>", "MessageBox <caption>: <text> -> <answer>",
  //   "DialogEnd 201 <answer>", "Note <text>".
  std::vector<std::string> Events();
  // Only the message boxes: "<caption>: <text> -> <answer>".
  std::vector<std::string> MessageBoxes();

  // Initialises the process's identity state; the test fails when it does not answer 0.
  void Initialize();
  // Restores the generated user of file (e.g. "wang.p12") with its backup password, as name,
  // with a new login password; the test fails when the restore does not answer 0.
  void Restore(const std::string& file, const std::string& backup_password,
               const std::string& user_name, const std::string& new_password);
  // The usual two: 王小明 (login password Wang1234) and 李雷 (Li567890).
  void RestoreWangAndLi();
  // The Login command straight through the dispatcher; its code.
  int LoginDirectly(const std::string& user_name, const std::string& password);
  bool LoggedIn();

  plat::testing::FakeClock m_clock;
  plat::testing::TempMachine m_temp;
};

// Whether events (DialogFixture::Events()) hold a "Note" line: a script line the front-end could
// not carry out.
bool HasNote(const std::vector<std::string>& events);

// A dialog class with its focus watched: after OnInitDialog and after every button command
// (BN_CLICKED, also what Enter and Escape send), the id of the focused control (0 for none) is
// appended to focus_trail.
template <typename DialogClass>
class Watched : public DialogClass {
 public:
  using DialogClass::DialogClass;
  std::vector<int> focus_trail;

 protected:
  plat::BOOL OnInitDialog() override {
    const plat::BOOL result = DialogClass::OnInitDialog();
    Note();
    return result;
  }
  plat::BOOL OnCommand(int id, plat::UINT code) override {
    const plat::BOOL result = DialogClass::OnCommand(id, code);
    if (code == plat::BN_CLICKED) {
      Note();
    }
    return result;
  }

 private:
  void Note() {
    plat::Window* focus = this->focus();
    focus_trail.push_back(focus != nullptr ? focus->id() : 0);
  }
};

}  // namespace testing
}  // namespace vexa
