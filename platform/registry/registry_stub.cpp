#include "platform/registry/registry.h"

namespace plat {

std::unique_ptr<Registry> NewMachineRegistry(FileSystem&, const std::string&, bool) {
  return std::make_unique<Registry>();
}

}  // namespace plat
