// The test directory page: request decoding, the login check, the answers of both generations and
// the faults tests ask for.
#include "addressbook/testing/directory_server.h"

#include <httplib.h>

#include <chrono>
#include <utility>

#include "platform/text/markup_escape.h"

namespace addressbook {
namespace testing {
namespace {

// The one path the server routes, and the object that Endpoint and Url name.
constexpr char kObject[] = "/VEXAService/Member/ComponentDataProvider.aspx";
// The directory of the second generation names the whole organisation by this id.
constexpr char kSecondRootId[] = "100001";

// Gives " name=\"value\"" with the value escaped for markup, so names with quotes or ampersands
// keep the attribute well formed.
std::string Attr(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + plat::EscapeMarkup(value) + "\"";
}

// The declaration names GB2312, but the item bytes go in as given; the organisation's strings are
// GBK bytes.
std::string Document(const std::string& items) {
  return "<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Items>" + items + "</Items>\r\n";
}

// An absent parameter and an empty one both give "", so a request without VERIFY matches a login
// whose verify is empty.
std::string Param(const DirectoryRequest& request, const char* name) {
  auto it = request.params.find(name);
  return it == request.params.end() ? std::string() : it->second;
}

// Builds one answer over the organisation. First answers the GPID-based functions with one
// attribute per field; Second answers the OrgID-based functions with a colon-separated RAW string
// per item. It holds a reference and lives only for one Answer call.
class Answerer {
 public:
  explicit Answerer(const Organisation& org) : m_org(org) {}

  // An unknown function or GPID gives an empty Items document rather than an error. Business
  // groups list their child groups before their members.
  std::string First(const DirectoryRequest& request) const {
    const std::string& f = request.function;
    const std::string gpid = Param(request, "GPID");
    std::string items;
    if (f == "GetSubGroupOfOrgGroup") {
      if (const DirectoryUnit* unit = m_org.Unit(gpid)) {
        for (const std::string& id : unit->children) {
          items += FirstUnit(*m_org.Unit(id));
        }
      }
    } else if (f == "GetUserOfOrgGroup") {
      if (const DirectoryUnit* unit = m_org.Unit(gpid)) {
        for (std::size_t u : unit->users) {
          items += FirstUser(m_org.users[u], *unit);
        }
      }
    } else if (f == "BusinessGroup_ListChilds") {
      if (const DirectoryGroup* group = m_org.BusinessGroup(gpid)) {
        for (const std::string& id : group->children) {
          items += FirstGroup(*m_org.BusinessGroup(id));
        }
        for (std::size_t u : group->members) {
          items += FirstMember(m_org.users[u], *group);
        }
      }
    } else if (f == "GetPsnGroupOfCurrentUser") {
      for (const DirectoryGroup& group : m_org.personal_groups) {
        items += FirstGroup(group);
      }
    } else if (f == "GetUserOfPsnGroup") {
      if (const DirectoryGroup* group = m_org.PersonalGroup(gpid)) {
        for (std::size_t u : group->members) {
          items += FirstMember(m_org.users[u], *group);
        }
      }
    } else if (f == "SearchQRNUserByKey") {
      for (const DirectoryUser* user : Search(request)) {
        items += FirstUser(*user, *m_org.Unit(user->unit_id));
      }
    }
    return Document(items);
  }

  // OrgID and OrgId are both accepted, and the second generation's root id is mapped to the
  // organisation's own root. GetSubGroupOfOrgGroup lists units, GetUserOfOrgGroup lists users, and
  // GetOrgUserOfOrgGroup lists units first and then users.
  std::string Second(const DirectoryRequest& request) const {
    const std::string& f = request.function;
    std::string org = Param(request, "OrgID");
    if (org.empty()) {
      org = Param(request, "OrgId");
    }
    if (org == kSecondRootId) {
      org = Organisation::kRootId;
    }
    std::string items;
    const DirectoryUnit* unit = m_org.Unit(org);
    if (f == "GetSubGroupOfOrgGroup" || f == "GetOrgUserOfOrgGroup") {
      if (unit != nullptr) {
        for (const std::string& id : unit->children) {
          items += SecondUnit(*m_org.Unit(id));
        }
      }
    }
    if ((f == "GetOrgUserOfOrgGroup" || f == "GetUserOfOrgGroup") && unit != nullptr) {
      for (std::size_t u : unit->users) {
        items += SecondUser(m_org.users[u]);
      }
    }
    if (f == "SearchQRNUserByKey") {
      for (const DirectoryUser* user : Search(request)) {
        items += SecondUser(*user);
      }
    }
    return Document(items);
  }

 private:
  // An empty key finds nothing. Type "1" matches a mail prefix ("ab" finds "ab.c@x"), type "2"
  // matches the staff number exactly, and any other type matches a name substring, compared byte
  // by byte, or an exact user id.
  std::vector<const DirectoryUser*> Search(const DirectoryRequest& request) const {
    const std::string key = Param(request, "key");
    const std::string type = Param(request, "type");
    std::vector<const DirectoryUser*> hits;
    if (key.empty()) {
      return hits;
    }
    for (const DirectoryUser& user : m_org.users) {
      bool hit = type == "1"   ? user.email.compare(0, key.size(), key) == 0
                 : type == "2" ? user.ctid == key
                               : user.name.find(key) != std::string::npos || user.id == key;
      if (hit) {
        hits.push_back(&user);
      }
    }
    return hits;
  }

