// A small HTTP and HTTPS test server on 127.0.0.1 that records every request byte for byte and
// answers with whatever bytes the test gives: well-formed responses, truncated or binary ones,
// or none at all (a server that hangs until the test ends or closes at once). Each connection
// is served on its own thread; requests on a kept-alive connection are served in turn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace plat {
namespace testing {

struct RecordedRequest {
  std::string raw;           // exactly what arrived: head and body
  std::string request_line;  // "GET /x HTTP/1.1"
  std::string head;          // request line and header lines, up to and with the blank line
  std::string body;
};

// Trickle: after the reply, one more byte ("x") every tenth of a second until the server stops,
// a peer that never stalls and never ends.
enum class Ending { KeepAlive, Close, Hang, Trickle };

struct CannedReply {
  std::string bytes;  // written as they are
  Ending ending = Ending::KeepAlive;
};

// "HTTP/1.1 <status> X\r\nContent-Length: n\r\n<extra_headers>\r\n<body>"; extra_headers lines
// end with "\r\n".
std::string HttpResponse(int status, const std::string& body, const std::string& extra_headers = "");

class RawHttpServer {
 public:
  using Handler = std::function<CannedReply(const RecordedRequest&)>;

  // Plain HTTP.
  explicit RawHttpServer(Handler handler);
  // HTTPS with the PEM certificate and key files.
  RawHttpServer(Handler handler, const std::string& cert_file, const std::string& key_file);
  // Stops: closes every connection, ends hangs, joins the threads.
  ~RawHttpServer();
  RawHttpServer(const RawHttpServer&) = delete;
  RawHttpServer& operator=(const RawHttpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::vector<RecordedRequest> Requests();

 private:
  void Start();
  void AcceptLoop();
  void Serve(int fd);

  Handler m_handler;
  std::string m_cert_file;
  std::string m_key_file;
  void* m_ssl_context = nullptr;  // SSL_CTX*
  int m_listen_fd = -1;
  std::uint16_t m_port = 0;
  std::atomic<bool> m_stopping{false};
  std::mutex m_mutex;
  std::condition_variable m_stopped;
  std::vector<RecordedRequest> m_requests;
  std::vector<int> m_open_fds;
  std::vector<std::thread> m_threads;
  std::thread m_acceptor;
};

}  // namespace testing
}  // namespace plat
