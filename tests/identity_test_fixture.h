// Test fixture of the identity service's end-to-end tests: a fresh temporary machine (its files
// through a fault injector) on a fake clock (2024-06-01 10:00:00 UTC, local time UTC+8) whose
// message-box answers come from a script, an identity state of the test's own with the login and
// user-management commands, the backups of testdata/make_certs.sh (folder identity/) and helpers
// that fill records and dispatch them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "foundation/base64.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "identity/commands/identity_commands.h"
#include "identity/core/command_records.h"
#include "identity/core/dispatcher.h"
#include "identity/core/global_state.h"
#include "identity/core/record_fields.h"
#include "identity/store/user_store.h"
#include "platform/machine/file_system.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {

constexpr std::int64_t kTestUtcSeconds = 1717236000;  // 2024-06-01 10:00:00 UTC
constexpr int kTestOffsetMinutes = 8 * 60;
constexpr char kScriptName[] = "answers.txt";

// A generated identity file (certificates, keys, backups).
inline std::string IdentityFile(const std::string& name) { return CertFile("identity/" + name); }

inline std::string FromBase64(const char* text) {
  const int length = static_cast<int>(std::strlen(text));
  std::string bytes(static_cast<std::size_t>(length), '\0');
  const int decoded = Base64Decode(text, length, &bytes[0], length);
  bytes.resize(static_cast<std::size_t>(decoded > 0 ? decoded : 0));
  return bytes;
}

class IdentityFixture : public ::testing::Test {
 protected:
  IdentityFixture() : IdentityFixture("") {}
  // settings: more machine.ini text, such as a "[vexa]" section.
  explicit IdentityFixture(const std::string& settings)
      : m_temp(Services(), "[frontend]\nscript=" + std::string(kScriptName) + "\n" + settings) {
    m_state.SetCommandSets(IdentityCommandSets());
  }
  ~IdentityFixture() override { m_state.ResetForTesting(); }

  plat::MachineServices Services() {
    plat::MachineServices services;
    services.clock = &m_clock;
    services.fs = &m_faulty;
    return services;
  }

  // Adds message-box answers ("IDYES", "IDNO") for the boxes still to come. The front-end
  // remembers how far it has read, so the script only grows.
  void Answer(const std::vector<std::string>& answers) {
    std::ofstream script(m_temp.root() + "/" + kScriptName, std::ios::app);
    for (const std::string& answer : answers) {
      script << "MessageBox " << answer << "\n";
    }
  }

  // Puts bytes at a Windows path of the machine, making the folder.
  void PutFile(const std::string& windows_path, const std::string& bytes) {
    const std::string host = m_temp.Host(windows_path);
    (void)m_temp.machine().fs().CreateFolder(plat::HostParentFolder(host));
    ASSERT_TRUE(
        plat::WriteFileAtomically(m_temp.machine().fs(), host, bytes.data(), bytes.size()).ok());
  }
  // The bytes at a Windows path; "<missing>" when there is no file.
  std::string FileAt(const std::string& windows_path) {
    auto bytes = plat::ReadWholeFile(m_temp.machine().fs(), m_temp.Host(windows_path));
    return bytes.ok() ? *bytes : "<missing>";
  }
  bool Exists(const std::string& windows_path) {
    return m_temp.machine().fs().Stat(m_temp.Host(windows_path)).ok();
  }

  int Initialize() {
    std::string message;
    const int code = m_state.InitializeGlobal(&message);
    EXPECT_EQ(0, code) << message;
    return code;
  }
  GlobalVar& Global() { return *m_state.GetGlobalVar(); }
  User& Users() { return Global().Users(); }

  template <typename Input, typename Output>
  void Run(std::int32_t type, std::int32_t id, Input* input, Output* output) {
    DispatchCommand(m_state, type, id, input, output);
  }

