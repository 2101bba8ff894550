// The portal's pages and its token check through VEXAServer (IDispatch, by name, each
// parameter passed by reference as a host passes them).
#include "tools/portal/portal_server.h"

#include <cstdint>
#include <fstream>
#include <sstream>

#include <httplib.h>

#include "platform/com/activation.h"
#include "platform/com/bstr.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/text/markup_escape.h"
#include "tools/portal/dispatch_call.h"

namespace portal {

namespace {

using plat::Variant;

// Tokens are signed with the client's local time counted as UTC: a day either way covers every
// zone; older tokens are refused, and a token is taken only once.
constexpr std::int64_t kTokenWindowMs = 26LL * 3600 * 1000;

std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return file ? text.str() : std::string();
}

std::string Base64Decode(const std::string& text) {
  static const std::string kAlphabet =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string bytes;
  std::uint32_t buffer = 0;
  int bits = 0;
  for (char c : text) {
    const std::size_t value = kAlphabet.find(c);
    if (value == std::string::npos) {
      continue;
    }
    buffer = (buffer << 6) | static_cast<std::uint32_t>(value);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
    }
  }
  return bytes;
}

// The welcome page starts the messaging client for the user through the channel control, which
// hands the engine in the hub the portal's cookies set with this page.
constexpr char kStartMessaging[] = R"(
<object id="Chunnel" classid="clsid:B433E821-A29D-4FEB-A575-CB44A80E6653"></object>
<script type="text/javascript">
var code = document.getElementById("Chunnel").LoginIM("im.portal.local", "");
document.write(code == 0 ? "即时消息已启动。" : "即时消息未能启动: " + PageHost.outValues[1]);
</script>
)";

// A session identifier for the portal's session cookie: 128 random bits as two decimal numbers,
// or "" when the machine's random source fails.
std::string NewSessionId() {
  std::uint64_t parts[2] = {0, 0};
  if (!plat::CurrentMachine().random().Fill(parts, sizeof(parts)).ok()) {
    return "";
  }
  return std::to_string(parts[0]) + "-" + std::to_string(parts[1]);
}

// Pages made here are GBK, as the literals of this program are.
std::string Page(const std::string& title, const std::string& body) {
  return "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gbk\">"
         "<title>" + plat::EscapeMarkup(title) + "</title></head><body>" + body +
         "</body></html>";
}

}  // namespace

PortalServer::PortalServer(const PortalFiles& files) : m_files(files) {}

PortalServer::~PortalServer() {
  if (m_server) {
    m_server->stop();
  }
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

bool PortalServer::Start() {
  m_server = std::make_unique<httplib::SSLServer>(m_files.certificate_file.c_str(),
                                                  m_files.key_file.c_str());
  if (!m_server->is_valid()) {
    return false;
  }
  for (const char* name : {"login.html", "mail.html"}) {
    m_server->Get(std::string("/") + name,
                  [this, name](const httplib::Request&, httplib::Response& response) {
                    const std::string page = ReadFile(m_files.pages_folder + "/" + name);
                    if (page.empty()) {
                      response.status = 404;
                      return;
                    }
                    response.set_content(page, "text/html; charset=utf-8");
                  });
  }
  if (!m_files.update_folder.empty() &&
      !m_server->set_mount_point("/update", m_files.update_folder)) {
    return false;
  }
  m_server->Get("/welcome", [this](const httplib::Request& request,
                                   httplib::Response& response) {
    int status = 200;
    std::string user_id;
    const std::string page =
        Welcome(request.get_param_value("plain"), request.get_param_value("signature"),
                request.get_param_value("cert"), &status, &user_id);
    response.status = status;
    if (!user_id.empty()) {
      // The portal's login cookies, which the messaging client presents to the directory.
      response.set_header("Set-Cookie", "OA.USID=" + user_id + "; Path=/");
      response.set_header("Set-Cookie", "OA.SNID=" + NewSessionId() + "; Path=/");
    }
    response.set_content(page, "text/html; charset=gbk");
  });
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    return false;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  return true;
}

std::string PortalServer::Url(const std::string& path) const {
  return "https://" + HostAndPort() + "/" + path;
}

std::string PortalServer::HostAndPort() const { return "127.0.0.1:" + std::to_string(m_port); }

std::vector<std::string> PortalServer::Decisions() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_decisions;
}

