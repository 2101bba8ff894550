// The demo portal: an HTTPS server on 127.0.0.1 (cpp-httplib) that serves the login and mail
// pages from its pages folder and its update release under /update/, and answers /welcome,
// where it verifies the login token the page sends with the identity library's VEXAServer
// object, as a portal's server side does, and greets the user or refuses. With the welcome page
// it sets the portal's login cookies (OA.USID, OA.SNID), and the page starts the messaging
// client through the channel control. It keeps each decision for the demo and the tests.
#pragma once

#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class SSLServer;
}

namespace portal {

struct PortalFiles {
  std::string pages_folder;      // host path of the static pages
  std::string certificate_file;  // host path, PEM: the server's certificate for 127.0.0.1
  std::string key_file;          // host path, PEM
  // Host folder of the update release served under /update/ (update_release.h); "" publishes
  // none, and the updater finds no manifest.
  std::string update_folder;
};

class PortalServer {
 public:
  explicit PortalServer(const PortalFiles& files);
  // Stops the server and waits for its thread.
  ~PortalServer();
  PortalServer(const PortalServer&) = delete;
  PortalServer& operator=(const PortalServer&) = delete;

  // Binds 127.0.0.1 on a free port and serves on a thread of its own. False when the files do
  // not make a TLS server or no port could be bound.
  bool Start();
  // "https://127.0.0.1:<port>/" + path.
  std::string Url(const std::string& path) const;
  // "127.0.0.1:<port>", the portal host of the machine's settings.
  std::string HostAndPort() const;
  // What the portal decided about each login, in order (UTF-8).
  std::vector<std::string> Decisions() const;

 private:
  // The welcome or refusal page; *accepted_user_id gets the user identifier of an accepted login.
  std::string Welcome(const std::string& plain, const std::string& signature,
                      const std::string& certificate, int* status, std::string* accepted_user_id);
  void Decide(const std::string& decision);

  PortalFiles m_files;
  std::unique_ptr<httplib::SSLServer> m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_decisions;
  std::set<std::string> m_seen_signatures;
};

}  // namespace portal
