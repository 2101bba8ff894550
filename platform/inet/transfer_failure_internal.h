// How a failed transfer is told to its caller: WinInet's error code and English text for each
// kind of failure, and the kind of each libcurl error.
#pragma once

#include <curl/curl.h>

#include "platform/inet/http_transfer.h"

namespace plat {
namespace detail {

// A result carrying failure with its WinInet code and text.
HttpTransferResult Fail(TransferFailure failure);

TransferFailure FailureOf(CURLcode code);

}  // namespace detail
}  // namespace plat
