// Tests of the dispatcher with stub command sets: the common checks, unknown ids and missing
// records, the exception guard (with fill patterns that show every byte written).
#include "identity/core/dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/app_exception.h"
#include "identity/core/global_state.h"
#include "identity/core/record_fields.h"
#include "identity/core/testing/stub_command_set.h"
#include "identity/service/identity_service.h"
#include "identity/store/user_store.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;
using testing::ResetGlobalStateOnExit;
using testing::StubCall;
using testing::StubCommandSet;

// Room for any output record, with a fill pattern that shows every byte a command wrote.
struct OutputBuffer {
  // 4096 bytes is taken as room for any output record, and alignas(8) lets a record with 8-byte
  // fields be read from the start of the array.
  alignas(8) unsigned char bytes[4096];
  // A fill of 0 matches the zeroed output record the dispatcher expects. A fill such as 0x5A lets
  // a test count the bytes nobody wrote.
  explicit OutputBuffer(unsigned char fill = 0) { std::memset(bytes, fill, sizeof(bytes)); }
  void* get() { return bytes; }
  // Reads the result code through OutputCode, so the tests compare against the kResult constants
  // and not against raw offsets.
  std::int32_t code() const { return OutputCode(bytes); }
  // The message field's width differs by command (kMessageBytes or kShortMessageBytes), so the
  // caller passes the width of the command it ran.
  std::string message(std::size_t width) const {
    return FieldText(reinterpret_cast<const char*>(bytes) + kOutputMessageOffset, width);
  }
};

// One row of the check table. check_number is the number expected after "g_GlobalVar为空#", or 0 for
// a command without that check. message_bytes is the width of the command's message field.
struct Command {
  std::int32_t type;
  std::int32_t id;
  int check_number;
  std::size_t message_bytes;
};

// Every command that checks for the global state, with its number and message width.
const Command kCheckedCommands[] = {
    {CMD_LOGIN, kCmdLogin, 1, kMessageBytes},
    {CMD_LOGIN, kCmdCreateLoginUserInfo, 2, kShortMessageBytes},
    {CMD_LOGIN, kCmdSignature, 3, kMessageBytes},
    {CMD_LOGIN, kCmdGetPublicKey, 4, kShortMessageBytes},
    {CMD_USER_MANAGE, kCmdCertExport, 5, kMessageBytes},
    {CMD_USER_MANAGE, kCmdCertImport, 6, kMessageBytes},
    {CMD_USER_MANAGE, kCmdCertQuery, 7, kShortMessageBytes},
    {CMD_USER_MANAGE, kCmdGetCurrentUser, 8, kMessageBytes},
    {CMD_USER_MANAGE, kCmdSetCurrentUser, 9, kMessageBytes},
    {CMD_USER_MANAGE, kCmdGetUserCount, 10, kMessageBytes},
    {CMD_USER_MANAGE, kCmdGetAllUser, 11, kMessageBytes},
    {CMD_USER_MANAGE, kCmdChangePasswd, 12, kMessageBytes},
    {CMD_USER_MANAGE, kCmdDeleteUser, 13, kMessageBytes},
};

// Each test can tell which path a command took. Calls that reach the command objects land in
// m_calls, FreeBuffer and VerifySignature land in m_stateless, and m_body lets a test give every
// body the same behaviour.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The body forwards to m_body only when a test has set one. Otherwise it writes nothing, so
    // the output record keeps exactly what the dispatcher wrote before the body.
    CommandSets sets = testing::StubCommandSets(&m_calls, [this](std::int32_t id, void* input,
                                                                 void* output) {
      if (m_body) {
        m_body(id, input, output);
      }
    });
    // The block is really freed with FreeCommandBlock, so a block from AllocateCommandBlock does
    // not outlive the test. The call is logged with a null output because FreeBuffer takes none.
    sets.free_buffer = [this](void* input, void*) {
      m_stateless.push_back({kCmdFreeBuffer, input, nullptr});
      FreeCommandBlock(input);
    };
    // VerifySignature also runs m_body, which lets the exception test make this stateless command
    // throw as well.
    sets.verify_signature = [this](void* input, void* output) {
      m_stateless.push_back({kCmdVerifySignature, input, output});
      if (m_body) {
        m_body(kCmdVerifySignature, input, output);
      }
    };
    // The sets are registered in SetUp, before any Initialize, because SetCommandSets requires an
    // uninitialised state and the sets take effect from the next initialisation.
    IdentityService().SetCommandSets(sets);
  }

  void Initialize() {
    std::string message;
    // On failure, the core's message is printed next to the code.
    ASSERT_EQ(IdentityService().InitializeGlobal(&message), kInitOk) << message;
  }

  std::vector<StubCall> m_calls;
  std::vector<StubCall> m_stateless;
  StubCommandSet::Body m_body;
  // Input records are read by the stubs only; any command takes this zeroed block.
  alignas(8) unsigned char m_input[4096] = {};
};

