// The channel fixture: machine, hub installation, restores, calls by name.
#include "tests/channel/channel_fixture.h"


#include <filesystem>
#include <fstream>
#include <sstream>

#include "channel/control/chunnel.h"
#include "channel/control/chunnel_interface.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/service/identity_client.h"
#include "platform/base/secret_bytes.h"
#include "platform/com/activation.h"
#include "platform/com/site.h"
#include "platform/machine/file_system.h"
#include "platform/text/gbk.h"
#include "tests/hub/hub_processes.h"
#include "tools/portal/hub_road.h"
#include "tools/portal/portal_machine.h"

namespace vexaclient {
namespace testing {
namespace {

using namespace plat;  // NOLINT: test code written in the Windows idiom

// The name the settings give the front end as its script and the file Script appends to under the
// temporary root; the two must agree.
constexpr char kScriptName[] = "script.txt";

// Settings text with the fixed sections first and the caller's extra text appended unchanged after
// them.
std::string Settings(const std::string& extra) {
  return std::string("[frontend]\nscript=") + kScriptName +
         "\n[vexa]\nallowed_sites=portal.test\n"
         "[kestrin]\nIdleShutdownMs=300\n"
         "[vexaclient]\nInitWaitMs=20\nShortWaitMs=5\n" +
         extra;
}

SecretBytes Secret(const std::string& text) { return SecretFrom(text.data(), text.size()); }

}  // namespace

// The update check only counts its calls and answers kUpdateNothingToDo. COM is initialized here
// for the test's thread and uninitialized in the destructor.
ChannelFixture::ChannelFixture(const std::string& extra_settings)
    : m_temp({}, Settings(extra_settings)) {
  m_state.update_check = [this] {
    ++m_update_checks;
    return kUpdateNothingToDo;
  };
  EXPECT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
}

// The hub's references are released while COM is still initialized on this thread, so they come
// before CoUninitialize.
ChannelFixture::~ChannelFixture() {
  m_state.hub.ReleaseVexa();
  m_state.hub.ReleaseJabber();
  CoUninitialize();
  // Hubs outlive their clients by design; the machine ends them when it goes.
}

void ChannelFixture::InstallHub(bool with_engine) {
  Machine& machine = m_temp.machine();
  ASSERT_EQ(portal::InstallIdentityLibrary(machine, VEXA_LIBRARY_FILE), "");
  if (with_engine) {
    ASSERT_EQ(portal::PlaceFile(machine, OLVAR_STAND_IN_FILE, "C:\\WINDOWS\\system32\\Olvar.dll"),
              "");
  }
  ASSERT_EQ(portal::InstallHub(machine, KESTRIN_FILE), "");
}

// The certificate is written to the host path behind the Windows path; the result of creating its
// folder is ignored. Uninitialize runs before the import result is checked, so a failed import
// still ends the client. Its message is GBK and is converted for the failure output.
void ChannelFixture::RestoreWang() {
  const std::string windows_path = "C:\\backup\\wang.p12";
  const std::string bytes = vexa::testing::CertFile("identity/wang.p12");
  const std::string host = m_temp.Host(windows_path);
  (void)m_temp.machine().fs().CreateFolder(HostParentFolder(host));
  ASSERT_TRUE(WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
  vexa::IdentityClient client;
  ASSERT_EQ(client.Initialize().code, 0);
  const vexa::IdentityResult restored =
      client.CertImport(windows_path, "王小明", Secret("Wang1234"), Secret("Wang1234"));
  EXPECT_EQ(client.Uninitialize().code, 0);
  ASSERT_EQ(restored.code, 0) << GbkToUtf8(restored.message);
}

// Opened in append mode, so each call adds to the lines of earlier calls. Lines are given in GBK
// and written as UTF-8.
void ChannelFixture::Script(const std::vector<std::string>& lines) {
  std::ofstream script(m_temp.root() + "/" + kScriptName, std::ios::app);
  for (const std::string& line : lines) {
    script << GbkToUtf8(line) << "\n";
  }
}

void ChannelFixture::ScriptLogin() {
  Script({"Dialog 201 用户登录 - Ossen办公自动化", "Type 202 Wang1234", "Click 1"});
}

// The site is set only when creation gave a control and a site is given; otherwise the control is
// returned without one, or null.
ComPtr<IDispatch> ChannelFixture::NewChunnel(const char16_t* site) {
  ComPtr<IDispatch> control;
  EXPECT_EQ(CreateChunnel(m_state, nullptr, nullptr, IID_IDispatch, control.ReceiveVoid()), S_OK);
  if (control && site != nullptr) {
    ComPtr<IObjectWithSiteUrl> with_site;
    EXPECT_EQ(control->QueryInterface(IID_IObjectWithSiteUrl, with_site.ReceiveVoid()), S_OK);
    EXPECT_EQ(with_site->SetSiteUrl(site), S_OK);
  }
  return control;
}

// Invoke takes arguments last first, so args is reversed: {&a, &b} gives rgvarg[0] = b and
// rgvarg[1] = a. Each is passed by reference to the caller's VARIANT, so the control can write
// back into it. The result is cleared first so no earlier value survives a call that sets none.
HRESULT ChannelFixture::Call(IDispatch* control, const char* name, std::vector<Var*> args,
                             Var* result) {
  const DISPID dispid = ChunnelDispatchTable().description.FindName(std::string_view(name));
  EXPECT_NE(dispid, DISPID_UNKNOWN) << name;
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    VARIANT reference;
    VariantInit(&reference);
    reference.vt = VT_BYREF | VT_VARIANT;
    reference.pvarVal = (*it)->get();
    reversed.push_back(reference);
  }
  DISPPARAMS params{reversed.empty() ? nullptr : reversed.data(), nullptr,
                    static_cast<UINT>(reversed.size()), 0};
  if (result != nullptr) {
    result->Clear();
  }
  return control->Invoke(dispid, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                         result != nullptr ? result->get() : nullptr, nullptr, nullptr);
}

// Each box reads "caption: text", with " (style)" added for BoxDetail::Style. If the transcript
// cannot be read, the list is empty.
std::vector<std::string> ChannelFixture::MessageBoxes(BoxDetail detail) {
  std::vector<std::string> boxes;
  auto transcript = m_temp.machine().front_end().Transcript();
  EXPECT_TRUE(transcript.ok());
  if (!transcript.ok()) {
    return boxes;
  }
  for (const FrontEndEvent& event : *transcript) {
    if (event.kind == "MessageBox") {
      boxes.push_back(event.caption + ": " + event.text +
                      (detail == BoxDetail::Style ? " (" + event.style + ")" : std::string()));
    }
  }
  return boxes;
}

// A missing log reads as no calls. Each line is split at tabs and its first two fields are
// dropped: "7\t9\tOpen\tx" gives {"Open", "x"}. A line of fewer than two fields is skipped, and
// one of exactly two gives an empty call.
std::vector<std::vector<std::string>> ChannelFixture::EngineCalls() {
  std::ifstream log(m_temp.Host("C:\\olvar\\calls.log"));
  std::vector<std::vector<std::string>> calls;
  std::string line;
  while (std::getline(log, line)) {
    std::istringstream in(line);
    std::vector<std::string> fields;
    std::string field;
    while (std::getline(in, field, '\t')) {
      fields.push_back(field);
    }
    if (fields.size() >= 2) {
      fields.erase(fields.begin(), fields.begin() + 2);  // process and thread
      calls.push_back(fields);
    }
  }
  return calls;
}

std::vector<int> ChannelFixture::HubPids() {
  std::vector<int> pids;
  for (pid_t pid : kestrin::testing::HubProcesses(KESTRIN_FILE, m_temp.root())) {
    pids.push_back(static_cast<int>(pid));
  }
  return pids;
}

}  // namespace testing
}  // namespace vexaclient
