#include "platform/testing/faulty_file_system.h"

#include <utility>

namespace plat {
namespace testing {
namespace {

Status Failure(WinError code, FileOp op, const std::string& path) {
  return Status::Error(code, std::string(FileOpName(op)) + " " + path + " (injected)");
}

// Wraps a file opened through a FaultyFileSystem so its calls count and can fail too.
class FaultyFile final : public File {
 public:
  FaultyFile(FaultyFileSystem& owner, std::unique_ptr<File> inner, std::string path)
      : m_owner(owner), m_inner(std::move(inner)), m_path(std::move(path)) {}

  Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    auto decision = m_owner.Check(FileOp::Read, m_path);
    if (decision.fail) {
      if (decision.kind == FaultKind::ShortRead) {
        return m_inner->ReadAt(offset, buffer, n / 2);
      }
      return Failure(decision.error, FileOp::Read, m_path);
    }
    return m_inner->ReadAt(offset, buffer, n);
  }

  Status WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    auto decision = m_owner.Check(FileOp::Write, m_path);
    if (decision.fail) {
      if (decision.kind == FaultKind::ShortWrite) {
        (void)m_inner->WriteAt(offset, data, n / 2);
      }
      return Failure(decision.error, FileOp::Write, m_path);
    }
    return m_inner->WriteAt(offset, data, n);
  }

  Status Append(const void* data, std::size_t n) override {
    auto decision = m_owner.Check(FileOp::Write, m_path);
    if (decision.fail) {
      if (decision.kind == FaultKind::ShortWrite) {
        (void)m_inner->Append(data, n / 2);
      }
      return Failure(decision.error, FileOp::Write, m_path);
    }
    return m_inner->Append(data, n);
  }

  Result<std::uint64_t> Size() override {
    auto decision = m_owner.Check(FileOp::Size, m_path);
    if (decision.fail) {
      return Failure(decision.error, FileOp::Size, m_path);
    }
    return m_inner->Size();
  }

  Status Truncate(std::uint64_t size) override {
    auto decision = m_owner.Check(FileOp::Truncate, m_path);
    if (decision.fail) {
      return Failure(decision.error, FileOp::Truncate, m_path);
    }
    return m_inner->Truncate(size);
  }

  Status Flush() override {
    auto decision = m_owner.Check(FileOp::Flush, m_path);
    if (decision.fail) {
      return Failure(decision.error, FileOp::Flush, m_path);
    }
    return m_inner->Flush();
  }

  Status Close() override {
    auto decision = m_owner.Check(FileOp::Close, m_path);
    if (decision.fail) {
      // The descriptor is gone either way, as with a failing close(2); only the report differs.
      (void)m_inner->Close();
      return Failure(decision.error, FileOp::Close, m_path);
    }
    return m_inner->Close();
  }

 private:
  FaultyFileSystem& m_owner;
  std::unique_ptr<File> m_inner;
  std::string m_path;
};

}  // namespace

const char* FileOpName(FileOp op) {
  switch (op) {
    case FileOp::Open: return "open";
    case FileOp::Read: return "read";
    case FileOp::Write: return "write";
    case FileOp::Size: return "size";
    case FileOp::Truncate: return "truncate";
    case FileOp::Flush: return "flush";
    case FileOp::Close: return "close";
    case FileOp::Rename: return "rename";
    case FileOp::Remove: return "delete";
    case FileOp::CreateFolder: return "create folder";
    case FileOp::RemoveFolder: return "remove folder";
    case FileOp::ListFolder: return "list";
    case FileOp::Stat: return "find";
    case FileOp::FlushFolder: return "flush folder";
    case FileOp::Lock: return "lock";
  }
  return "?";
}

void FaultyFileSystem::Arm(FaultPlan plan) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_plan = std::move(plan);
  m_armed = true;
  m_matching = 0;
  m_injected = 0;
  m_reached = false;
}

void FaultyFileSystem::Disarm() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_armed = false;
}

std::uint64_t FaultyFileSystem::matching_calls() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_matching;
}

bool FaultyFileSystem::fault_reached() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_reached;
}