// Both phases must give the same answers: a state that was built and then uninitialised must look
// exactly like one that never existed.
TEST_F(DispatcherTest, WithoutGlobalStateEveryCheckedCommandAnswersItsNumber) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  for (const char* phase : {"before the initialisation", "after the uninitialisation"}) {
    SCOPED_TRACE(phase);
    // Only the phase whose text starts with "after" initialises and uninitialises first. The loop
    // runs in order, so the first phase sees a service that was never initialised.
    if (std::string(phase).rfind("after", 0) == 0) {
      Initialize();
      std::string message;
      ASSERT_EQ(IdentityService().UninitializeGlobal(&message), kUninitOk);
    }
    for (const Command& c : kCheckedCommands) {
      SCOPED_TRACE(c.check_number);
      // The table and GlobalStateCheckNumber are checked against each other, as well as against
      // the number in the message.
      EXPECT_EQ(GlobalStateCheckNumber(c.type, c.id), c.check_number);
      OutputBuffer output;
      // m_input is always given, so the missing-record check cannot be what stops the command; the
      // answer must come from the state check.
      DispatchCommand(IdentityService(), c.type, c.id, m_input, output.get());
      EXPECT_EQ(output.code(), kResultNoGlobalState);
      EXPECT_EQ(output.message(c.message_bytes),
                "g_GlobalVar为空#" + std::to_string(c.check_number));
    }
    // Logout has nothing to undo and makes no such check.
    OutputBuffer logout(0x5A);
    // Logout gets no input record and a 0x5A fill. A code of 0 with the message byte still 0x5A
    // shows that only the code was written.
    DispatchCommand(IdentityService(), CMD_LOGIN, kCmdLogout, nullptr, logout.get());
    EXPECT_EQ(logout.code(), kResultOk);
    EXPECT_EQ(logout.bytes[kOutputMessageOffset], 0x5A) << "the message stays as it was";
    // In neither phase did a checked command reach a command object.
    EXPECT_TRUE(m_calls.empty());
  }
}

// FreeBuffer and VerifySignature must take their stateless entries both with and without a state.
TEST_F(DispatcherTest, CommandsThatNeedNoStateRunWithoutIt) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  for (bool initialized : {false, true}) {
    SCOPED_TRACE(initialized ? "with state" : "without state");
    if (initialized) {
      Initialize();
    }
    m_stateless.clear();
    // The block is a real command block because the registered free_buffer releases it with
    // FreeCommandBlock.
    char* block = AllocateCommandBlock(32);
    ASSERT_NE(block, nullptr);
    DispatchCommand(IdentityService(), CMD_LOGIN, kCmdFreeBuffer, block, nullptr);
    // A null block never reaches free_buffer: the dispatcher returns on the missing input record,
    // which is why only two entries are expected below.
    DispatchCommand(IdentityService(), CMD_LOGIN, kCmdFreeBuffer, nullptr, nullptr);  // a null block: nothing
    VerifySignatureInput input{};
    PlainOutput output{};
    DispatchCommand(IdentityService(), CMD_LOGIN, kCmdVerifySignature, &input, &output);
    // Two entries: the freed block, then the signature check with the caller's own two records.
    ASSERT_EQ(m_stateless.size(), 2u);
    EXPECT_EQ(m_stateless[0].id, kCmdFreeBuffer);
    EXPECT_EQ(m_stateless[0].input, block);
    EXPECT_EQ(m_stateless[1].id, kCmdVerifySignature);
    EXPECT_EQ(m_stateless[1].input, &input);
    EXPECT_EQ(m_stateless[1].output, &output);
    // Neither stateless command was routed through the command objects.
    EXPECT_TRUE(m_calls.empty()) << "never through the command objects";
  }
}

