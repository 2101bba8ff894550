// The client proxy over a socket pair whose far end the test plays: replies that never come
// (a deadline already past on a fake clock), a peer that goes away, and the interfaces the proxy
// answers, including a registered vtable adaptor.
#include "platform/com/local/proxy.h"

#include <gtest/gtest.h>

#include "platform/com/interface_table.h"
#include "platform/com/local/marshal_call.h"
#include "platform/testing/fake_clock.h"

namespace plat {
namespace {

const IID kIidSample = GuidLiteral("{3C4D5E6F-7081-4293-A4B5-C6D7E8F90A1B}");

class ISample : public IDispatch {
 public:
  virtual HRESULT Ping(VARIANT* value) = 0;
};

TypeDescription SampleDescription() {
  return InterfaceTable<ISample>(kIidSample, "ISample")
      .Method<&ISample::Ping>(1, "Ping", Retval("value"))
      .Build()
      .description;
}

class LocalProxyTest : public ::testing::Test {
 protected:
  ComPtr<IDispatch> MakeProxy(std::int64_t call_timeout_micros) {
    std::unique_ptr<LocalConnection> client;
    EXPECT_TRUE(LocalConnection::Pair(client, m_server).ok());
    ComPtr<IDispatch> proxy;
    EXPECT_EQ(CreateLocalProxy(std::move(client), SampleDescription(), m_clock,
                               call_timeout_micros, IID_IDispatch, proxy.ReceiveVoid()),
              S_OK);
    return proxy;
  }
  static HRESULT Ping(IDispatch* proxy, VARIANT* result) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    return proxy->Invoke(1, GUID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, result,
                         nullptr, nullptr);
  }

  testing::FakeClock m_clock;
  std::unique_ptr<LocalConnection> m_server;
};

TEST_F(LocalProxyTest, AnsweredCallReturnsTheServersResult) {
  ComPtr<IDispatch> proxy = MakeProxy(1000 * 1000 * 1000);
  // Queue the reply before the call: the proxy reads it once its request is out.
  wire::ByteWriter reply;
  reply.U32(static_cast<std::uint32_t>(S_FALSE));
  reply.U32(0);
  reply.U8(0);
  reply.U16(VT_I4);
  reply.U32(41);
  reply.U32(0);
  ASSERT_TRUE(m_server->Send(wire::MessageKind::InvokeReply, reply.bytes(), m_clock,
                             m_clock.MonotonicMicros())
                  .ok());
  Variant result;
  EXPECT_EQ(Ping(proxy.get(), result.get()), S_FALSE);
  EXPECT_EQ(result.vt(), VT_I4);
  EXPECT_EQ(result->lVal, 41);
}

TEST_F(LocalProxyTest, NoAnswerByTheDeadlineTimesOutAndDisconnects) {
  ComPtr<IDispatch> proxy = MakeProxy(0);
  Variant result;
  EXPECT_EQ(Ping(proxy.get(), result.get()), kRpcCallTimedOut);
  // The stream is out of step now: the proxy gave up its connection.
  EXPECT_EQ(Ping(proxy.get(), result.get()), RPC_E_DISCONNECTED);
}

TEST_F(LocalProxyTest, APeerThatGoesFailsEveryCall) {
  ComPtr<IDispatch> proxy = MakeProxy(1000 * 1000 * 1000);
  m_server.reset();
  Variant result;
  EXPECT_EQ(Ping(proxy.get(), result.get()), RPC_E_DISCONNECTED);
  EXPECT_EQ(Ping(proxy.get(), result.get()), RPC_E_DISCONNECTED);
}

int g_adaptor_calls = 0;
HRESULT SampleAdaptor(IDispatch* forwarder, void** object) {
  ++g_adaptor_calls;
  return forwarder->QueryInterface(IID_IDispatch, object);
}

TEST_F(LocalProxyTest, AnswersItsInterfacesAndUsesARegisteredAdaptor) {
  ComPtr<IDispatch> proxy = MakeProxy(1000 * 1000 * 1000);
  ComPtr<IUnknown> unknown;
  EXPECT_EQ(proxy.As(IID_IUnknown, &unknown), S_OK);
  ComPtr<IUnknown> sample;
  EXPECT_EQ(proxy.As(kIidSample, &sample), S_OK);
  EXPECT_EQ(g_adaptor_calls, 0);
  RegisterInterfaceProxy(kIidSample, &SampleAdaptor);
  EXPECT_EQ(proxy.As(kIidSample, &sample), S_OK);
  EXPECT_EQ(g_adaptor_calls, 1);
  ComPtr<IUnknown> other;
  EXPECT_EQ(proxy.As(IID_IClassFactory, &other), E_NOINTERFACE);
  EXPECT_FALSE(other);
}

}  // namespace
}  // namespace plat
