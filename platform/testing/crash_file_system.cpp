#include "platform/testing/crash_file_system.h"

#include <algorithm>
#include <utility>

#include "platform/testing/temp_machine.h"

namespace plat {
namespace testing {
namespace {

constexpr std::size_t kSectorBytes = 512;

// The durable content with the first differing sector of the pending change torn: half of it
// new bytes, the rest garbage.
std::string TearFirstChange(const std::string& durable, const std::string& live) {
  std::size_t common = std::min(durable.size(), live.size());
  std::size_t first = 0;
  while (first < common && durable[first] == live[first]) {
    ++first;
  }
  if (first >= live.size()) {
    return durable;  // nothing new was pending beyond what is durable
  }
  std::size_t start = first / kSectorBytes * kSectorBytes;
  std::size_t end = std::min(live.size(), start + kSectorBytes);
  std::string torn = durable;
  if (torn.size() < end) {
    torn.resize(end, '\0');
  }
  for (std::size_t i = start; i < end; ++i) {
    torn[i] = i < start + kSectorBytes / 2 ? live[i] : static_cast<char>(0xA5 ^ (i & 0xFF));
  }
  return torn;
}

Status WriteWhole(FileSystem& fs, const std::string& path, const std::string& data) {
  auto file = fs.Open(path, OpenMode::CreateTruncate);
  if (!file.ok()) {
    return file.status();
  }
  Status status = (*file)->WriteAt(0, data.data(), data.size());
  if (status.ok()) {
    status = (*file)->Flush();
  }
  Status closed = (*file)->Close();
  return status.ok() ? closed : status;
}

// A file opened through a CrashFileSystem: dead once the machine has crashed, and its flushes
// make its node's content durable.
class CrashFile final : public File {
 public:
  CrashFile(CrashFileSystem& owner, std::unique_ptr<File> inner, int node,
            std::uint64_t generation, std::string path)
      : m_owner(owner),
        m_inner(std::move(inner)),
        m_node(node),
        m_generation(generation),
        m_path(std::move(path)) {}

  Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (m_owner.Dead(m_generation)) {
      return Gone("read");
    }
    return m_inner->ReadAt(offset, buffer, n);
  }
  Status WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (m_owner.Dead(m_generation)) {
      return Gone("write");
    }
    return m_inner->WriteAt(offset, data, n);
  }
  Status Append(const void* data, std::size_t n) override {
    if (m_owner.Dead(m_generation)) {
      return Gone("append");
    }
    return m_inner->Append(data, n);
  }
  Result<std::uint64_t> Size() override {
    if (m_owner.Dead(m_generation)) {
      return Gone("size");
    }
    return m_inner->Size();
  }
  Status Truncate(std::uint64_t size) override {
    if (m_owner.Dead(m_generation)) {
      return Gone("truncate");
    }
    Status status = m_inner->Truncate(size);
    if (status.ok()) {
      m_owner.TruncateNode(m_generation, m_node, size);
    }
    return status;
  }
  Status Flush() override { return m_owner.FlushFile(m_generation, m_node, *m_inner); }
  Status Close() override {
    Status closed = m_inner->Close();
    if (m_owner.Dead(m_generation)) {
      return Gone("close");
    }
    return closed;
  }

 private:
  Status Gone(const char* what) const {
    return Status::Error(kErrorGenFailure, std::string(what) + " " + m_path + " (crashed)");
  }

  CrashFileSystem& m_owner;
  std::unique_ptr<File> m_inner;
  int m_node;  // -1 for a file opened to read only
  std::uint64_t m_generation;
  std::string m_path;
};

}  // namespace

const char* CrashModeName(CrashMode mode) {
  return mode == CrashMode::DropUnflushed ? "DropUnflushed" : "TornWrite";
}

void CrashFileSystem::CrashAtFlush(std::uint64_t nth) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_crash_at = nth;
  m_flushes = 0;
  m_crashed = false;
}

std::uint64_t CrashFileSystem::flushes() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_flushes;
}

bool CrashFileSystem::crashed() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_crashed;
}

bool CrashFileSystem::Dead(std::uint64_t generation) const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_crashed || generation != m_generation;
}

Status CrashFileSystem::DeadStatus(const std::string& what) const {
  return Status::Error(kErrorGenFailure, what + " (crashed)");
}

bool CrashFileSystem::CountFlush() {
  if (m_crashed) {
    return false;
  }
  if (m_crash_at != 0 && m_flushes + 1 >= m_crash_at) {
    m_crashed = true;
    return false;
  }
  ++m_flushes;
  return true;
}

void CrashFileSystem::Meet(const std::string& path) {
  if (m_live.count(path) != 0) {
    return;
  }
  int node = -1;
  auto info = target().Stat(path);
  if (info.ok() && info->kind == EntryKind::File) {
    auto content = ReadWholeFile(target(), path);
    node = static_cast<int>(m_nodes.size());
    m_nodes.push_back(Node{content.ok() ? std::move(content.value()) : std::string()});
  }
  m_live[path] = node;
  m_durable[path] = node;
}

