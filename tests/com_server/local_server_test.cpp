// Cross-process COM with real processes: the test local server program is registered as a
// LocalServer32 class of a temporary machine, started through CoCreateInstance (by this process
// or by client processes of the same program), called, killed and fed malformed frames. Client
// processes print the server's process id on their standard output, which the test reads.
#include "tests/com_server/com_server_fixture.h"

#include <poll.h>

#include <set>
#include <thread>

namespace comtest {
namespace {

TEST_F(ComServerTest, InInOutAndOutArgumentsCrossBothWays) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);

  // Exchange(text, [in,out] reply, value, [out] echoed): the caller's variables are passed by
  // reference, as a script engine passes them.
  Variant reply = Variant(std::u16string_view(u"old"));
  Variant echoed = Variant(static_cast<LONG>(77));  // replaced, whatever it held
  Variant reply_ref;
  reply_ref.SetReference(reply.get());
  Variant echoed_ref;
  echoed_ref.SetReference(echoed.get());
  Variant text(std::u16string_view(u"new"));
  Variant value(static_cast<SHORT>(-5));
  ASSERT_EQ(Call(object.get(), kDispidExchange, {*text, *reply_ref, *value, *echoed_ref}), S_OK);
  EXPECT_EQ(reply.vt(), VT_BSTR);
  EXPECT_EQ(std::u16string(BstrView(reply->bstrVal)), u"new|old");
  EXPECT_EQ(echoed.vt(), VT_I2);
  EXPECT_EQ(echoed->iVal, -5);
  // The [in] value is the caller's own, untouched.
  EXPECT_EQ(std::u16string(BstrView(text->bstrVal)), u"new");

  // A text with an embedded NUL and non-ASCII units survives as it is.
  std::u16string odd(u"a\0\u4E2D\uFFFF", 4);
  Variant odd_text{std::u16string_view(odd)};
  ASSERT_EQ(Call(object.get(), kDispidExchange, {*odd_text, *reply_ref, *odd_text, *echoed_ref}),
            S_OK);
  EXPECT_EQ(std::u16string(BstrView(echoed->bstrVal)), odd);

  // Long texts (sent from where they lie, not copied into the request) cross whole both ways,
  // the client's lent texts untouched.
  std::u16string long_text(40000, u'x');
  for (std::size_t i = 0; i < long_text.size(); ++i) {
    long_text[i] = static_cast<char16_t>(0x4E00 + i % 5000);
  }
  Variant long_in{std::u16string_view(long_text)};
  Variant long_value{std::u16string_view(long_text.substr(7))};
  const std::u16string reply_before(BstrView(reply->bstrVal));
  ASSERT_EQ(Call(object.get(), kDispidExchange, {*long_in, *reply_ref, *long_value, *echoed_ref}),
            S_OK);
  EXPECT_TRUE(std::u16string(BstrView(reply->bstrVal)) == long_text + u"|" + reply_before);
  EXPECT_TRUE(std::u16string(BstrView(echoed->bstrVal)) == long_text.substr(7));
  EXPECT_TRUE(std::u16string(BstrView(long_in->bstrVal)) == long_text);

  // [out] starts empty in the server whatever the caller held, and what the server leaves (here
  // nothing) replaces the caller's value.
  Variant held(std::u16string_view(u"caller's"));
  Variant held_ref;
  held_ref.SetReference(held.get());
  Variant type_seen;
  ASSERT_EQ(Call(object.get(), kDispidOutStartsEmpty, {*held_ref}, type_seen.get()), S_OK);
  EXPECT_EQ(type_seen.vt(), VT_I4);
  EXPECT_EQ(type_seen->lVal, VT_EMPTY);
  EXPECT_EQ(held.vt(), VT_EMPTY);

  // A typed reference keeps its type.
  BSTR typed = SysAllocString(u"typed");
  VARIANT typed_ref;
  VariantInit(&typed_ref);
  typed_ref.vt = VT_BYREF | VT_BSTR;
  typed_ref.pbstrVal = &typed;
  ASSERT_EQ(Call(object.get(), kDispidExchange, {*text, typed_ref, *value, *echoed_ref}), S_OK);
  EXPECT_EQ(std::u16string(BstrView(typed)), u"new|typed");
  SysFreeString(typed);

