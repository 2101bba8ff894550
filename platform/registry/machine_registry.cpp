// The registry a machine keeps as an extension: the machine sits below this folder and cannot
// name the registry itself.
#include "platform/registry/registry.h"

#include "platform/machine/machine.h"

namespace plat {
namespace {

struct RegistryExtension final : MachineExtension {
  std::unique_ptr<Registry> registry;
};

const char kRegistryExtensionKey = 0;

}  // namespace

Registry& MachineRegistry(Machine& machine) {
  MachineExtension& extension = machine.Extension(&kRegistryExtensionKey, [&machine] {
    auto made = std::make_unique<RegistryExtension>();
    made->registry = NewMachineRegistry(machine.fs(), machine.root() + "/registry",
                                        machine.user_is_admin());
    return made;
  });
  return *static_cast<RegistryExtension&>(extension).registry;
}

}  // namespace plat
