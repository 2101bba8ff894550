// Placeholder: the registry of the emulated machine.
#pragma once

#include <memory>
#include <string>

#include "platform/fs/file_system.h"

namespace plat {

class Registry {
 public:
  virtual ~Registry() = default;
};

// The registry of a machine whose hive files live in registry_folder (a host path).
// user_is_admin: whether HKEY_LOCAL_MACHINE may be written.
std::unique_ptr<Registry> NewMachineRegistry(FileSystem& fs, const std::string& registry_folder,
                                             bool user_is_admin);

}  // namespace plat