  // Wrong argument counts and unknown members are refused before anything is sent.
  EXPECT_EQ(Call(object.get(), kDispidExchange, {*text}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(Call(object.get(), 99, {}), DISP_E_MEMBERNOTFOUND);
  // The server's HRESULT comes back unchanged, S_FALSE included.
  EXPECT_EQ(Call(object.get(), kDispidQuit, {}), S_FALSE);
}

TEST_F(ComServerTest, ACallArrivingDuringAnotherCallsModalLoopWaitsWhileItsTimerAndMessageRun) {
  // A server that ran the second call inside the first one's modal loop would never end that
  // loop: the first call then fails at this deadline instead of hanging the test.
  ASSERT_TRUE(m_machine.machine().SetSetting("com", "CallTimeoutMs", "20000").ok());
  ComPtr<IDispatch> modal = Create();
  ComPtr<IDispatch> other = Create();
  ASSERT_TRUE(modal);
  ASSERT_TRUE(other);
  HRESULT modal_result = E_FAIL;
  long calls_run = -1;
  std::thread caller([&] {
    Variant result;
    modal_result = Call(modal.get(), kDispidModalLoop, {}, result.get());
    calls_run = result->lVal;
  });
  // The server's modal loop ends only once this call waits, having served its own timer and
  // posted message meanwhile; were this call run inside it, the loop would never end.
  std::string marker = m_machine.Host("C:\\comtest\\modal");
  for (int i = 0; i < 6000 && !std::filesystem::exists(marker); ++i) {
    poll(nullptr, 0, 5);  // the server process makes the file; nothing here to wait on instead
  }
  EXPECT_TRUE(std::filesystem::exists(marker));
  Variant pid;
  EXPECT_EQ(Call(other.get(), kDispidServerPid, {}, pid.get()), S_OK);
  caller.join();
  EXPECT_EQ(modal_result, S_OK);
  EXPECT_EQ(calls_run, 0) << "calls served inside another call's modal loop";
  EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(ComServerTest, NamesResolveThroughTheDescriptionTheServerSent) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  OLECHAR name[] = u"objectcount";
  LPOLESTR names[] = {name};
  DISPID dispid = 0;
  EXPECT_EQ(object->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_USER_DEFAULT, &dispid), S_OK);
  EXPECT_EQ(dispid, kDispidObjectCount);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(object.As(IID_IUnknown, &unknown), S_OK);
  ComPtr<IClassFactory> not_there;
  EXPECT_EQ(object.As(IID_IClassFactory, &not_there), E_NOINTERFACE);
}

TEST_F(ComServerTest, RacingClientProcessesShareOneServer) {
  Client first = StartClient("report");
  Client second = StartClient("report");
  std::string first_pid = ReadLine(first);
  std::string second_pid = ReadLine(second);
  EXPECT_EQ(Finish(first), 0) << first_pid;
  EXPECT_EQ(Finish(second), 0) << second_pid;
  EXPECT_EQ(first_pid, second_pid);
  EXPECT_EQ(ServerStarts().size(), 1u);

  // The server outlived both clients and serves this process too.
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  EXPECT_EQ(std::to_string(CallForLong(object.get(), kDispidServerPid)), first_pid);
  EXPECT_EQ(ServerStarts().size(), 1u);
}

TEST_F(ComServerTest, AKilledClientsObjectIsReleased) {
  ComPtr<IDispatch> mine = Create();
  ASSERT_TRUE(mine);
  Client holder = StartClient("hold");
  std::string server_pid = ReadLine(holder);
  EXPECT_EQ(std::to_string(CallForLong(mine.get(), kDispidServerPid)), server_pid);
  EXPECT_EQ(CallForLong(mine.get(), kDispidObjectCount), 2);

  kill(holder.pid, SIGKILL);
  Finish(holder);
  // The server sees the end of the dead client's connection before this call's request, since
  // the connection was closed by the time the request was sent.
  EXPECT_EQ(CallForLong(mine.get(), kDispidObjectCount), 1);
  EXPECT_EQ(CallForLong(mine.get(), kDispidReleases), 1);

  // Releasing our own proxy closes our connection; a fresh object then sees only itself.
  mine.Reset();
  ComPtr<IDispatch> again = Create();
  ASSERT_TRUE(again);
  EXPECT_EQ(CallForLong(again.get(), kDispidObjectCount), 1);
}

TEST_F(ComServerTest, AServerThatDiesFailsCallsWithAnRpcErrorAndIsStartedAgain) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  ComPtr<IDispatch> second = Create();
  ASSERT_TRUE(second);
  long first_server = CallForLong(object.get(), kDispidServerPid);

