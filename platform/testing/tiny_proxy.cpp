// Starts /usr/bin/tinyproxy in the foreground as a child process and waits, bounded, until it
// accepts connections: the proxy has no other way to say that it is ready.
#include "platform/testing/tiny_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace testing {
namespace {

std::uint16_t FreeLoopbackPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("tinyproxy fixture: free port");
    std::abort();
  }
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return connected;
}

}  // namespace

TinyProxy::TinyProxy(const std::string& user, const std::string& password)
    : m_folder(MakeTempFolder("vexa-tinyproxy")) {
  // The free port is found by binding and closing, so another program may take it before the
  // proxy binds it: a proxy that exits at once is started again on a new port.
  for (int start = 0; start < 5; ++start) {
    m_port = FreeLoopbackPort();
    std::string config = m_folder + "/tinyproxy.conf";
    {
      std::ofstream out(config);
      out << "Port " << m_port << "\nListen 127.0.0.1\nTimeout 30\nMaxClients 50\n"
          << "Allow 127.0.0.1\nDisableViaHeader Yes\nLogLevel Critical\n"
          << "LogFile \"" << m_folder << "/tinyproxy.log\"\n";
      if (!user.empty()) {
        out << "BasicAuth " << user << " " << password << "\n";
      }
    }
    m_pid = ::fork();
    if (m_pid == 0) {
      ::execl("/usr/bin/tinyproxy", "tinyproxy", "-d", "-c", config.c_str(),
              static_cast<char*>(nullptr));
      ::_exit(127);
    }
    // Bounded wait for the child to listen: up to 10 s in 10 ms steps.
    for (int attempt = 0; attempt < 1000; ++attempt) {
      int status = 0;
      if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        break;
      }
      if (Accepts(m_port)) {
        return;
      }
      timespec step{0, 10 * 1000 * 1000};
      ::nanosleep(&step, nullptr);
    }
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      int status = 0;
      ::waitpid(m_pid, &status, 0);
      m_pid = -1;
    }
  }
  std::fprintf(stderr, "tinyproxy fixture: proxy did not start\n");
  std::abort();
}

TinyProxy::~TinyProxy() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  RemoveTree(m_folder);
}

}  // namespace testing
}  // namespace plat
