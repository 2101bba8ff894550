// WinInet's codes and texts for the transfer's failures.
#include "platform/inet/transfer_failure_internal.h"

namespace plat {
namespace detail {
namespace {

struct FailureText {
  TransferFailure failure;
  DWORD code;
  const char* text;
};

constexpr FailureText kFailureTexts[] = {
    {TransferFailure::BadRequest, 12005, "The URL is invalid"},
    {TransferFailure::NameNotResolved, 12007, "The server name or address could not be resolved"},
    {TransferFailure::CannotConnect, 12029, "A connection with the server could not be established"},
    {TransferFailure::Certificate, 12045, "The certificate authority is invalid or incorrect"},
    {TransferFailure::SecureChannel, 12157, "An error occurred in the secure channel support"},
    {TransferFailure::Timeout, 12002, "The operation timed out"},
    {TransferFailure::ConnectionClosed, 12030,
     "The connection with the server was terminated abnormally"},
    {TransferFailure::BadResponse, 12152,
     "The server returned an invalid or unrecognized response"},
    {TransferFailure::RedirectRefused, 12156, "The redirection failed"},
    {TransferFailure::TooLarge, 8, "Not enough storage is available to complete this operation"},
    {TransferFailure::Stopped, 12017, "The operation was cancelled"},
    {TransferFailure::Other, 12004, "An internal error occurred in the Internet functions"},
};

}  // namespace

HttpTransferResult Fail(TransferFailure failure) {
  HttpTransferResult result;
  result.failure = failure;
  for (const FailureText& entry : kFailureTexts) {
    if (entry.failure == failure) {
      result.internet_error = entry.code;
      result.error_text = entry.text;
    }
  }
  return result;
}

TransferFailure FailureOf(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return TransferFailure::BadRequest;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return TransferFailure::NameNotResolved;
    case CURLE_COULDNT_CONNECT:
      return TransferFailure::CannotConnect;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return TransferFailure::Certificate;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CIPHER:
      return TransferFailure::SecureChannel;
    case CURLE_OPERATION_TIMEDOUT:
      return TransferFailure::Timeout;
    case CURLE_GOT_NOTHING:
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE:
      return TransferFailure::ConnectionClosed;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return TransferFailure::BadResponse;
    case CURLE_ABORTED_BY_CALLBACK:
      return TransferFailure::Stopped;
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return TransferFailure::RedirectRefused;
    default:
      return TransferFailure::Other;
  }
}

}  // namespace detail
}  // namespace plat