std::uint64_t FaultyFileSystem::faults_injected() const {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_injected;
}

void FaultyFileSystem::SetCallHook(std::function<void(const FileCall&)> hook) {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_call_hook = std::move(hook);
}

FaultyFileSystem::Decision FaultyFileSystem::Check(FileOp op, const std::string& path) {
  std::function<void(const FileCall&)> call_hook;
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    call_hook = m_call_hook;
  }
  if (call_hook) {
    call_hook(FileCall{op, path, 0});
  }

  Decision decision;
  std::function<void(const FileCall&)> on_fault;
  FileCall call{op, path, 0};
  {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (!m_plan.ops.Contains(op) ||
        (!m_plan.path_contains.empty() && path.find(m_plan.path_contains) == std::string::npos)) {
      return decision;
    }
    call.number = ++m_matching;
    if (!m_armed) {
      return decision;
    }
    bool fail = call.number == m_plan.nth ||
                (m_plan.repeat == FaultRepeat::FromThenOn && call.number > m_plan.nth);
    if (!fail) {
      return decision;
    }
    // A short read or write only means something for reads and writes; elsewhere it is a plain
    // failure with the plan's error.
    FaultKind kind = m_plan.kind;
    if ((kind == FaultKind::ShortRead && op != FileOp::Read) ||
        (kind == FaultKind::ShortWrite && op != FileOp::Write)) {
      kind = FaultKind::Error;
    }
    m_reached = true;
    ++m_injected;
    decision.fail = true;
    decision.kind = kind;
    decision.error = m_plan.error;
    on_fault = m_plan.on_fault;
  }
  if (on_fault) {
    on_fault(call);
  }
  return decision;
}

Result<std::unique_ptr<File>> FaultyFileSystem::Open(const std::string& path, OpenMode mode) {
  auto decision = Check(FileOp::Open, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::Open, path);
  }
  auto file = ForwardingFileSystem::Open(path, mode);
  if (!file.ok()) {
    return file.status();
  }
  return std::unique_ptr<File>(new FaultyFile(*this, std::move(file.value()), path));
}

Status FaultyFileSystem::Rename(const std::string& from, const std::string& to) {
  // A rename matches on either name; the check is counted once.
  auto decision = Check(FileOp::Rename, from + "\n" + to);
  if (decision.fail) {
    return Failure(decision.error, FileOp::Rename, from + " -> " + to);
  }
  return ForwardingFileSystem::Rename(from, to);
}

Status FaultyFileSystem::Remove(const std::string& path) {
  auto decision = Check(FileOp::Remove, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::Remove, path);
  }
  return ForwardingFileSystem::Remove(path);
}

Status FaultyFileSystem::CreateFolder(const std::string& path) {
  auto decision = Check(FileOp::CreateFolder, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::CreateFolder, path);
  }
  return ForwardingFileSystem::CreateFolder(path);
}

Status FaultyFileSystem::RemoveFolder(const std::string& path) {
  auto decision = Check(FileOp::RemoveFolder, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::RemoveFolder, path);
  }
  return ForwardingFileSystem::RemoveFolder(path);
}

Result<std::vector<FolderEntry>> FaultyFileSystem::ListFolder(const std::string& path) {
  auto decision = Check(FileOp::ListFolder, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::ListFolder, path);
  }
  return ForwardingFileSystem::ListFolder(path);
}

Result<EntryInfo> FaultyFileSystem::Stat(const std::string& path) {
  auto decision = Check(FileOp::Stat, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::Stat, path);
  }
  return ForwardingFileSystem::Stat(path);
}

Status FaultyFileSystem::FlushFolder(const std::string& path) {
  auto decision = Check(FileOp::FlushFolder, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::FlushFolder, path);
  }
  return ForwardingFileSystem::FlushFolder(path);
}

Result<std::unique_ptr<FileLock>> FaultyFileSystem::Lock(const std::string& path, LockWait wait) {
  auto decision = Check(FileOp::Lock, path);
  if (decision.fail) {
    return Failure(decision.error, FileOp::Lock, path);
  }
  return ForwardingFileSystem::Lock(path, wait);
}

}  // namespace testing
}  // namespace plat
