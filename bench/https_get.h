// The fair baselines' transfer: one HTTPS GET through libcurl's easy interface as a plain client
// makes it. A fresh handle per request (so a fresh connection and TLS handshake, as the directory
// helpers make), the peer checked against the given CA file, HTTP/1.1, the Cookie header the
// helpers send, the body appended to a string. Empty when the transfer fails.
#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace bench {

inline std::size_t AppendBody(char* data, std::size_t size, std::size_t count, void* body) {
  static_cast<std::string*>(body)->append(data, size * count);
  return size * count;
}

inline std::string HttpsGet(const std::string& url, const std::string& ca_file,
                            const std::string& cookie_header) {
  std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
  std::string body;
  if (!curl) {
    return body;
  }
  CURL* h = curl.get();
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_CAINFO, ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_COOKIE, cookie_header.c_str());
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, AppendBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &body);
  long status = 0;
  if (curl_easy_perform(h) != CURLE_OK ||
      curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
    body.clear();
  }
  return body;
}

}  // namespace bench
