// Reading the proxy settings and turning a proxy argument into the session's access type.
#include "http_common/proxy_choice.h"

#include <cctype>
#include <cstring>

#include "platform/registry/registry_api.h"

namespace http_common {
namespace {

constexpr std::size_t kStringBuffer = 256;  // registry strings are read into 256-byte buffers
constexpr std::size_t kProxyNameLimit = 127;
constexpr std::size_t kCredentialLimit = 255;

// Opens a registry key read-only for the length of a scope. Callers check open() before reading,
// and the destructor closes only a key that did open.
class ReadOnlyKey {
 public:
  ReadOnlyKey(plat::HKEY root, const char* path) {
    // Whatever a failed open left in m_key is dropped, so open() reports false and the destructor
    // closes nothing.
    if (plat::RegOpenKeyExA(root, path, 0, plat::KEY_READ, &m_key) != 0) {
      m_key = nullptr;
    }
  }
  ~ReadOnlyKey() {
    if (m_key != nullptr) {
      plat::RegCloseKey(m_key);
    }
  }
  ReadOnlyKey(const ReadOnlyKey&) = delete;
  ReadOnlyKey& operator=(const ReadOnlyKey&) = delete;

  bool open() const { return m_key != nullptr; }

  bool ReadDword(const char* name, plat::DWORD* value) const {
    plat::DWORD size = sizeof(*value);
    plat::DWORD type = 0;
    // Succeeds only when exactly 4 bytes came back, so a shorter value fails even though the query
    // succeeded. The value's type is not checked.
    return plat::RegQueryValueExA(m_key, name, nullptr, &type,
                                  reinterpret_cast<plat::BYTE*>(value), &size) == 0 &&
           size == sizeof(*value);
  }

  // A string value as a 256-byte buffer holds it: at most 255 bytes, up to its first NUL.
  bool ReadString(const char* name, plat::SecretBytes* value) const {
    plat::SecretBytes buffer(kStringBuffer, 0);
    // Offers 255 bytes of the 256-byte buffer, so the last byte stays zero.
    plat::DWORD size = static_cast<plat::DWORD>(buffer.size() - 1);
    plat::DWORD type = 0;
    if (plat::RegQueryValueExA(m_key, name, nullptr, &type, buffer.data(), &size) != 0) {
      return false;
    }
    // Stops at the first NUL within the bytes returned: a stored "fw" with its NUL (size 3) gives
    // length 2, and an embedded NUL cuts off the rest.
    std::size_t length = strnlen(reinterpret_cast<const char*>(buffer.data()), size);
    value->assign(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(length));
    return true;
  }

  // A plain-text copy of the SecretBytes read, used for names and addresses. Passwords use the
  // overload above and stay in SecretBytes.
  bool ReadString(const char* name, std::string* value) const {
    plat::SecretBytes bytes;
    if (!ReadString(name, &bytes)) {
      return false;
    }
    value->assign(bytes.begin(), bytes.end());
    return true;
  }