Status CrashFileSystem::FlushFile(std::uint64_t generation, int node, File& inner) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed || generation != m_generation || !CountFlush()) {
    return DeadStatus("flush");
  }
  PLAT_RETURN_IF_ERROR(inner.Flush());
  if (node < 0) {
    return Status::Ok();
  }
  auto size = inner.Size();
  if (!size.ok()) {
    return size.status();
  }
  std::string content(static_cast<std::size_t>(*size), '\0');
  auto got = inner.ReadAt(0, content.data(), content.size());
  if (!got.ok()) {
    return got.status();
  }
  content.resize(*got);
  m_nodes[static_cast<std::size_t>(node)].durable = std::move(content);
  return Status::Ok();
}

void CrashFileSystem::TruncateNode(std::uint64_t generation, int node, std::uint64_t size) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (generation != m_generation || node < 0) {
    return;
  }
  std::string& durable = m_nodes[static_cast<std::size_t>(node)].durable;
  if (durable.size() > size) {
    durable.resize(static_cast<std::size_t>(size));
  }
}

Result<std::unique_ptr<File>> CrashFileSystem::Open(const std::string& path, OpenMode mode) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed) {
    return DeadStatus("open " + path);
  }
  int node = -1;
  if (mode != OpenMode::Read) {
    Meet(path);
    node = m_live[path];
  }
  auto file = target().Open(path, mode);
  if (!file.ok()) {
    return file.status();
  }
  if (mode != OpenMode::Read) {
    if (node < 0) {
      // A new file: should its name survive, its data does only once flushed.
      node = static_cast<int>(m_nodes.size());
      m_nodes.push_back(Node{});
      m_live[path] = node;
    } else if (mode == OpenMode::CreateTruncate) {
      m_nodes[static_cast<std::size_t>(node)].durable.clear();
    }
  }
  return std::unique_ptr<File>(
      new CrashFile(*this, std::move(file.value()), node, m_generation, path));
}

Status CrashFileSystem::Rename(const std::string& from, const std::string& to) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed) {
    return DeadStatus("rename " + from + " -> " + to);
  }
  Meet(from);
  Meet(to);
  PLAT_RETURN_IF_ERROR(target().Rename(from, to));
  m_live[to] = m_live[from];
  m_live[from] = -1;
  return Status::Ok();
}

Status CrashFileSystem::Remove(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed) {
    return DeadStatus("delete " + path);
  }
  Meet(path);
  PLAT_RETURN_IF_ERROR(target().Remove(path));
  m_live[path] = -1;
  return Status::Ok();
}

Status CrashFileSystem::CreateFolder(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed) {
    return DeadStatus("create folder " + path);
  }
  PLAT_RETURN_IF_ERROR(target().CreateFolder(path));
  m_new_folders.insert(path);
  return Status::Ok();
}

Status CrashFileSystem::RemoveFolder(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (m_crashed) {
    return DeadStatus("remove folder " + path);
  }
  PLAT_RETURN_IF_ERROR(target().RemoveFolder(path));
  m_new_folders.erase(path);
  return Status::Ok();
}

Status CrashFileSystem::FlushFolder(const std::string& path) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!CountFlush()) {
    return DeadStatus("flush folder " + path);
  }
  PLAT_RETURN_IF_ERROR(target().FlushFolder(path));
  for (const auto& [name, node] : m_live) {
    if (HostParentFolder(name) == path) {
      m_durable[name] = node;
    }
  }
  for (auto it = m_new_folders.begin(); it != m_new_folders.end();) {
    it = HostParentFolder(*it) == path ? m_new_folders.erase(it) : std::next(it);
  }
  return Status::Ok();
}

Status CrashFileSystem::ApplyCrash(CrashMode mode) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // What each node holds now, for tearing its pending change.
  std::map<int, std::string> current;
  if (mode == CrashMode::TornWrite) {
    for (const auto& [name, node] : m_live) {
      if (node >= 0) {
        auto content = ReadWholeFile(target(), name);
        if (content.ok()) {
          current[node] = std::move(content.value());
        }
      }
    }
  }
  Status first_error;
  auto keep_first = [&first_error](const Status& status) {
    if (first_error.ok() && !status.ok()) {
      first_error = status;
    }
  };
  for (const auto& [name, node] : m_durable) {
    if (node < 0) {
      auto info = target().Stat(name);
      if (info.ok() && info->kind == EntryKind::File) {
        keep_first(target().Remove(name));
      }
      continue;
    }
    const std::string& durable = m_nodes[static_cast<std::size_t>(node)].durable;
    auto now = current.find(node);
    keep_first(WriteWhole(target(), name,
                          now == current.end() ? durable : TearFirstChange(durable, now->second)));
  }
  for (const std::string& folder : m_new_folders) {
    RemoveTree(folder);
  }
  m_nodes.clear();
  m_live.clear();
  m_durable.clear();
  m_new_folders.clear();
  m_crash_at = 0;
  m_flushes = 0;
  m_crashed = false;
  ++m_generation;
  return first_error;
}

}  // namespace testing
}  // namespace plat
