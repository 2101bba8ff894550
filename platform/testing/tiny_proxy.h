// A real HTTP proxy for tests: tinyproxy started from a generated configuration on a free
// 127.0.0.1 port, optionally asking for Basic credentials, and stopped with the fixture. It
// forwards plain requests and tunnels CONNECT to any port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace plat {
namespace testing {

class TinyProxy {
 public:
  // user empty: no authentication. Aborts the test program when tinyproxy cannot be started.
  explicit TinyProxy(const std::string& user = "", const std::string& password = "");
  ~TinyProxy();
  TinyProxy(const TinyProxy&) = delete;
  TinyProxy& operator=(const TinyProxy&) = delete;

  std::uint16_t port() const { return m_port; }
  std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

 private:
  std::string m_folder;
  std::uint16_t m_port = 0;
  pid_t m_pid = -1;
};

}  // namespace testing
}  // namespace plat
