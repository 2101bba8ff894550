// Reading Internet Explorer's proxy values and choosing the proxy for one request.
#include "platform/inet/ie_proxy_settings.h"

#include <cctype>
#include <vector>

#include "platform/registry/registry_api.h"
#include "platform/inet/inet_text.h"

namespace plat {
namespace {

constexpr const char* kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t next = text.find(separator, start);
    parts.push_back(text.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (next == std::string::npos) {
      return parts;
    }
    start = next + 1;
  }
}

bool GlobMatch(const std::string& pattern, const std::string& text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string::npos;
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') {
    ++p;
  }
  return p == pattern.size();
}

std::string ReadString(HKEY key, const char* name) {
  char buffer[1024];
  DWORD size = sizeof(buffer);
  DWORD type = 0;
  if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != 0 ||
      (type != REG_SZ && type != REG_EXPAND_SZ)) {
    return "";
  }
  std::string value(buffer, size);
  std::size_t nul = value.find('\0');
  if (nul != std::string::npos) {
    value.erase(nul);
  }
  return value;
}

}  // namespace

IeProxySettings ReadIeProxySettings() {
  IeProxySettings settings;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kInternetSettingsKey, 0, KEY_READ, &key) != 0) {
    return settings;
  }
  DWORD enable = 0;
  DWORD size = sizeof(enable);
  DWORD type = 0;
  if (RegQueryValueExA(key, "ProxyEnable", nullptr, &type, reinterpret_cast<BYTE*>(&enable),
                       &size) == 0 &&
      type == REG_DWORD && size == sizeof(enable)) {
    settings.enabled = enable != 0;
  }
  settings.server = ReadString(key, "ProxyServer");
  settings.override_list = ReadString(key, "ProxyOverride");
  RegCloseKey(key);
  return settings;
}

std::string IeProxyFor(const IeProxySettings& settings, const std::string& scheme,
                       const std::string& host) {
  if (!settings.enabled || settings.server.empty()) {
    return "";
  }
  std::string lower_host = detail::LowerAscii(host);
  for (const std::string& entry : Split(settings.override_list, ';')) {
    std::string pattern = detail::LowerAscii(detail::TrimBlanks(entry));
    if (pattern.empty()) {
      continue;
    }
    if (pattern == "<local>") {
      if (lower_host.find('.') == std::string::npos) {
        return "";
      }
    } else if (GlobMatch(pattern, lower_host)) {
      return "";
    }
  }
  if (settings.server.find('=') == std::string::npos) {
    return detail::TrimBlanks(settings.server);
  }
  for (const std::string& entry : Split(settings.server, ';')) {
    std::size_t equals = entry.find('=');
    if (equals != std::string::npos &&
        detail::LowerAscii(detail::TrimBlanks(entry.substr(0, equals))) == scheme) {
      return detail::TrimBlanks(entry.substr(equals + 1));
    }
  }
  return "";
}

}  // namespace plat
