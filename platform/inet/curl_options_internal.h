// Setting options on a libcurl easy handle without losing a refusal. libcurl refuses an option it
// was not built with, a string longer than it accepts or a value out of range, and leaves the
// handle as it was; a transfer that went ahead would then run without that setting (no user
// agent, no size cap, the default TLS floor). The first refusal is kept, so a run of settings is
// checked once, before the handle is used.
#pragma once

#include <string>

#include <curl/curl.h>

namespace plat {
namespace detail {

class CurlOptions {
 public:
  explicit CurlOptions(CURL* handle) : m_handle(handle) {}
  CurlOptions(const CurlOptions&) = delete;
  CurlOptions& operator=(const CurlOptions&) = delete;

  // value as curl_easy_setopt takes it for option: a long, a curl_off_t, a pointer or a
  // callback (strings are copied by libcurl, other pointers must outlive the transfer).
  template <typename Value>
  void Set(CURLoption option, Value value) {
    CURLcode code = curl_easy_setopt(m_handle, option, value);
    if (code != CURLE_OK && m_refused_code == CURLE_OK) {
      m_refused_code = code;
      m_refused_option = option;
    }
  }

  bool ok() const { return m_refused_code == CURLE_OK; }
  CURL* handle() const { return m_handle; }
  // The first refusal for logs, "curl option USERAGENT refused: <libcurl's message>"; "" when
  // none.
  std::string RefusalText() const {
    if (ok()) {
      return "";
    }
    const curl_easyoption* described = curl_easy_option_by_id(m_refused_option);
    return std::string("curl option ") +
           (described != nullptr ? described->name : std::to_string(m_refused_option)) +
           " refused: " + curl_easy_strerror(m_refused_code);
  }

 private:
  CURL* m_handle;
  CURLcode m_refused_code = CURLE_OK;
  CURLoption m_refused_option = CURLOPT_URL;
};

}  // namespace detail
}  // namespace plat
