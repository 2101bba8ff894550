// The machine's network settings (section [inet] of machine.ini): the CA bundle that
// certificates are verified against, the lowest TLS version, a cipher string for old servers,
// the largest response a request may read and how long a connection may take, stall or last.
#pragma once

#include <cstdint>
#include <string>

#include "platform/machine/machine_settings.h"

namespace plat {

struct InetSettings {
  std::string ca_bundle;        // ca_bundle: a host path; "" uses the system's store
  std::string min_tls_version;  // min_tls_version: "1.0", "1.1", "1.2", "1.3"; "" the system's
  std::string cipher_list;      // cipher_list: OpenSSL cipher string; "" the system's
  std::uint64_t max_response_bytes = 256ull << 20;  // max_response_bytes
  long connect_timeout_ms = 30000;                  // connect_timeout_ms
  long stall_timeout_ms = 60000;  // stall_timeout_ms: no byte for this long ends the request
  // request_timeout_ms: a whole request, redirects included, ends after this long however
  // steadily a slow server trickles its bytes.
  long request_timeout_ms = 600000;
};

// The [inet] section of a machine's settings, defaults for anything missing or unreadable.
InetSettings ReadInetSettings(const MachineSettings& settings);

}  // namespace plat
