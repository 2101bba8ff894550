// The channel library's variant of the HTTP helper: its user agent, redirects followed (never
// from https to http), proxy credentials applied to the request, a 407 with a text of its own
// and progress after every chunk.
#include "channel/http_request.h"

#include <cstring>
#include <new>

#include "http_common/exchange.h"
#include "http_common/proxy_choice.h"
#include "platform/kernel/message_queue.h"
#include "platform/machine/machine.h"

namespace vexaclient {
namespace {

constexpr char kUserAgent[] = "VEXAClient";
constexpr char kProxyAuthorization[] = "Your proxy server need an authorization.";
constexpr char kSendFailed[] = "SendRequest of CHttpFile failed.";
constexpr char kNoMemory[] = "No enough memory.";
constexpr char kInvalidUrl[] = "The URL is invalid";

using http_common::FailWith;

}  // namespace

int HttpRequest(const char* host, const char* object, char** response, int* response_length,
                DownloadProgress* progress) {
  if (host == nullptr || response == nullptr || response_length == nullptr) {
    return 2;
  }
  CHttpRequest request;
  return request.SendHttpRequest(TRUE, 1, nullptr, host, "443", object, nullptr, 0, response,
                                 response_length, progress)
             ? 0
             : 1;
}

BOOL CHttpRequest::SendHttpRequest(BOOL secure, int verb, const char* proxy, const char* server,
                                   const char* port, const char* object, void* body,
                                   DWORD body_length, char** response, int* response_length,
                                   DownloadProgress* progress) {
  try {
    http_common::ProxyChoice choice = http_common::ChooseProxy(
        proxy, http_common::CommReading::Lenient, http_common::ProxyCredentials::Apply);
    std::uint16_t port_number = 0;
    const char* method = http_common::VerbMethod(verb);
    if (server == nullptr || method == nullptr ||
        !http_common::ReadPort(port, secure != 0, &port_number)) {
      return FailWith(kInvalidUrl, response, response_length);
    }
    plat::HttpTransferRequest request = http_common::NewTransferRequest(
        kUserAgent, choice, method, secure != 0, server, port_number, object);
    request.body = body;
    request.body_size_bytes = body != nullptr ? body_length : 0;
    request.redirects = plat::Redirects::Follow;
    request.cookies = plat::AutomaticCookies::Send;

    http_common::ExchangeResult result =
        http_common::RunExchange(request, [progress](std::size_t total_bytes) {
          PeekAndPump();
          OnDownloadProgress(progress, static_cast<float>(total_bytes / 1024));
        });
    switch (result.outcome) {
      case http_common::ExchangeResult::Outcome::NoMemory:
        return FailWith(kNoMemory, response, response_length);
      case http_common::ExchangeResult::Outcome::PlatformFailure:
        return FailWith(result.failure_text, response, response_length);
      case http_common::ExchangeResult::Outcome::Complete:
        break;
    }
    if (result.status_code == 407) {
      return FailWith(kProxyAuthorization, response, response_length);
    }
    if (result.status_code != 200) {
      return FailWith(kSendFailed, response, response_length);
    }
    std::size_t body_size = result.body.size();
    *response = result.body.Release(http_common::Terminator::ZeroByte);
    *response_length = static_cast<int>(body_size);
    return TRUE;
  } catch (const std::bad_alloc&) {
    return FailWith(kNoMemory, response, response_length);
  } catch (...) {
    return FailWith(kSendFailed, response, response_length);
  }
}

int HttpDownloadToFile(const char* host, const char* port, const char* object,
                       const std::string& file_path, DownloadDurability durability,
                       DownloadProgress* progress, std::string* error_text) {
  plat::FileSystem& fs = plat::CurrentMachine().fs();
  const auto fail = [&](const std::string& text) {
    (void)fs.Remove(file_path);
    *error_text = text;
    return 1;
  };
  std::uint16_t port_number = 0;
  if (host == nullptr || !http_common::ReadPort(port, true, &port_number)) {
    return fail(kInvalidUrl);
  }
  auto file = fs.Open(file_path, plat::OpenMode::CreateTruncate);
  if (!file.ok()) {
    return fail(file.status().ToString().substr(0, 127));
  }
  try {
    http_common::ProxyChoice choice = http_common::ChooseProxy(
        nullptr, http_common::CommReading::Lenient, http_common::ProxyCredentials::Apply);
    plat::HttpTransferRequest request = http_common::NewTransferRequest(
        kUserAgent, choice, "GET", true, host, port_number, object);
    request.redirects = plat::Redirects::Follow;
    request.cookies = plat::AutomaticCookies::Send;
    std::uint64_t written = 0;
    std::uint64_t reported = 0;
    plat::Status write_status;
    plat::HttpTransferResult transfer =
        plat::PerformHttpTransfer(request, [&](const char* data, std::size_t n) {
          write_status = (*file)->WriteAt(written, data, n);
          if (!write_status.ok()) {
            return false;
          }
          written += n;
          while (written - reported >= http_common::kReadChunkBytes) {
            reported += http_common::kReadChunkBytes;
            PeekAndPump();
            OnDownloadProgress(progress, static_cast<float>(reported / 1024));
          }
          return true;
        });
    if (!write_status.ok()) {
      return fail(write_status.ToString().substr(0, 127));
    }
    if (transfer.failure == plat::TransferFailure::TooLarge) {
      return fail(kNoMemory);
    }
    if (transfer.failure != plat::TransferFailure::None) {
      return fail(transfer.error_text.substr(0, 127));
    }
    if (transfer.status_code == 407) {
      return fail(kProxyAuthorization);
    }
    if (transfer.status_code != 200) {
      return fail(kSendFailed);
    }
    OnDownloadProgress(progress, static_cast<float>(written / 1024));
    plat::Status closed =
        durability == DownloadDurability::Flush ? (*file)->Flush() : plat::Status::Ok();
    if (closed.ok()) {
      closed = (*file)->Close();
    }
    if (!closed.ok()) {
      return fail(closed.ToString().substr(0, 127));
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return fail(kNoMemory);
  }
}

bool CHttpRequest::DiscoverProxy(std::string* address, std::string* user,
                                 plat::SecretBytes* password, bool* bypass, bool* firewall) {
  return http_common::DiscoverProxy(http_common::CommReading::Lenient, address, user, password,
                                    bypass, firewall);
}

std::string CHttpRequest::ParseProxyServer(const std::string& value) {
  return http_common::ParseProxyServer(value);
}

void CHttpRequest::SplitProxySpec(const std::string& spec, std::string* server, std::string* user,
                                  plat::SecretBytes* password) {
  http_common::SplitProxySpec(spec, server, user, password);
}

void OnDownloadProgress(DownloadProgress* progress, float kilobytes) {
  if (progress == nullptr || progress->bar == nullptr || !progress->bar->IsWindow() ||
      !(progress->total_kilobytes > 0)) {
    return;
  }
  // A total smaller than the real download would pass 100, and a zero total would divide by
  // zero; the bar only ever shows 0..100.
  float percent = (kilobytes + progress->done_kilobytes) * 100.0f / progress->total_kilobytes;
  if (!(percent >= 0)) {
    percent = 0;
  }
  progress->bar->SetPos(percent > 100 ? 100 : static_cast<int>(percent));
}

BOOL PeekAndPump() {
  plat::MSG msg;
  while (plat::PeekMessageA(&msg, nullptr, 0, 0, plat::PM_REMOVE)) {
    if (msg.message == plat::WM_QUIT) {
      // The thread's own loop has to see the quit as well.
      plat::PostQuitMessage(static_cast<int>(msg.wParam));
      return FALSE;
    }
    plat::DispatchMessageA(&msg);
  }
  return TRUE;
}

}  // namespace vexaclient
