// The one mapping from a host errno to a Windows error code, with the operation and the path.
#pragma once

#include <string>

#include "platform/base/status.h"

namespace plat {

WinError WinErrorFromErrno(int errno_value);

// "operation path: text (code)". Capture errno straight after the failing call.
Status StatusFromErrno(int errno_value, const std::string& operation, const std::string& path);

}  // namespace plat
