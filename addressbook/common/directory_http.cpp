// The address books' variant of the HTTP helper on the common proxy choice and exchange.
#include "addressbook/common/directory_http.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "addressbook/common/http_session.h"
#include "http_common/exchange.h"
#include "http_common/proxy_choice.h"

namespace addressbook {
namespace {

constexpr char kUserAgent[] = "QRN HttpRequest for Win32";
constexpr std::uintptr_t kContext = 1;
constexpr char kNoMemoryText[] = "(*4)No enough memory.";
constexpr char kStatusText[] = "(*5)发送HTTP请求出错(返回不等于HTTP_STATUS_OK)";
constexpr char kProxyAuthText[] = "(*3)您的代理服务器需要用户验证";
constexpr char kLineText[] = "(*5)请检查您的通讯线路";
constexpr char kOtherText[] = "(*6)Something error during communication.";

using http_common::FailWith;

// A cookie name or value that could end the header or start another pair is not sent.
bool SafeCookiePart(const std::string& text) {
  return text.find_first_of("\r\n;,") == std::string::npos;
}

std::string CookieHeader(const char* names, const char* values) {
  std::vector<std::string> name_list;
  std::vector<std::string> value_list;
  SplitTokens(names, &name_list);
  SplitTokens(values, &value_list);
  std::string pairs;
  for (std::size_t i = 0; i < name_list.size() && i < value_list.size(); ++i) {
    if (!SafeCookiePart(name_list[i]) || !SafeCookiePart(value_list[i]) ||
        name_list[i].find('=') != std::string::npos) {
      continue;
    }
    pairs += (pairs.empty() ? "" : "; ") + name_list[i] + "=" + value_list[i];
  }
  return pairs.empty() ? "" : "Cookie: " + pairs + "\r\n";
}

}  // namespace

void SplitTokens(const char* text, std::vector<std::string>* tokens) {
  if (text == nullptr) {
    return;
  }
  std::string run;
  for (const char* p = text; *p != '\0'; ++p) {
    if (*p == '*') {
      if (!run.empty()) {
        tokens->push_back(run);
        run.clear();
      }
    } else {
      run += *p;
    }
  }
  if (!run.empty()) {
    tokens->push_back(run);
  }
}

int SendHttpRequest(int secure, int verb, const char* proxy, const char* server, const char* port,
                    const char* cookie_names, const char* cookie_values, const char* object,
                    void* body, unsigned int body_length, char** response,
                    unsigned int* response_length) {
  try {
    http_common::ProxyChoice choice = http_common::ChooseProxy(
        proxy, http_common::CommReading::Lenient, http_common::ProxyCredentials::Drop);
    std::uint16_t port_number = 0;
    const char* method = http_common::VerbMethod(verb);
    if (server == nullptr || method == nullptr ||
        !http_common::ReadPort(port, secure != 0, &port_number)) {
      return FailWith(kLineText, response, response_length);
    }
    // The session carries the agent, the access type and the proxy name; the proxy's user and
    // password never reach it (the choice dropped them), and it receives the request's
    // notifications.
    CHttpSession session(kUserAgent, kContext, choice.access,
                         choice.access == plat::ProxyAccess::Named ? choice.proxy_name.c_str()
                                                                   : nullptr,
                         nullptr, plat::INTERNET_FLAG_DONT_CACHE);
    session.EnableStatusCallback();
    plat::HttpTransferRequest request = http_common::NewTransferRequest(
        session.agent().c_str(), choice, method, secure != 0, server, port_number, object);
    request.on_status = session.StatusHook(kContext);
    request.headers = CookieHeader(cookie_names, cookie_values) +
                      "Content-Type: application/x-www-form-urlencoded\r\n";
    request.body = body;
    request.body_size_bytes = body != nullptr ? body_length : 0;
    request.redirects = plat::Redirects::Refuse;
    request.cookies = plat::AutomaticCookies::Off;

    http_common::ExchangeResult result = http_common::RunExchange(request, nullptr);
    switch (result.outcome) {
      case http_common::ExchangeResult::Outcome::NoMemory:
        return FailWith(kNoMemoryText, response, response_length);
      case http_common::ExchangeResult::Outcome::PlatformFailure:
        return FailWith(kLineText, response, response_length);
      case http_common::ExchangeResult::Outcome::Complete:
        break;
    }
    if (result.status_code == 407) {
      return FailWith(kProxyAuthText, response, response_length);
    }
    if (result.status_code != 200) {
      return FailWith(kStatusText, response, response_length);
    }
    std::size_t body_size = result.body.size();
    *response = result.body.Release(http_common::Terminator::None);
    *response_length = static_cast<unsigned int>(body_size);
    return 1;
  } catch (...) {
    return FailWith(kOtherText, response, response_length);
  }
}

int HttpRequest(int secure, int verb, const char* proxy, const char* server, const char* port,
                const char* cookie_names, const char* cookie_values, const char* object,
                void* body, unsigned int body_length, char** response,
                unsigned int* response_length) {
  if (verb < 0 || verb > 6 || server == nullptr || response == nullptr ||
      response_length == nullptr || (body == nullptr && body_length != 0)) {
    return 2;
  }
  const char* port_text = port != nullptr ? port : (secure != 0 ? "443" : "80");
  return SendHttpRequest(secure, verb, proxy, server, port_text, cookie_names, cookie_values,
                         object, body, body_length, response, response_length) == 1
             ? 0
             : 1;
}

int GetProviderData(const ConnectionSettings& settings, const char* object, char** response,
                    unsigned int* response_length) {
  if (settings.generation == Generation::Second && settings.server.empty()) {
    return 1;
  }
  return HttpRequest(std::atoi(settings.http_ssl.c_str()), 1, nullptr, settings.server.c_str(),
                     settings.port.c_str(), settings.cookie_name.c_str(),
                     settings.cookie_value.c_str(), object, nullptr, 0, response,
                     response_length);
}

int HttpRequestUrl(const char* url, const char* cookie_names, const char* cookie_values,
                   char** response) {
  if (url == nullptr) {
    return 2;
  }
  std::string text = url;
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  std::size_t end = text.find_last_not_of(" \t\r\n");
  text = begin == std::string::npos ? "" : text.substr(begin, end - begin + 1);
  if (text.compare(0, 4, "http") != 0) {
    return 2;
  }
  std::size_t pos = 4;
  int secure = 0;
  if (pos < text.size() && text[pos] == 's') {
    secure = 1;
    ++pos;
  }
  if (text.compare(pos, 3, "://") != 0) {
    return 2;
  }
  pos += 3;
  std::size_t slash = text.find('/', pos);
  std::string host = text.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
  std::string object = slash == std::string::npos ? "" : text.substr(slash + 1);
  std::string port;
  std::size_t colon = host.find(':');
  if (colon != std::string::npos) {
    port = host.substr(colon + 1);
    host.erase(colon);
  }
  unsigned int length = 0;
  return HttpRequest(secure, 1, nullptr, host.c_str(), port.empty() ? nullptr : port.c_str(),
                     cookie_names, cookie_values, object.empty() ? nullptr : object.c_str(),
                     nullptr, 0, response, &length);
}

int FormUrlEncode(const char* source, char* destination, unsigned int* size) {
  if (source == nullptr || size == nullptr) {
    return 0;
  }
  std::size_t length = std::strlen(source);
  unsigned int needed = static_cast<unsigned int>(length * 3 + 1);
  if (destination == nullptr) {
    *size = needed;
    return 1;
  }
  if (*size < needed) {
    return 0;
  }
  static const char kHex[] = "0123456789ABCDEF";
  unsigned int out = 0;
  for (std::size_t i = 0; i < length; ++i) {
    unsigned char byte = static_cast<unsigned char>(source[i]);
    if (byte < 0x80 && std::isalnum(byte) != 0) {
      destination[out++] = static_cast<char>(byte);
    } else if (byte < 0x80 && std::isspace(byte) != 0) {
      destination[out++] = '+';
    } else {
      destination[out++] = '%';
      destination[out++] = kHex[byte >> 4];
      destination[out++] = kHex[byte & 15];
    }
  }
  destination[out++] = '\0';
  *size = out;
  return 1;
}

}  // namespace addressbook