void PortalServer::Decide(const std::string& decision) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_decisions.push_back(decision);
}

std::string PortalServer::Welcome(const std::string& plain, const std::string& signature,
                                  const std::string& certificate, int* status,
                                  std::string* accepted_user_id) {
  auto refuse = [&](const std::string& why_gbk) {
    Decide("login refused: " + plat::GbkToUtf8(why_gbk));
    *status = 403;
    return Page("登录失败", "<p>登录失败: " + plat::EscapeMarkup(why_gbk) + "</p>");
  };
  if (plain.empty() || signature.empty() || certificate.empty()) {
    return refuse("no login token");
  }
  bool fresh = false;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    fresh = m_seen_signatures.insert(signature).second;
  }
  if (!fresh) {
    return refuse("the token was already used");
  }
  // Requests come on the server's worker threads; activation does not need more than this.
  (void)plat::CoInitialize(nullptr);
  plat::ComPtr<plat::IDispatch> server;
  plat::HRESULT hr = CreateByProgId(u"VEXA.VEXAServer", &server);
  if (plat::FAILED(hr)) {
    return refuse("VEXAServer cannot be created (" + plat::HresultText(hr) + ")");
  }
  std::vector<Variant> verify;
  verify.push_back(Variant::FromGbk(plain));
  verify.push_back(Variant::FromGbk(signature));
  verify.push_back(Variant::FromGbk(certificate));
  verify.push_back(Variant(plat::LONG{-1}));
  verify.push_back(Variant::FromGbk(""));
  hr = CallByName(server.get(), u"VerifySignature", &verify);
  if (plat::FAILED(hr) || plat::ReadI4(*verify[3]) != 0) {
    return refuse("the signature does not verify (" + plat::HresultText(hr) + ", code " +
                  std::to_string(plat::ReadI4(*verify[3])) + ")");
  }
  std::vector<Variant> identify;
  identify.push_back(Variant::FromGbk(certificate));
  identify.push_back(Variant::FromGbk(""));
  identify.push_back(Variant(plat::LONG{-1}));
  identify.push_back(Variant::FromGbk(""));
  hr = CallByName(server.get(), u"GetUserIDFromCert", &identify);
  const std::string user_id = plat::ReadGbk(*identify[1]);
  if (plat::FAILED(hr) || plat::ReadI4(*identify[2]) != 0 || user_id.empty()) {
    return refuse("the certificate names no user (" + plat::ReadGbk(*identify[3]) + ")");
  }
  // The signed data: the page's prefix, "~", the user identifier, then the signing time in
  // milliseconds (8 bytes, big-endian).
  const std::string data = Base64Decode(plain);
  if (data.size() < 9) {
    return refuse("the token is too short");
  }
  const std::string text = data.substr(0, data.size() - 8);
  const std::size_t tilde = text.rfind('~');
  if (tilde == std::string::npos || text.substr(tilde + 1) != user_id) {
    return refuse("the token is not for the certificate's user " + user_id);
  }
  std::int64_t signed_ms = 0;
  for (std::size_t i = data.size() - 8; i < data.size(); ++i) {
    signed_ms = (signed_ms << 8) | static_cast<unsigned char>(data[i]);
  }
  const std::int64_t now_ms = plat::CurrentMachine().clock().UtcNowMicros() / 1000;
  if (signed_ms < now_ms - kTokenWindowMs || signed_ms > now_ms + kTokenWindowMs) {
    return refuse("the token is not recent");
  }
  Decide("login accepted: user " + user_id + ", token signed " +
         std::to_string((now_ms - signed_ms) / 1000) + " s ago, signature verified by VEXAServer");
  *accepted_user_id = user_id;
  return Page("欢迎 - Ossen 办公自动化",
              "<p>欢迎您, 用户 " + plat::EscapeMarkup(user_id) + "!</p><p>您已通过证书登录。</p>" +
                  kStartMessaging);
}

}  // namespace portal
