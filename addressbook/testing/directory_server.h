// The directory page of the portal as a test server: HTTPS on 127.0.0.1 answering both
// generations' directory functions over a generated organisation with XML in GBK, checking the
// portal's login values (query parameters and Cookie header) on every request. Tests can make it
// fail or answer with hostile bytes, and read back every request it received.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "addressbook/testing/organisation.h"

namespace httplib {
class SSLServer;
}

namespace addressbook {
namespace testing {

// The login the server accepts: every request must carry OA.USID and OA.SNID (query and
// cookies) and VERIFY (query) with these values.
struct DirectoryLogin {
  std::string usid = "u000001";
  std::string snid = "S-7f3a";
  std::string verify;
};

enum class DirectoryFault {
  None,
  ServerError,  // status 500
  NotXml,       // an HTML error page
  Truncated,    // the answer cut in the middle of an element
  Hostile,      // a DOCTYPE with an external entity and a billion-laughs expansion
  DeeplyNested, // a well-formed answer nested 2,000,000 elements deep
};

// One request as the server decoded it.
struct DirectoryRequest {
  std::string function;                        // FuncName
  std::map<std::string, std::string> params;   // decoded values (GBK bytes)
  std::string cookie_header;
  std::string target;                          // path and query as sent
  bool accepted = false;                       // the login values matched
};

class DirectoryServer {
 public:
  // cert_file, key_file: host paths of the PEM certificate (for 127.0.0.1) and key.
  DirectoryServer(Organisation organisation, DirectoryLogin login, std::string cert_file,
                  std::string key_file);
  ~DirectoryServer();
  DirectoryServer(const DirectoryServer&) = delete;
  DirectoryServer& operator=(const DirectoryServer&) = delete;

  // Binds 127.0.0.1 on a free port and serves on a thread of its own; false when it cannot.
  bool Start();
  int port() const { return m_port; }
  // "127.0.0.1:<port>/VEXAService/Member/ComponentDataProvider.aspx": the first generation's
  // endpoint setting (host, "/", object).
  std::string Endpoint() const;
  // "https://127.0.0.1:<port>/VEXAService/Member/ComponentDataProvider.aspx".
  std::string Url() const;
  // The cookie argument a page passes: usid "*" snid, and "|" verify when there is one.
  std::string CookieArgument() const;

  const Organisation& organisation() const { return m_organisation; }
  // From now on, requests for function ("" for every function) get the fault.
  void SetFault(const std::string& function, DirectoryFault fault);
  // From now on each distinct request (target and cookies) is answered with the bytes made the
  // first time, so a benchmark times the client and not the making of large answers.
  void KeepAnswers();
  std::vector<DirectoryRequest> Requests() const;
  void ClearRequests();

  // The answer to one decoded request, as the server sends it (GBK XML); status 403 for a login
  // that does not match. Public so a benchmark can make the same bytes without a network.
  std::string Answer(const DirectoryRequest& request, int* status) const;

 private:
  std::string KeptAnswer(const std::string& key, const DirectoryRequest& request, int* status);

  Organisation m_organisation;
  DirectoryLogin m_login;
  std::string m_cert_file;
  std::string m_key_file;
  std::unique_ptr<httplib::SSLServer> m_server;
  std::thread m_thread;
  int m_port = 0;
  mutable std::mutex m_mutex;
  std::map<std::string, DirectoryFault> m_faults;
  bool m_keep_answers = false;
  std::map<std::string, std::pair<int, std::string>> m_kept;  // by target and cookies
  std::vector<DirectoryRequest> m_requests;
};

}  // namespace testing
}  // namespace addressbook