  // Walks up through the parents and stops at the unit whose parent_id is empty, so the root's
  // name is left out: unit C under B under the root gives "B/C". An unknown id gives "".
  std::string PathOf(const std::string& unit_id) const {
    std::string path;
    for (const DirectoryUnit* u = m_org.Unit(unit_id); u != nullptr && !u->parent_id.empty();
         u = m_org.Unit(u->parent_id)) {
      path = path.empty() ? u->name : u->name + "/" + path;
    }
    return path;
  }

  static std::string FirstUnit(const DirectoryUnit& unit) {
    return "<Item" + Attr("TEXT", unit.name) + Attr("GPNM", unit.name) + Attr("GPID", unit.id) +
           Attr("LEAF", unit.leaf() ? "1" : "0") + Attr("UNTP", unit.type) + "/>";
  }
  static std::string FirstUser(const DirectoryUser& user, const DirectoryUnit& unit) {
    return "<Item" + Attr("TEXT", user.name) + Attr("USNM", user.name) + Attr("USID", user.id) +
           Attr("EMAD", user.email) + Attr("MOBL", user.mobile) + Attr("CTID", user.ctid) +
           Attr("GPID", unit.id) + Attr("GPNM", unit.name) + "/>";
  }
  static std::string FirstGroup(const DirectoryGroup& group) {
    return "<Item" + Attr("TEXT", group.name) + Attr("GPNM", group.name) + Attr("GPID", group.id) +
           Attr("EMAD", group.email) + Attr("LEAF", group.children.empty() ? "1" : "0") + "/>";
  }
  static std::string FirstMember(const DirectoryUser& user, const DirectoryGroup& group) {
    return "<Item" + Attr("TEXT", user.name) + Attr("USNM", user.name) + Attr("USID", user.id) +
           Attr("EMAD", user.email) + Attr("MOBL", user.mobile) + Attr("CTID", user.ctid) +
           Attr("GPID", group.id) + Attr("GPNM", group.name) + "/>";
  }
  // LEAF=1 appears only for leaf units; a unit that is not a leaf carries no LEAF field at all.
  // The RAW fields themselves are not escaped, only the attribute as a whole.
  std::string SecondUnit(const DirectoryUnit& unit) const {
    std::string raw = "TEXT=" + unit.name + ":NAME=" + unit.name + ":ORGID=" + unit.id +
                      ":PATH=" + PathOf(unit.id) + (unit.leaf() ? ":LEAF=1" : "");
    return "<Item" + Attr("RAW", raw) + Attr("TEXT", unit.name) + "/>";
  }
  std::string SecondUser(const DirectoryUser& user) const {
    std::string raw = "TEXT=" + user.name + ":USID=" + user.id + ":EMAIL=" + user.email +
                      ":ORGID=" + user.unit_id + ":PATH=" + PathOf(user.unit_id);
    return "<Item" + Attr("RAW", raw) + Attr("TEXT", user.name) + "/>";
  }