TEST_F(DispatcherTest, UnknownCommandsAndMissingRecordsRunNothing) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  Initialize();
  // Ids outside each type's list, types other than CMD_USER_MANAGE and CMD_LOGIN, and commands
  // given without a record they need all belong in this table.
  struct Case {
    std::int32_t type;
    std::int32_t id;
    bool with_input;
    bool with_output;
  } cases[] = {
      {CMD_LOGIN, 40, true, true},
      {CMD_LOGIN, 32, true, true},
      {CMD_LOGIN, kCmdDeleteUser, true, true},  // type 1 ids do not belong to type 2
      {CMD_USER_MANAGE, 0, true, true},
      {CMD_USER_MANAGE, 10, true, true},
      {CMD_USER_MANAGE, kCmdLogin, true, true},
      {3, 1, true, true},
      {0, kCmdLogin, true, true},
      {CMD_USER_MANAGE, kCmdDeleteUser, false, true},  // a command that takes an input record
      {CMD_USER_MANAGE, kCmdGetAllUser, false, true},  // its placeholder must be given
      {CMD_LOGIN, kCmdSignature, false, true},
      {CMD_LOGIN, kCmdVerifySignature, false, true},
      {CMD_USER_MANAGE, kCmdGetUserCount, true, false},
      {CMD_LOGIN, kCmdLogout, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "," + std::to_string(c.id));
    // The 0x5A fill makes any write visible, including a write of the code field alone.
    OutputBuffer output(0x5A);
    DispatchCommand(IdentityService(), c.type, c.id, c.with_input ? m_input : nullptr,
                    c.with_output ? output.get() : nullptr);
    // All 4096 bytes still equal to 0x5A means neither the common checks nor a body wrote
    // anything.
    EXPECT_EQ(std::count(std::begin(output.bytes), std::end(output.bytes), 0x5A),
              static_cast<long>(sizeof(output.bytes)))
        << "the output record stays as the caller set it";
  }
  // No case reached a body, whether through the command objects or the stateless entries.
  EXPECT_TRUE(m_calls.empty());
  EXPECT_TRUE(m_stateless.empty());
}

TEST_F(DispatcherTest, BodiesGetTheirRecordsAndSigningCommandsNeedALogin) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  Initialize();
  // The pointer is kept so the test can log in directly on GlobalVar, without running a Login
  // body.
  GlobalVar* global = IdentityService().GetGlobalVar();
  const Command signing[] = {{CMD_LOGIN, kCmdCreateLoginUserInfo, 2, kShortMessageBytes},
                             {CMD_LOGIN, kCmdSignature, 3, kMessageBytes},
                             {CMD_LOGIN, kCmdGetPublicKey, 4, kShortMessageBytes}};
  // Before any login, each of the three signing commands must stop at the login check.
  for (const Command& c : signing) {
    OutputBuffer output;
    DispatchCommand(IdentityService(), c.type, c.id, m_input, output.get());
    EXPECT_EQ(output.code(), kResultNotLoggedIn);
    EXPECT_EQ(output.message(c.message_bytes), "请先登录");
    // Every byte from the end of the message field to the end of the buffer must still be zero, so
    // the dispatcher wrote only the code and the message.
    EXPECT_EQ(std::count(output.bytes + kOutputMessageOffset + c.message_bytes,
                         std::end(output.bytes), 0),
              static_cast<long>(sizeof(output.bytes) - kOutputMessageOffset - c.message_bytes))
        << "the result fields stay zero";
  }
  EXPECT_TRUE(m_calls.empty());

  // Logging in directly satisfies the login check without a stubbed Login doing anything.
  global->SetLoggedIn("000001");
  std::vector<Command> every(std::begin(kCheckedCommands), std::end(kCheckedCommands));
  // Logout makes no state check, so its check number is 0.
  every.push_back({CMD_LOGIN, kCmdLogout, 0, kMessageBytes});
  for (const Command& c : every) {
    OutputBuffer output;
    // Only Logout has check number 0 in this list, so it alone gets a null input record, which
    // shows it runs without one.
    void* input = GlobalStateCheckNumber(c.type, c.id) != 0 ? m_input : nullptr;
    DispatchCommand(IdentityService(), c.type, c.id, input, output.get());
    // ASSERT stops at the first command whose body was not reached, so the checks below never read
    // a stale call.
    ASSERT_FALSE(m_calls.empty()) << c.id;
    EXPECT_EQ(m_calls.back().id, c.id);
    // The body receives the caller's own pointers, not copies of the records.
    EXPECT_EQ(m_calls.back().input, input);
    EXPECT_EQ(m_calls.back().output, output.get());
    // A zero-filled buffer still reading 0 shows the dispatcher wrote no code before handing over
    // to the body.
    EXPECT_EQ(output.code(), 0) << "nothing written before the body";
  }
  // One call per command: no command reached its body twice.
  EXPECT_EQ(m_calls.size(), every.size());
  // Logging out leaves the state as it was found before ResetGlobalStateOnExit runs.
  global->SetLoggedOut();
  EXPECT_FALSE(global->IsLoggedIn());
}

