// The machine's registry: each hive kept in its own file, cached in memory and re-read whenever
// the file's header shows that another process (or another registry object) wrote it.
//
// Readers take no file lock: a hive file is only ever replaced whole by a rename, so an open file
// always holds one complete version. Writers take the hive's lock file, re-read the newest
// version, apply their change and rename the new version into place before letting go, so two
// processes never lose each other's changes.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "platform/machine/file_system.h"
#include "platform/registry/hive_file_internal.h"
#include "platform/registry/registry.h"
#include "platform/registry/tree_registry_internal.h"

namespace plat {
namespace {

struct HiveState {
  HiveState(RegistryHive which, std::string file, std::string lock)
      : hive(which), path(std::move(file)), lock_path(std::move(lock)) {}

  RegistryHive hive;
  std::string path;       // the hive file
  std::string lock_path;  // held while the hive file is rewritten
  // The cache: valid only while loaded; present says whether it came from a file (whose header
  // is then kept) or stands for a missing file.
  bool loaded = false;
  bool present = false;
  detail::HiveHeader header;
  std::unique_ptr<detail::HiveTree> tree;
};

// Thread-safe: one mutex guards both caches; the lock files keep processes apart.
class FileRegistry final : public detail::TreeRegistry {
 public:
  FileRegistry(FileSystem& fs, const std::string& folder, bool user_is_admin)
      : TreeRegistry(user_is_admin),
        m_fs(fs),
        m_local_machine(RegistryHive::LocalMachine, folder + "/HKLM.hive", folder + "/HKLM.lock"),
        m_current_user(RegistryHive::CurrentUser, folder + "/HKCU.hive", folder + "/HKCU.lock") {}

 protected:
  Status ReadHive(RegistryHive hive, const ReadOperation& operation) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    HiveState& state = State(hive);
    PLAT_RETURN_IF_ERROR(Refresh(state));
    return operation(*state.tree);
  }

  Status WriteHive(RegistryHive hive, const WriteOperation& operation) override {
    std::lock_guard<std::mutex> guard(m_mutex);
    HiveState& state = State(hive);
    auto file_lock = m_fs.Lock(state.lock_path, LockWait::Block);
    if (!file_lock.ok()) {
      return file_lock.status();
    }
    // Under the lock the file cannot change, so what is read now is what the change applies to.
    PLAT_RETURN_IF_ERROR(Refresh(state));
    auto changed = operation(*state.tree);
    if (!changed.ok() || !*changed) {
      return changed.status();
    }
    std::uint64_t generation = state.present ? state.header.generation + 1 : 1;
    std::string bytes = detail::FormatHiveFile(state.tree->root(), generation);
    Status saved = WriteFileAtomically(m_fs, state.path, bytes.data(), bytes.size());
    if (!saved.ok()) {
      // The tree holds a change the file may lack (or, when only the folder flush failed, has):
      // forget it, so the next call reads what the file really holds.
      state.loaded = false;
      state.tree.reset();
      return saved;
    }
    auto header = detail::ParseHiveHeader(bytes, state.path);
    state.header = *header;
    state.present = true;
    return Status::Ok();
  }

 private:
  HiveState& State(RegistryHive hive) {
    return hive == RegistryHive::LocalMachine ? m_local_machine : m_current_user;
  }

  // Brings state's cache up to date with the hive file. Requires: m_mutex held.
  Status Refresh(HiveState& state) {
    auto file = m_fs.Open(state.path, OpenMode::Read);
    if (!file.ok()) {
      if (!file.status().Is(kErrorFileNotFound)) {
        return file.status();
      }
      if (!state.loaded || state.present) {
        state.tree = std::make_unique<detail::HiveTree>(state.hive);
        state.header = detail::HiveHeader();
        state.present = false;
        state.loaded = true;
      }
      return Status::Ok();
    }
    Status status = Reload(state, **file);
    (void)(*file)->Close();  // opened for reading only: nothing to lose
    if (!status.ok()) {
      state.loaded = false;
      state.tree.reset();
    }
    return status;
  }

  // Requires: m_mutex held; file is the hive file open for reading.
  Status Reload(HiveState& state, File& file) {
    char head[detail::kHiveHeaderBytes];
    auto got = file.ReadAt(0, head, sizeof(head));
    if (!got.ok()) {
      return got.status();
    }
    auto header = detail::ParseHiveHeader(std::string_view(head, *got), state.path);
    if (!header.ok()) {
      return header.status();
    }
    if (state.loaded && state.present && *header == state.header) {
      return Status::Ok();
    }
    auto size = file.Size();
    if (!size.ok()) {
      return size.status();
    }
    if (*size != detail::kHiveHeaderBytes + std::uint64_t{header->body_bytes}) {
      return Status::Error(kErrorRegistryCorrupt,
                           "read hive " + state.path + ": damaged (" + std::to_string(*size) +
                               " bytes, header says " +
                               std::to_string(detail::kHiveHeaderBytes + header->body_bytes) + ")");
    }
    std::string bytes(static_cast<std::size_t>(*size), '\0');
    auto read = file.ReadAt(0, bytes.data(), bytes.size());
    if (!read.ok()) {
      return read.status();
    }
    bytes.resize(*read);
    auto root = detail::ParseHiveFile(bytes, state.path);
    if (!root.ok()) {
      return root.status();
    }
    state.tree = std::make_unique<detail::HiveTree>(state.hive, std::move(root.value()));
    state.header = *header;
    state.present = true;
    state.loaded = true;
    return Status::Ok();
  }

  FileSystem& m_fs;
  std::mutex m_mutex;
  HiveState m_local_machine;
  HiveState m_current_user;
};

}  // namespace

std::unique_ptr<Registry> NewMachineRegistry(FileSystem& fs, const std::string& registry_folder,
                                             bool user_is_admin) {
  return std::make_unique<FileRegistry>(fs, registry_folder, user_is_admin);
}

}  // namespace plat
