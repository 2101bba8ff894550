// The channel control over the real hub: a temporary machine (host clock, short waits) with
// Kestrin.exe, VEXA.dll and the stand-in engine installed as the installer would put them, the
// hub registered by its own "-RegServer" run and started by COM when a control first needs it.
// Controls are made over the fixture's own ChannelState, so a test can set the outcome of the
// update check; every hub a test started is killed when it ends.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel/control/channel_state.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace testing {

// A page's script variable (GBK text or number), passed to the control by reference.
using Var = plat::Variant;

class ChannelFixture : public ::testing::Test {
 protected:
  // The allowed portal site of the machine, and a page of it.
  static constexpr char16_t kPortalPage[] = u"https://portal.test/oa/index.html";

  // extra_settings: more INI text for machine.ini.
  explicit ChannelFixture(const std::string& extra_settings = "");
  ~ChannelFixture() override;

  // Kestrin.exe, VEXA.dll and (with_engine) Olvar.dll on the machine, the hub registered.
  void InstallHub(bool with_engine = true);
  // Restores 王小明 (login password Wang1234) into the user store, as the import wizard would.
  void RestoreWang();
  // Appends lines (GBK) to the front-end script.
  void Script(const std::vector<std::string>& lines);
  // The login dialog's answers for 王小明.
  void ScriptLogin();

  // A new Chunnel over m_state whose site is site (null: none).
  plat::ComPtr<plat::IDispatch> NewChunnel(const char16_t* site = kPortalPage);
  // Invokes name with args in declaration order, each by reference; the [retval] (nRet, iRet)
  // goes to *result when given.
  plat::HRESULT Call(plat::IDispatch* control, const char* name, std::vector<Var*> args,
                     Var* result = nullptr);

  // The message boxes shown on the machine (by any process): "<caption>: <text>", GBK, and
  // with BoxDetail::Style " (<buttons and icon>)" after each.
  enum class BoxDetail { Text, Style };
  std::vector<std::string> MessageBoxes(BoxDetail detail = BoxDetail::Text);
  // The stand-in engine's calls: export, then its arguments.
  std::vector<std::vector<std::string>> EngineCalls();
  // The hub processes of this machine.
  std::vector<int> HubPids();

  ChannelState m_state;
  int m_update_checks = 0;
  plat::testing::TempMachine m_temp;
};

}  // namespace testing
}  // namespace vexaclient