  EXPECT_EQ(Call(object.get(), kDispidCrash, {}), RPC_E_DISCONNECTED);
  // Another object of the dead server fails the same way, and keeps failing.
  Variant pid;
  EXPECT_EQ(Call(second.get(), kDispidServerPid, {}, pid.get()), RPC_E_DISCONNECTED);
  EXPECT_EQ(Call(second.get(), kDispidServerPid, {}, pid.get()), RPC_E_DISCONNECTED);

  // The dead server's socket file is stale: the next creation starts a new server.
  ComPtr<IDispatch> fresh = Create();
  ASSERT_TRUE(fresh);
  EXPECT_NE(CallForLong(fresh.get(), kDispidServerPid), first_server);
  EXPECT_EQ(ServerStarts().size(), 2u);
}

TEST_F(ComServerTest, MalformedFramesCloseOnlyTheirConnection) {
  ComPtr<IDispatch> object = Create();
  ASSERT_TRUE(object);
  std::string socket_path = LocalServerSocketPath(m_machine.machine().RunFolder(),
                                                  CLSID_ComTestObject);
  Clock& clock = m_machine.machine().clock();

  wire::ByteWriter huge;
  huge.U32(wire::kMaxFramePayloadBytes + 1);
  huge.U16(static_cast<std::uint16_t>(wire::MessageKind::Invoke));
  huge.U16(0);
  wire::ByteWriter unknown_kind;
  unknown_kind.U32(0);
  unknown_kind.U16(77);
  unknown_kind.U16(0);
  // A creation request whose GUIDs are cut short.
  std::vector<std::uint8_t> short_create =
      wire::EncodeFrame(wire::MessageKind::CreateInstance, {1, 2, 3});
  // A call before any object was created.
  std::vector<std::uint8_t> early_call = wire::EncodeFrame(wire::MessageKind::Invoke, {});
  const std::vector<std::uint8_t> cases[] = {huge.bytes(), unknown_kind.bytes(), short_create,
                                             early_call};
  for (const std::vector<std::uint8_t>& bytes : cases) {
    Result<std::unique_ptr<LocalConnection>> raw = LocalConnection::Connect(socket_path);
    ASSERT_TRUE(raw.ok()) << raw.status().ToString();
    std::int64_t deadline = clock.MonotonicMicros() + 60 * 1000 * 1000;
    ASSERT_TRUE(raw.value()->SendBytes(bytes.data(), bytes.size(), clock, deadline).ok());
    Result<wire::Frame> reply = raw.value()->Receive(clock, deadline);
    EXPECT_TRUE(reply.status().Is(kErrorHandleEof)) << reply.status().ToString();
  }
  // The server goes on serving its well-behaved client.
  EXPECT_EQ(CallForLong(object.get(), kDispidObjectCount), 1);
}

TEST_F(ComServerTest, AServerThatCannotStartOrDoesNotRegisterFailsTheCreation) {
  // A program that ends at once without registering anything.
  std::filesystem::create_symlink("/bin/true", m_machine.Host("C:\\WINDOWS\\system32\\quits.exe"));
  struct Case {
    const char* name;
    CLSID clsid;
    const char* command_line;
  };
  const Case cases[] = {
      {"missing program", GuidLiteral("{11111111-2222-3333-4444-555555555501}"),
       "C:\\WINDOWS\\system32\\missing.exe"},
      {"ends without registering", GuidLiteral("{11111111-2222-3333-4444-555555555502}"),
       "\"C:\\WINDOWS\\system32\\quits.exe\" /Automation"},
  };
  for (const Case& c : cases) {
    RegisterLocalServer(c.clsid, c.command_line);
    ComPtr<IDispatch> object;
    EXPECT_EQ(CoCreateInstance(c.clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               object.ReceiveVoid()),
              CO_E_SERVER_EXEC_FAILURE)
        << c.name;
    EXPECT_FALSE(object) << c.name;
  }
}

}  // namespace
}  // namespace comtest