// what labels the trace, raise throws the exception, and code and message are the answer expected
// in the output record.
struct ThrowCase {
  const char* what;
  std::function<void()> raise;
  std::int32_t code;
  std::string message;
};

TEST_F(DispatcherTest, EveryExceptionBecomesACode) {
  TempMachine temp;
  ResetGlobalStateOnExit reset;
  Initialize();
  // The login lets the signing commands get past the login check and reach the throwing body.
  IdentityService().GetGlobalVar()->SetLoggedIn("000001");
  // Longer than any message field, with two-byte characters that must not be cut in half.
  std::string long_text = "x";
  // "x" plus 150 two-byte characters is 301 bytes. The odd leading byte puts every character
  // boundary at an odd offset, so a plain byte cut would split a character.
  for (int i = 0; i < 150; ++i) {
    long_text += "汉";
  }
  // The cases cover both application exception types, which keep their messages, and three
  // unrelated throws (a std exception, bad_alloc and an int), which all map to the same generic
  // answer.
  const ThrowCase cases[] = {
      {"CAppIOException", [] { throw CAppIOException("read failed"); }, kResultIoException,
       "read failed"},
      {"CAppException", [] { throw CAppException("loading invalidate cert"); },
       kResultAppException, "loading invalidate cert"},
      {"a long CAppException", [&] { throw CAppException(long_text); }, kResultAppException,
       long_text},
      {"std::runtime_error", [] { throw std::runtime_error("boom"); },
       kResultUnexpectedException, "Something unexception"},
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, kResultUnexpectedException,
       "Something unexception"},
      {"an int", [] { throw 7; }, kResultUnexpectedException, "Something unexception"},
  };
  // Logout and VerifySignature are added so the guard is also shown on commands that skip the
  // state check.
  std::vector<Command> commands(std::begin(kCheckedCommands), std::end(kCheckedCommands));
  commands.push_back({CMD_LOGIN, kCmdLogout, 0, kMessageBytes});
  commands.push_back({CMD_LOGIN, kCmdVerifySignature, 0, kMessageBytes});
  for (const ThrowCase& t : cases) {
    SCOPED_TRACE(t.what);
    // t is captured by reference; this holds because cases outlives every dispatch in the loop.
    m_body = [&t](std::int32_t, void*, void*) { t.raise(); };
    for (const Command& c : commands) {
      SCOPED_TRACE(c.id);
      OutputBuffer output(0x5A);
      DispatchCommand(IdentityService(), c.type, c.id, m_input, output.get());
      EXPECT_EQ(output.code(), t.code);
      std::string expected = t.message;
      // For a field of W bytes the expected text is 1 + (W-2)/2*2 bytes. With W = 128 that is 1 +
      // 63*2 = 127 bytes: the "x" and 63 whole characters, leaving one byte for the terminator.
      if (expected.size() >= c.message_bytes) {
        // Cut to the field at a character boundary: "x" and whole two-byte characters.
        expected = expected.substr(0, 1 + (c.message_bytes - 2) / 2 * 2);
      }
      EXPECT_EQ(output.message(c.message_bytes), expected);
      // The byte just past the field is still 0x5A, so the cut message did not spill over.
      EXPECT_EQ(output.bytes[kOutputMessageOffset + c.message_bytes], 0x5A)
          << "nothing written past the message field";
    }
  }
  // A failing FreeBuffer has no record to report in, and still throws nothing out.
  IdentityService().SetCommandSets([&] {
    // The lambda copies the registered sets and replaces only free_buffer, so every other entry
    // stays as SetUp registered it.
    CommandSets sets = IdentityService().GetCommandSets();
    sets.free_buffer = [](void*, void*) { throw std::runtime_error("free"); };
    return sets;
  }());
  // The throwing free_buffer never touches the block. Any non-null address serves, and a null one
  // would stop the dispatcher before the body.
  char block = 0;
  // The test passes if this call returns: there is no output record to check.
  DispatchCommand(IdentityService(), CMD_LOGIN, kCmdFreeBuffer, &block, nullptr);
}

}  // namespace
}  // namespace vexa
