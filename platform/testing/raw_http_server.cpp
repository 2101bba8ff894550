// Sockets and OpenSSL directly, so that the test sees the request exactly as it was sent and can
// answer with bytes no HTTP library would produce.
#include "platform/testing/raw_http_server.h"

#include <arpa/inet.h>
#include <signal.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace plat {
namespace testing {
namespace {

class Connection {
 public:
  Connection(int fd, SSL* ssl) : m_fd(fd), m_ssl(ssl) {}
  ~Connection() {
    if (m_ssl != nullptr) {
      SSL_free(m_ssl);
    }
  }
  // Bytes read, 0 at the end or on an error.
  std::size_t Read(char* buffer, std::size_t n) {
    if (m_ssl != nullptr) {
      int got = SSL_read(m_ssl, buffer, static_cast<int>(n));
      return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    ssize_t got = ::recv(m_fd, buffer, n, 0);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
  }
  bool WriteAll(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 1 << 20);
      if (m_ssl != nullptr) {
        int put = SSL_write(m_ssl, bytes.data() + done, static_cast<int>(chunk));
        if (put <= 0) {
          return false;
        }
        done += static_cast<std::size_t>(put);
      } else {
        ssize_t put = ::send(m_fd, bytes.data() + done, chunk, MSG_NOSIGNAL);
        if (put <= 0) {
          return false;
        }
        done += static_cast<std::size_t>(put);
      }
    }
    return true;
  }

 private:
  int m_fd;
  SSL* m_ssl;
};

std::size_t ContentLength(const std::string& head) {
  std::string lower = head;
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::size_t pos = lower.find("\r\ncontent-length:");
  if (pos == std::string::npos) {
    return 0;
  }
  return static_cast<std::size_t>(std::strtoull(lower.c_str() + pos + 17, nullptr, 10));
}

}  // namespace

std::string HttpResponse(int status, const std::string& body, const std::string& extra_headers) {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra_headers + "\r\n" + body;
}

RawHttpServer::RawHttpServer(Handler handler) : m_handler(std::move(handler)) { Start(); }

RawHttpServer::RawHttpServer(Handler handler, const std::string& cert_file,
                             const std::string& key_file)
    : m_handler(std::move(handler)), m_cert_file(cert_file), m_key_file(key_file) {
  SSL_CTX* context = SSL_CTX_new(TLS_server_method());
  if (context == nullptr || SSL_CTX_use_certificate_file(context, cert_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_use_PrivateKey_file(context, key_file.c_str(), SSL_FILETYPE_PEM) != 1) {
    std::fprintf(stderr, "test server: cannot load %s\n", cert_file.c_str());
    std::abort();
  }
  m_ssl_context = context;
  Start();
}

void RawHttpServer::Start() {
  // OpenSSL writes with write(), so a client that gave up on the handshake would otherwise end
  // the whole test program with SIGPIPE.
  ::signal(SIGPIPE, SIG_IGN);
  m_listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (m_listen_fd < 0 || ::bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::listen(m_listen_fd, 64) != 0 ||
      ::getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("test server: listen");
    std::abort();
  }
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { AcceptLoop(); });
}

RawHttpServer::~RawHttpServer() {
  m_stopping = true;
  ::shutdown(m_listen_fd, SHUT_RDWR);
  m_acceptor.join();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (int fd : m_open_fds) {
      ::shutdown(fd, SHUT_RDWR);
    }
  }
  m_stopped.notify_all();
  for (std::thread& thread : m_threads) {
    thread.join();
  }
  ::close(m_listen_fd);
  if (m_ssl_context != nullptr) {
    SSL_CTX_free(static_cast<SSL_CTX*>(m_ssl_context));
  }
}

std::vector<RecordedRequest> RawHttpServer::Requests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void RawHttpServer::AcceptLoop() {
  while (!m_stopping) {
    int fd = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (m_stopping) {
        return;
      }
      continue;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_stopping) {
      ::close(fd);
      return;
    }
    m_open_fds.push_back(fd);
    m_threads.emplace_back([this, fd] { Serve(fd); });
  }
}

void RawHttpServer::Serve(int fd) {
  SSL* ssl = nullptr;
  bool usable = true;
  if (m_ssl_context != nullptr) {
    ssl = SSL_new(static_cast<SSL_CTX*>(m_ssl_context));
    SSL_set_fd(ssl, fd);
    usable = SSL_accept(ssl) == 1;
    ERR_clear_error();
  }
  {
    Connection connection(fd, ssl);
    std::string pending;
    char buffer[65536];
    while (usable && !m_stopping) {
      std::size_t head_end;
      while ((head_end = pending.find("\r\n\r\n")) == std::string::npos) {
        std::size_t got = connection.Read(buffer, sizeof(buffer));
        if (got == 0) {
          usable = false;
          break;
        }
        pending.append(buffer, got);
      }
      if (!usable) {
        break;
      }
      RecordedRequest request;
      request.head = pending.substr(0, head_end + 4);
      request.request_line = pending.substr(0, pending.find("\r\n"));
      std::size_t body_size = ContentLength(request.head);
      while (pending.size() < head_end + 4 + body_size) {
        std::size_t got = connection.Read(buffer, sizeof(buffer));
        if (got == 0) {
          usable = false;
          break;
        }
        pending.append(buffer, got);
      }
      if (!usable) {
        break;
      }
      request.body = pending.substr(head_end + 4, body_size);
      request.raw = pending.substr(0, head_end + 4 + body_size);
      pending.erase(0, head_end + 4 + body_size);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_requests.push_back(request);
      }
      CannedReply reply = m_handler(request);
      if (!connection.WriteAll(reply.bytes)) {
        break;
      }
      if (reply.ending == Ending::Hang) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_stopped.wait(lock, [this] { return m_stopping.load(); });
        break;
      }
      if (reply.ending == Ending::Trickle) {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stopped.wait_for(lock, std::chrono::milliseconds(100),
                                   [this] { return m_stopping.load(); })) {
          lock.unlock();
          bool sent = connection.WriteAll("x");
          lock.lock();
          if (!sent) {
            break;
          }
        }
        break;
      }
      if (reply.ending == Ending::Close) {
        break;
      }
    }
    if (ssl != nullptr && usable) {
      SSL_shutdown(ssl);
    }
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  ::shutdown(fd, SHUT_RDWR);
  ::close(fd);
  m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
}

}  // namespace testing
}  // namespace plat
