// The VEXA.dll test fixture: machine, library registration, restores and calls by name.
#include "identity/control/testing/control_test_fixture.h"

#include <filesystem>
#include <fstream>

#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/service/identity_client.h"
#include "identity/service/identity_service.h"
#include "platform/base/secret_bytes.h"
#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/inproc_server.h"
#include "platform/machine/file_system.h"
#include "platform/text/gbk.h"

namespace vexa {
namespace testing {
namespace {

using namespace plat;  // NOLINT: the Windows names

constexpr std::int64_t kTestUtcMicros = 1717236000LL * 1000000;  // 2024-06-01 10:00:00 UTC
// 480 minutes east of UTC, so the fake clock's local time is 18:00 on the test day.
constexpr int kTestOffsetMinutes = 8 * 60;
// Relative to the temp machine's root; the front-end setting built in the constructor names this
// file, and Script appends to it.
constexpr char kScriptName[] = "script.txt";

// Wraps the string's bytes, sized by size() with no terminator, for the password parameters of
// CertImport.
SecretBytes Secret(const std::string& text) { return SecretFrom(text.data(), text.size()); }

}  // namespace

// A non-BSTR variant yields its type number instead; a LONG, for example, gives "<vt 3>" because
// VT_I4 is 3.
std::string Arg::text() const {
  if (m_value.vt() != VT_BSTR) {
    return "<vt " + std::to_string(m_value.vt()) + ">";
  }
  // Converted to GBK so it compares directly with the GBK text that Arg::Text takes.
  return GbkFromBstr(m_value->bstrVal);
}

// The lambda takes m_clock's address, so m_clock must be declared before m_temp, as it is in the
// header. The anchor path is only configured here; the file exists only after TrustTestRoot.
ControlFixture::ControlFixture()
    : m_clock(kTestUtcMicros, kTestOffsetMinutes),
      m_temp(
          [this] {
            MachineServices services;
            services.clock = &m_clock;
            return services;
          }(),
          "[frontend]\nscript=" + std::string(kScriptName) +
              "\n[vexa]\nverify_trust_anchors=" + std::string(kAnchor) + "\n") {
  // The copy must be in place before registration, which records kLibrary as the InprocServer32
  // value.
  std::filesystem::copy_file(VEXA_LIBRARY_FILE, m_temp.Host(kLibrary));
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // Runs the library's own registration export rather than writing keys here.
  EXPECT_EQ(RegisterServerLibrary(kLibrary, RegistrarAction::Register), S_OK);
}

ControlFixture::~ControlFixture() {
  // Drops the library once its objects are gone, then resets the test program's own service copy
  // so the next test starts with no state.
  CoFreeUnusedLibraries();
  CoUninitialize();
  ResetIdentityServiceForTesting();
}

void ControlFixture::Script(const std::vector<std::string>& lines) {
  // Appends, so successive Script calls queue lines for successive dialogs within one test; each
  // line is written as UTF-8.
  std::ofstream script(m_temp.root() + "/" + kScriptName, std::ios::app);
  for (const std::string& line : lines) {
    script << GbkToUtf8(line) << "\n";
  }
}

std::vector<std::string> ControlFixture::MessageBoxes() {
  std::vector<std::string> boxes;
  auto transcript = m_temp.machine().front_end().Transcript();
  // A transcript that cannot be read fails the test and yields no boxes.
  EXPECT_TRUE(transcript.ok());
  if (!transcript.ok()) {
    return boxes;
  }
  for (const FrontEndEvent& event : *transcript) {
    if (event.kind == "MessageBox") {
      boxes.push_back(event.caption + ": " + event.text + " -> " + event.answer);
    }
  }
  return boxes;
}

void ControlFixture::Restore(const std::string& file, const std::string& backup_password,
                             const std::string& user_name, const std::string& new_password) {
  const std::string windows_path = "C:\\backup\\" + file;
  const std::string host = m_temp.Host(windows_path);
  const std::string bytes = CertFile("identity/" + file);
  (void)m_temp.machine().fs().CreateFolder(HostParentFolder(host));
  ASSERT_TRUE(WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
  IdentityClient client;
  const IdentityResult initialized = client.Initialize();
  ASSERT_EQ(initialized.code, 0) << GbkToUtf8(initialized.message);
  const IdentityResult restored =
      client.CertImport(windows_path, user_name, Secret(backup_password), Secret(new_password));
  // Uninitialize runs before the restore is asserted, so the service state is released even when
  // the import fails. A failed Initialize returns earlier, without it.
  EXPECT_EQ(client.Uninitialize().code, 0);
  ASSERT_EQ(restored.code, 0) << GbkToUtf8(restored.message);
}

void ControlFixture::RestoreWangAndLi() {
  Restore("wang.p12", "Wang1234", "王小明", "Wang1234");
  Restore("li.p12", "Li567890", "李雷", "Li567890");
}

void ControlFixture::TrustTestRoot() {
  const std::string host = m_temp.Host(kAnchor);
  const std::string bytes = CertFile("identity/root.der");
  (void)m_temp.machine().fs().CreateFolder(HostParentFolder(host));
  ASSERT_TRUE(WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
}

ComPtr<IDispatch> ControlFixture::Create(const char16_t* prog_id) {
  ComPtr<IDispatch> object;
  CLSID clsid = GUID_NULL;
  // EXPECT rather than ASSERT: on failure a null pointer is returned and the test goes on.
  EXPECT_EQ(CLSIDFromProgID(prog_id, &clsid), S_OK);
  EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                             object.ReceiveVoid()),
            S_OK);
  return object;
}

HRESULT ControlFixture::Call(IDispatch* object, const char16_t* name, std::vector<Arg*> args,
                             VARIANT* result) {
  // GetIDsOfNames takes a non-const array; it only reads the name.
  LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
  DISPID id = DISPID_UNKNOWN;
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &id), S_OK);
  // IDispatch expects arguments last first, so rgvarg[0] is the final argument. Each is a VT_BYREF
  // reference into its Arg, so out values land in the caller's Args. The vector must live until
  // Invoke returns.
  std::vector<VARIANT> reversed;
  for (auto it = args.rbegin(); it != args.rend(); ++it) {
    reversed.push_back((*it)->Reference());
  }
  // No named arguments.
  DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
  EXCEPINFO exception{};
  UINT argument_error = 0;
  return object->Invoke(id, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result,
                        &exception, &argument_error);
}

HRESULT ControlFixture::CallRet(IDispatch* object, const char16_t* name, std::vector<Arg*> args) {
  // args is a copy, so removing the return slot here leaves the caller's vector intact.
  Arg* ret = args.back();
  args.pop_back();
  // Cleared so the VARIANT is empty before Invoke writes the method's return value into it.
  ret->value().Clear();
  return Call(object, name, args, ret->value().get());
}

}  // namespace testing
}  // namespace vexa
