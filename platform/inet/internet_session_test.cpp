// Status notifications of a session against a real server on 127.0.0.1: what arrives, in which
// order, with which information, and that notifications never change a request's outcome.
#include "platform/inet/internet_session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace plat {
namespace {

using testing::CannedReply;
using testing::Ending;
using testing::HttpResponse;
using testing::RawHttpServer;
using testing::RecordedRequest;

struct Notification {
  std::uintptr_t context;
  DWORD status;
  std::string text;    // for notifications that carry text
  DWORD count = 0;     // for those that carry a DWORD
};

class RecordingSession : public InternetSession {
 public:
  explicit RecordingSession(bool throws = false)
      : InternetSession("Recorder", 7, ProxyAccess::Direct, nullptr, nullptr,
                        INTERNET_FLAG_DONT_CACHE),
        m_throws(throws) {}

  void OnStatusCallback(std::uintptr_t context, DWORD status, const void* information,
                        DWORD length) override {
    Notification notification{context, status, "", 0};
    if (status == INTERNET_STATUS_REQUEST_SENT || status == INTERNET_STATUS_RESPONSE_RECEIVED) {
      EXPECT_EQ(sizeof(DWORD), length);
      std::memcpy(&notification.count, information, sizeof(DWORD));
    } else if (information != nullptr) {
      notification.text.assign(static_cast<const char*>(information), length);
    }
    m_seen.push_back(notification);
    if (m_throws) {
      throw std::runtime_error("a callback that fails");
    }
  }

  std::vector<DWORD> Statuses() const {
    std::vector<DWORD> statuses;
    for (const Notification& n : m_seen) {
      statuses.push_back(n.status);
    }
    return statuses;
  }

  std::vector<Notification> m_seen;

 private:
  bool m_throws;
};

HttpTransferResult RunStatusRequest(InternetSession& session, std::uint16_t port, std::uintptr_t context = 0) {
  HttpTransferRequest request;
  request.on_status = session.StatusHook(context);
  request.host = "127.0.0.1";
  request.port = port;
  request.object = "/status";
  return PerformHttpTransfer(request, [](const char*, std::size_t) { return true; });
}

TEST(InternetSessionTest, OneRequestNotifiesEachStepInWinInetsOrder) {
  testing::TempMachine machine;
  const std::string answer = HttpResponse(200, "twelve bytes");
  RawHttpServer server([answer](const RecordedRequest&) {
    return CannedReply{answer, Ending::KeepAlive};
  });
  RecordingSession session;
  session.EnableStatusCallback();
  ASSERT_EQ(TransferFailure::None, RunStatusRequest(session, server.port()).failure);

  EXPECT_EQ((std::vector<DWORD>{INTERNET_STATUS_RESOLVING_NAME, INTERNET_STATUS_NAME_RESOLVED,
                                INTERNET_STATUS_CONNECTING_TO_SERVER,
                                INTERNET_STATUS_CONNECTED_TO_SERVER,
                                INTERNET_STATUS_SENDING_REQUEST, INTERNET_STATUS_REQUEST_SENT,
                                INTERNET_STATUS_RECEIVING_RESPONSE,
                                INTERNET_STATUS_RESPONSE_RECEIVED,
                                INTERNET_STATUS_CLOSING_CONNECTION,
                                INTERNET_STATUS_CONNECTION_CLOSED}),
            session.Statuses());
  const std::string address("127.0.0.1", sizeof("127.0.0.1"));  // with its zero byte
  for (int i : {0, 1, 2, 3}) {
    EXPECT_EQ(address, session.m_seen[i].text) << i;
  }
  ASSERT_EQ(1u, server.Requests().size());
  EXPECT_EQ(server.Requests()[0].raw.size(), session.m_seen[5].count);
  EXPECT_EQ(answer.size(), session.m_seen[7].count);
  for (const Notification& n : session.m_seen) {
    EXPECT_EQ(7u, n.context);  // the session's own context when the request names none
  }
}

TEST(InternetSessionTest, NotificationsFollowTheSwitchAndTheRequestsContext) {
  testing::TempMachine machine;
  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, ""), Ending::KeepAlive};
  });
  RecordingSession session;
  EXPECT_FALSE(static_cast<bool>(session.StatusHook()));
  EXPECT_EQ("Recorder", session.agent());
  ASSERT_EQ(TransferFailure::None, RunStatusRequest(session, server.port()).failure);
  EXPECT_TRUE(session.m_seen.empty());

  session.EnableStatusCallback();
  ASSERT_EQ(TransferFailure::None, RunStatusRequest(session, server.port(), 42).failure);
  ASSERT_FALSE(session.m_seen.empty());
  EXPECT_EQ(42u, session.m_seen.front().context);
}

TEST(InternetSessionTest, FailuresAndThrowingCallbacksKeepTheOutcome) {
  testing::TempMachine machine;
  RecordingSession refused;
  refused.EnableStatusCallback();
  EXPECT_EQ(TransferFailure::CannotConnect, RunStatusRequest(refused, 1).failure);
  // Nothing was connected or sent, and the socket that tried was closed.
  EXPECT_EQ((std::vector<DWORD>{INTERNET_STATUS_RESOLVING_NAME, INTERNET_STATUS_NAME_RESOLVED,
                                INTERNET_STATUS_CONNECTING_TO_SERVER,
                                INTERNET_STATUS_CLOSING_CONNECTION,
                                INTERNET_STATUS_CONNECTION_CLOSED}),
            refused.Statuses());

  RawHttpServer server([](const RecordedRequest&) {
    return CannedReply{HttpResponse(200, "body"), Ending::KeepAlive};
  });
  RecordingSession throwing(true);
  throwing.EnableStatusCallback();
  HttpTransferRequest request;
  request.on_status = throwing.StatusHook();
  request.host = "127.0.0.1";
  request.port = server.port();
  std::string body;
  HttpTransferResult result = PerformHttpTransfer(request, [&body](const char* data, std::size_t n) {
    body.append(data, n);
    return true;
  });
  EXPECT_EQ(TransferFailure::None, result.failure);
  EXPECT_EQ(200, result.status_code);
  EXPECT_EQ("body", body);
  EXPECT_EQ(10u, throwing.m_seen.size());
}

}  // namespace
}  // namespace plat
