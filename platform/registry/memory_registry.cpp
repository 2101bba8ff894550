// A registry that lives in memory only, for unit tests that need no machine folder.
#include <memory>
#include <mutex>

#include "platform/registry/registry.h"
#include "platform/registry/tree_registry_internal.h"

namespace plat {
namespace {

// Thread-safe: one mutex guards both hives.
class MemoryRegistry final : public detail::TreeRegistry {
 public:
  explicit MemoryRegistry(bool user_is_admin)
      : TreeRegistry(user_is_admin),
        m_local_machine(RegistryHive::LocalMachine),
        m_current_user(RegistryHive::CurrentUser) {}

 protected:
  Status ReadHive(RegistryHive hive, const ReadOperation& operation) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return operation(Tree(hive));
  }

  Status WriteHive(RegistryHive hive, const WriteOperation& operation) override {
    std::lock_guard<std::mutex> lock(m_mutex);
    return operation(Tree(hive)).status();
  }

 private:
  detail::HiveTree& Tree(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? m_local_machine : m_current_user;
  }

  std::mutex m_mutex;
  detail::HiveTree m_local_machine;
  detail::HiveTree m_current_user;
};

}  // namespace

std::unique_ptr<Registry> NewMemoryRegistry(bool user_is_admin) {
  return std::make_unique<MemoryRegistry>(user_is_admin);
}

}  // namespace plat