  const Organisation& m_org;
};

// Splits the header at ';', drops leading spaces and returns the value of the first pair named
// exactly name. For "OA.USID=u1; OA.SNID=s" with OA.SNID the result is "s"; a missing name gives
// "".
std::string CookieValue(const std::string& header, const std::string& name) {
  std::size_t at = 0;
  while (at < header.size()) {
    std::size_t end = header.find(';', at);
    if (end == std::string::npos) {
      end = header.size();
    }
    std::string pair = header.substr(at, end - at);
    const std::size_t first = pair.find_first_not_of(' ');
    pair = first == std::string::npos ? "" : pair.substr(first);
    if (pair.compare(0, name.size() + 1, name + "=") == 0) {
      return pair.substr(name.size() + 1);
    }
    at = end + 1;
  }
  return "";
}

}  // namespace

// Only stores its arguments; nothing listens until Start.
DirectoryServer::DirectoryServer(Organisation organisation, DirectoryLogin login,
                                 std::string cert_file, std::string key_file)
    : m_organisation(std::move(organisation)),
      m_login(std::move(login)),
      m_cert_file(std::move(cert_file)),
      m_key_file(std::move(key_file)) {}

// stop() must come before join(), or the thread would stay in listen and the join would never
// return.
DirectoryServer::~DirectoryServer() {
  if (m_server) {
    m_server->stop();
  }
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

// The handler is registered before binding. Each request is decoded, answered, possibly from the
// kept answers, recorded and then altered by any fault. accepted reflects the login check only,
// because it is set before the fault can change the status.
bool DirectoryServer::Start() {
  m_server = std::make_unique<httplib::SSLServer>(m_cert_file.c_str(), m_key_file.c_str());
  if (!m_server->is_valid()) {
    return false;
  }
  m_server->Get(kObject, [this](const httplib::Request& http, httplib::Response& response) {
    DirectoryRequest request;
    for (const auto& param : http.params) {
      request.params.emplace(param.first, param.second);
    }
    request.function = Param(request, "FuncName");
    request.cookie_header = http.get_header_value("Cookie");
    request.target = http.target;
    int status = 200;
    std::string body = KeptAnswer(http.target + "\n" + request.cookie_header, request, &status);
    request.accepted = status == 200;
    DirectoryFault fault = DirectoryFault::None;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_requests.push_back(request);
      // A fault set for this function wins over one set for every function under "".
      auto it = m_faults.find(request.function);
      if (it == m_faults.end()) {
        it = m_faults.find("");
      }
      if (it != m_faults.end()) {
        fault = it->second;
      }
    }
    switch (fault) {
      case DirectoryFault::None:
        break;
      case DirectoryFault::ServerError:
        status = 500;
        body = "<html><body>Server Error</body></html>";
        break;
      // The status stays as Answer set it: 200, or 403 for a bad login.
      case DirectoryFault::NotXml:
        body = "<html><body><p>系统繁忙, 请稍后再试<br></body></html>";
        break;
      case DirectoryFault::Truncated:
        body = body.substr(0, body.size() / 2);
        break;
      case DirectoryFault::Hostile:
        body =
            "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">"
            "<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
            "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;"
            "&c;&c;\">]>\n<r><!-- c --><i TEXT=\"&x;\" USNM=\"&x;\" USID=\"1\"/><i USNM=\"&d;&d;&d;\" "
            "USID=\"2\"/></r>";
        break;
      case DirectoryFault::DeeplyNested: {
        constexpr std::size_t kLevels = 2000000;
        body = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\n";
        // Each level takes seven bytes: three for "<i>" and four for "</i>".
        body.reserve(body.size() + kLevels * 7);
        for (std::size_t i = 0; i < kLevels; ++i) {
          body += "<i>";
        }
        for (std::size_t i = 0; i < kLevels; ++i) {
          body += "</i>";
        }
        break;
      }
    }
    response.status = status;
    response.set_content(body, "text/xml; charset=gb2312");
  });
  // Binds a free port on loopback only; a non-positive port means the bind failed.
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    return false;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  // stop() does nothing to a server that is not running yet, so a destructor right after Start
  // would wait for ever.
  while (!m_server->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string DirectoryServer::Endpoint() const {
  return "127.0.0.1:" + std::to_string(m_port) + kObject;
}

std::string DirectoryServer::Url() const {
  return "https://127.0.0.1:" + std::to_string(m_port) + kObject;
}

// With the default login this gives "u000001*S-7f3a", the cookie value the server tests use;
// "|verify" is added only when verify is not empty.
std::string DirectoryServer::CookieArgument() const {
  return m_login.usid + "*" + m_login.snid + (m_login.verify.empty() ? "" : "|" + m_login.verify);
}

void DirectoryServer::KeepAnswers() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_keep_answers = true;
}

// The lookup runs under the lock, but the answer is made outside it, so large answers do not block
// other requests. Two identical requests made at once may both make the answer; emplace keeps the
// first. An answer is stored only if KeepAnswers was called before the lookup.
std::string DirectoryServer::KeptAnswer(const std::string& key, const DirectoryRequest& request,
                                        int* status) {
  bool keep = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto kept = m_kept.find(key);
    if (kept != m_kept.end()) {
      *status = kept->second.first;
      return kept->second.second;
    }
    keep = m_keep_answers;
  }
  std::string body = Answer(request, status);
  if (keep) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_kept.emplace(key, std::make_pair(*status, body));
  }
  return body;
}

// A later call for the same function replaces the earlier fault; DirectoryFault::None clears it.
void DirectoryServer::SetFault(const std::string& function, DirectoryFault fault) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_faults[function] = fault;
}

// Returns a copy made under the lock, so the caller's list does not change while the server keeps
// recording.
std::vector<DirectoryRequest> DirectoryServer::Requests() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_requests;
}

void DirectoryServer::ClearRequests() {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_requests.clear();
}

// The login needs OA.USID, OA.SNID and VERIFY in the query, and OA.USID and OA.SNID again in the
// Cookie header. The presence of an OrgID or OrgId key, even with an empty value, selects the
// second generation.
std::string DirectoryServer::Answer(const DirectoryRequest& request, int* status) const {
  const bool login_ok = Param(request, "OA.USID") == m_login.usid &&
                        Param(request, "OA.SNID") == m_login.snid &&
                        Param(request, "VERIFY") == m_login.verify &&
                        CookieValue(request.cookie_header, "OA.USID") == m_login.usid &&
                        CookieValue(request.cookie_header, "OA.SNID") == m_login.snid;
  if (!login_ok) {
    *status = 403;
    return "<html><body>请重新登录</body></html>";
  }
  *status = 200;
  Answerer answerer(m_organisation);
  const bool second = request.params.count("OrgID") != 0 || request.params.count("OrgId") != 0;
  return second ? answerer.Second(request) : answerer.First(request);
}

}  // namespace testing
}  // namespace addressbook
