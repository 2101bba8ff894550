// The channel library's HTTP request helper: the updater fetches its manifest and downloads
// its files through it. One call is one synchronous request in a session of its own that
// reads the whole response into a buffer the caller releases with delete[]: the body and a zero
// byte on success, a short English error text on failure.
#pragma once

#include <string>

#include "platform/base/secret_bytes.h"
#include "platform/base/win_types.h"

namespace vexaclient {

using plat::BOOL;
using plat::DWORD;
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

// The update dialog's progress bar as the helper moves it.
class ProgressBar {
 public:
  virtual ~ProgressBar() = default;
  virtual bool IsWindow() const = 0;  // false once the bar's window is gone
  virtual void SetPos(int position) = 0;
};

// Owned by the caller (the update dialog); the helper only reads it.
struct DownloadProgress {
  float done_kilobytes = 0;   // downloaded before this request
  float total_kilobytes = 0;  // of the whole update
  ProgressBar* bar = nullptr;
};

// An HTTPS GET of object (null: "") from host on port 443 with the discovered proxy.
// Returns 0 with the body, 1 with an error text, 2 when host, response or response_length is
// null (then nothing is sent and nothing is written). A non-null pointer must point at a
// zero-terminated string.
int HttpRequest(const char* host, const char* object, char** response, int* response_length,
                DownloadProgress* progress);

// The updater's download of a package: an HTTPS GET of object from host on port (decimal text,
// "443" for the published addresses) with the discovered proxy, like HttpRequest, but the body
// goes to the host file at file_path (created or truncated) as it arrives, so a package of any
// size is never held in memory; the progress bar moves and the thread's messages are pumped
// after each 10240 bytes. Returns 0 when a 200 answer was read whole and the file is flushed and
// closed; otherwise 1 with the helper's error text in *error_text and the file removed.
// Flush makes the file durable before it is closed (a file that will be put in place); a package
// that is unpacked and deleted needs no flush.
enum class DownloadDurability { Flush, NoFlush };
int HttpDownloadToFile(const char* host, const char* port, const char* object,
                       const std::string& file_path, DownloadDurability durability,
                       DownloadProgress* progress, std::string* error_text);

class CHttpRequest {
 public:
  CHttpRequest() = default;
  virtual ~CHttpRequest() = default;
  CHttpRequest(const CHttpRequest&) = delete;
  CHttpRequest& operator=(const CHttpRequest&) = delete;

  // One request. verb: 0 POST, 1 GET, 2 HEAD, 3 PUT, 4 LINK, 5 DELETE, 6 UNLINK. proxy: null
  // (discover), "NONEPROXY" or "server;user;password". port: decimal text. *response receives a
  // buffer on every path: the body and a zero byte with *response_length = body bytes (TRUE), or
  // an error text and its zero byte with *response_length = text length + 1 (FALSE).
  BOOL SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                       const char* port, const char* object, void* body, DWORD body_length,
                       char** response, int* response_length, DownloadProgress* progress);

  bool DiscoverProxy(std::string* address, std::string* user, plat::SecretBytes* password,
                     bool* bypass, bool* firewall);
  std::string ParseProxyServer(const std::string& value);
  void SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                      plat::SecretBytes* password);
};

// Moves the progress bar to (kilobytes + done) * 100 / total, clamped to 0..100; does nothing
// without a record, a bar, a live window or a positive total.
void OnDownloadProgress(DownloadProgress* progress, float kilobytes);

// Lets the thread's waiting window messages be handled; FALSE when one of them was WM_QUIT.
BOOL PeekAndPump();

}  // namespace vexaclient