 private:
  plat::HKEY m_key = nullptr;
};

// Trims blanks, tabs, CR and LF from both ends and lowers ASCII letters: " HTTPS " gives "https",
// and an all-blank text gives "". The unsigned char cast keeps bytes above 0x7F from reaching
// tolower as negative values.
std::string TrimLower(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) {
    return "";
  }
  std::size_t end = text.find_last_not_of(" \t\r\n");
  std::string result = text.substr(begin, end - begin + 1);
  for (char& c : result) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

bool BeginsWithLoopback(const std::string& text) { return text.compare(0, 9, "127.0.0.1") == 0; }

}  // namespace

std::string ParseProxyServer(const std::string& value) {
  if (BeginsWithLoopback(value)) {
    return value;
  }
  std::size_t start = 0;
  // The loop runs while start <= size, so an empty value, or a trailing ";", still yields one last
  // empty entry.
  while (start <= value.size()) {
    std::size_t end = value.find(';', start);
    std::string entry = value.substr(start, end == std::string::npos ? std::string::npos : end - start);
    std::size_t equals = entry.find('=');
    std::string name = entry.substr(0, equals);
    std::string entry_value;
    if (equals != std::string::npos) {
      // Every "=" after the first is dropped and the value is not trimmed: "https=b=:2 " gives
      // "b:2 ".
      for (char c : entry.substr(equals + 1)) {
        if (c != '=') {
          entry_value += c;
        }
      }
    }
    // Only the name is trimmed and lowered, and the first match wins. An entry without "=" has the
    // whole entry as its name and an empty value, so a bare "https" gives "".
    if (TrimLower(name) == "https") {
      return entry_value;
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  return "";
}

// Each ";" moves to the next field, and fields after the third are ignored. A ";" cannot therefore
// be part of a user or password. The outputs are cleared first, so values from an earlier call do
// not survive.
void SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                    plat::SecretBytes* password) {
  server->clear();
  user->clear();
  password->clear();
  int field = 0;
  for (char c : spec) {
    if (c == ';') {
      ++field;
      continue;
    }
    if (field == 0) {
      *server += c;
    } else if (field == 1) {
      *user += c;
    } else if (field == 2) {
      password->push_back(static_cast<std::uint8_t>(c));
    }
  }
}

bool DiscoverProxy(CommReading reading, std::string* address, std::string* user,
                   plat::SecretBytes* password, bool* bypass, bool* firewall) {
  std::string proxy_server;
  plat::DWORD proxy_enable = 0;
  {
    ReadOnlyKey settings(plat::HKEY_CURRENT_USER,
                         "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings");
    // Any failure to read Internet Explorer's values returns false in both reading modes.
    if (!settings.open() || !settings.ReadDword("ProxyEnable", &proxy_enable) ||
        !settings.ReadString("ProxyServer", &proxy_server)) {
      return false;
    }
  }
  std::string https_proxy = ParseProxyServer(proxy_server);
  plat::DWORD installed = 0;
  {
    ReadOnlyKey client(plat::HKEY_LOCAL_MACHINE,
                       "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Settings");
    if (!client.open() || !client.ReadDword("Installed", &installed)) {
      return false;
    }
  }
  // When there is no bypass, the return value differs by mode (true only for Strict). Either way
  // ChooseProxy ends up Preconfigured, because bypass is false.
  if (!BeginsWithLoopback(https_proxy) || proxy_enable == 0 || installed != 1) {
    *bypass = false;
    return reading == CommReading::Strict;
  }
  *bypass = true;
  ReadOnlyKey comm(plat::HKEY_LOCAL_MACHINE, "SOFTWARE\\Hexin Corp\\Hexin SSL Secure Proxy\\Comm");
  if (!comm.open()) {
    // Lenient: a missing Comm key returns true with bypass set and firewall unset, which
    // ChooseProxy turns into Direct. Strict returns false, which gives Preconfigured.
    return reading == CommReading::Lenient;
  }
  plat::DWORD by_firewall = 0;
  std::string firewall_address;
  plat::DWORD firewall_port = 0;
  bool have_flag = comm.ReadDword("ByFireWall", &by_firewall);
  bool have_address = comm.ReadString("FirewallAddr", &firewall_address);
  bool have_port = comm.ReadDword("FirewallPort", &firewall_port);
  if (reading == CommReading::Strict && !(have_flag && have_address && have_port)) {
    return false;
  }
  *firewall = have_flag && by_firewall != 0;
  if (have_address) {
    *address = firewall_address;
  }
  // The port is appended in decimal: "fw" and 8080 give "fw:8080". With the address missing and
  // the port 3128 read, the result is ":3128".
  if (have_port) {
    *address += ":" + std::to_string(firewall_port);
  }
  plat::SecretBytes firewall_user;
  // The user and password are optional in both modes; a value that cannot be read leaves its
  // output untouched.
  if (comm.ReadString("FirewallUser", &firewall_user)) {
    user->assign(firewall_user.begin(), firewall_user.end());
  }
  plat::SecretBytes firewall_password;
  if (comm.ReadString("FirewallPwd", &firewall_password)) {
    *password = firewall_password;
  }
  return true;
}

ProxyChoice ChooseProxy(const char* proxy_argument, CommReading reading,
                        ProxyCredentials credentials) {
  ProxyChoice choice;
  std::string user;
  plat::SecretBytes password;
  bool with_credentials = false;
  if (proxy_argument == nullptr) {
    std::string address;
    bool bypass = false;
    bool firewall = false;
    // A failed discovery forces bypass to false whatever DiscoverProxy set, so the session is
    // Preconfigured.
    if (!DiscoverProxy(reading, &address, &user, &password, &bypass, &firewall)) {
      bypass = false;
    }
    if (!bypass) {
      choice.access = plat::ProxyAccess::Preconfigured;
    } else if (!firewall) {
      choice.access = plat::ProxyAccess::Direct;
    } else {
      choice.access = plat::ProxyAccess::Named;
      choice.proxy_name = address;
      with_credentials = true;
    }
  } else if (std::strcmp(proxy_argument, "NONEPROXY") == 0) {
    choice.access = plat::ProxyAccess::Direct;
  } else {
    choice.access = plat::ProxyAccess::Named;
    SplitProxySpec(proxy_argument, &choice.proxy_name, &user, &password);
    with_credentials = true;
  }
  if (choice.proxy_name.size() > kProxyNameLimit) {
    choice.proxy_name.resize(kProxyNameLimit);
  }
  // Credentials survive only for Named choices with Apply. Direct and Preconfigured leave user and
  // password empty, even when the discovery read them.
  if (with_credentials && credentials == ProxyCredentials::Apply) {
    choice.user = user.substr(0, kCredentialLimit);
    choice.password = password;
    if (choice.password.size() > kCredentialLimit) {
      choice.password.resize(kCredentialLimit);
    }
  }
  return choice;
}

}  // namespace http_common
