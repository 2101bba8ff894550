// Reading the [inet] section of the machine's settings.
#include "platform/inet/inet_settings.h"

#include <cstdlib>

#include "platform/machine/machine_settings.h"

namespace plat {
namespace {

std::uint64_t ReadNumber(const MachineSettings& settings, const char* key, std::uint64_t fallback) {
  std::string text = settings.Get("inet", key);
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos ||
      text.size() > 18) {
    return fallback;
  }
  std::uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
  return value == 0 ? fallback : value;
}

}  // namespace

InetSettings ReadInetSettings(const MachineSettings& settings) {
  InetSettings inet;
  inet.ca_bundle = settings.Get("inet", "ca_bundle");
  inet.min_tls_version = settings.Get("inet", "min_tls_version");
  inet.cipher_list = settings.Get("inet", "cipher_list");
  inet.max_response_bytes = ReadNumber(settings, "max_response_bytes", inet.max_response_bytes);
  inet.connect_timeout_ms = static_cast<long>(
      ReadNumber(settings, "connect_timeout_ms", static_cast<std::uint64_t>(inet.connect_timeout_ms)));
  inet.stall_timeout_ms = static_cast<long>(
      ReadNumber(settings, "stall_timeout_ms", static_cast<std::uint64_t>(inet.stall_timeout_ms)));
  inet.request_timeout_ms = static_cast<long>(ReadNumber(
      settings, "request_timeout_ms", static_cast<std::uint64_t>(inet.request_timeout_ms)));
  return inet;
}

}  // namespace plat
