// The host process environment, read in one place.
#pragma once

#include <string>

namespace plat {

// The value of a host environment variable; empty when unset.
std::string HostEnvironment(const char* name);

}  // namespace plat