  // The commands, with their records filled from the arguments.
  PlainOutput Import(const std::string& path, const std::string& backup_password,
                     const std::string& new_password, const std::string& user_name) {
    CertImportInput input{};
    CopyBytesField(input.backup_path, path);
    CopyBytesField(input.backup_password, backup_password);
    CopyBytesField(input.new_password, new_password);
    CopyTextField(input.user_name, user_name);
    PlainOutput output{};
    Run(CMD_USER_MANAGE, kCmdCertImport, &input, &output);
    return output;
  }
  // Copies a generated backup to C:\backup\<file> and imports it.
  PlainOutput ImportBackup(const std::string& file, const std::string& backup_password,
                           const std::string& new_password, const std::string& user_name) {
    PutFile("C:\\backup\\" + file, IdentityFile(file));
    return Import("C:\\backup\\" + file, backup_password, new_password, user_name);
  }
  PlainOutput Export(const std::string& path, const std::string& password) {
    CertExportInput input{};
    CopyBytesField(input.backup_path, path);
    CopyBytesField(input.password, password);
    PlainOutput output{};
    Run(CMD_USER_MANAGE, kCmdCertExport, &input, &output);
    return output;
  }
  PlainOutput Login(const std::string& user_name, const std::string& password) {
    LoginInput input{};
    CopyTextField(input.user_name, user_name);
    CopyBytesField(input.password, password);
    PlainOutput output{};
    Run(CMD_LOGIN, kCmdLogin, &input, &output);
    return output;
  }
  PlainOutput Logout() {
    PlainOutput output{};
    Run(CMD_LOGIN, kCmdLogout, static_cast<void*>(nullptr), &output);
    return output;
  }
  CreateLoginUserInfoOutput Token(const std::string& user_name,
                                  const std::string& prefix = std::string(16, '*')) {
    CreateLoginUserInfoInput input{};
    CopyBytesField(input.token_prefix, prefix);
    CopyTextField(input.user_name, user_name);
    CreateLoginUserInfoOutput output{};
    Run(CMD_LOGIN, kCmdCreateLoginUserInfo, &input, &output);
    return output;
  }
  // Signs text; *signed_data gets the decoded signed data (the block is freed through (2,35)).
  SignatureOutput Sign(const std::string& text, std::string* signed_data = nullptr) {
    SignatureInput input{};
    input.text_length = static_cast<std::int32_t>(text.size());
    input.text = text.data();
    char* block = nullptr;
    SignatureOutput output{};
    output.signed_data = &block;
    Run(CMD_LOGIN, kCmdSignature, &input, &output);
    if (signed_data != nullptr) {
      *signed_data = block != nullptr ? FromBase64(block) : std::string();
    }
    Run(CMD_LOGIN, kCmdFreeBuffer, block, static_cast<void*>(nullptr));
    return output;
  }
  PlainOutput ChangePassword(const std::string& user_name, const std::string& old_password,
                             const std::string& new_password) {
    ChangePasswdInput input{};
    CopyTextField(input.user_name, user_name);
    CopyBytesField(input.old_password, old_password);
    CopyBytesField(input.new_password, new_password);
    PlainOutput output{};
    Run(CMD_USER_MANAGE, kCmdChangePasswd, &input, &output);
    return output;
  }
  PlainOutput DeleteUser(const std::string& user_name) {
    DeleteUserInput input{};
    CopyTextField(input.user_name, user_name);
    PlainOutput output{};
    Run(CMD_USER_MANAGE, kCmdDeleteUser, &input, &output);
    return output;
  }
  GetCurrentUserOutput CurrentUser() {
    GetCurrentUserOutput output{};
    Run(CMD_USER_MANAGE, kCmdGetCurrentUser, static_cast<void*>(nullptr), &output);
    return output;
  }
  PlainOutput SetCurrent(const std::string& user_name, const std::string& user_no,
                         const std::string& user_id) {
    SetCurrentUserInput input{};
    CopyTextField(input.user_name, user_name);
    CopyBytesField(input.user_no, user_no);
    CopyBytesField(input.user_id, user_id);
    PlainOutput output{};
    Run(CMD_USER_MANAGE, kCmdSetCurrentUser, &input, &output);
    return output;
  }
  int UserCount() {
    GetUserCountOutput output{};
    Run(CMD_USER_MANAGE, kCmdGetUserCount, static_cast<void*>(nullptr), &output);
    EXPECT_EQ(0, output.code);
    return output.count;
  }
  // The server clock's milliseconds now: local time (UTC+8) counted as UTC.
  std::int64_t LocalMillis() {
    return (m_clock.UtcNowMicros() / 1000000 + kTestOffsetMinutes * 60) * 1000;
  }

  plat::testing::FakeClock m_clock{kTestUtcSeconds * 1000000, kTestOffsetMinutes};
  // The machine's files, through a fault injector that passes every call on until a test arms it.
  std::unique_ptr<plat::FileSystem> m_host = plat::NewHostFileSystem();
  plat::testing::FaultyFileSystem m_faulty{*m_host};
  plat::testing::TempMachine m_temp;
  GlobalState m_state;
};

}  // namespace testing
}  // namespace vexa
