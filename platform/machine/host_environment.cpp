#include "platform/machine/host_environment.h"

#include <cstdlib>

namespace plat {

std::string HostEnvironment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace plat
