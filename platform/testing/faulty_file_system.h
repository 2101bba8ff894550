// A file system that fails a chosen call, for fault loops: the Nth call of the chosen kinds
// (optionally only on paths holding a given text) fails once, or from then on, with a Windows
// error or a short write. Counting the matching calls lets a test run an operation with the
// fault at N = 1, 2, ... until the operation completes without reaching it.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/machine/file_system.h"

namespace plat {
namespace testing {

// Every kind of call a file system or an open file takes.
enum class FileOp : std::uint32_t {
  Open,
  Read,
  Write,  // WriteAt and Append
  Size,
  Truncate,
  Flush,
  Close,
  Rename,
  Remove,
  CreateFolder,
  RemoveFolder,
  ListFolder,
  Stat,
  FlushFolder,
  Lock,
};

const char* FileOpName(FileOp op);

// A set of FileOp kinds.
class FileOpSet {
 public:
  FileOpSet() = default;  // empty
  FileOpSet(std::initializer_list<FileOp> ops) {
    for (FileOp op : ops) {
      m_bits |= Bit(op);
    }
  }
  static FileOpSet All() {
    FileOpSet set;
    set.m_bits = ~std::uint32_t{0};
    return set;
  }
  // The calls that change what is stored: open, write, truncate, flush, close, rename, remove,
  // folder creation and removal, folder flush.
  static FileOpSet Changing() {
    return {FileOp::Open,         FileOp::Write,        FileOp::Truncate, FileOp::Flush,
            FileOp::Close,        FileOp::Rename,       FileOp::Remove,   FileOp::CreateFolder,
            FileOp::RemoveFolder, FileOp::FlushFolder};
  }
  bool Contains(FileOp op) const { return (m_bits & Bit(op)) != 0; }

 private:
  static std::uint32_t Bit(FileOp op) { return std::uint32_t{1} << static_cast<std::uint32_t>(op); }
  std::uint32_t m_bits = 0;
};

enum class FaultRepeat {
  Once,        // only the Nth matching call fails
  FromThenOn,  // the Nth matching call and every matching call after it fail
};

enum class FaultKind {
  Error,       // the call fails with `error` and does nothing
  ShortWrite,  // a write puts the first half of its bytes, then fails with `error`
  ShortRead,   // a read succeeds with only the first half of what it would have read
};

// One call as the hooks see it.
struct FileCall {
  FileOp op;
  std::string path;          // for Rename, the two names joined by a line feed
  std::uint64_t number = 0;  // 1-based count of matching calls since Arm()
};

struct FaultPlan {
  FileOpSet ops = FileOpSet::All();
  std::string path_contains;  // empty: every path
  std::uint64_t nth = 1;      // 1-based, among matching calls
  FaultRepeat repeat = FaultRepeat::Once;
  FaultKind kind = FaultKind::Error;
  WinError error = kErrorAccessDenied;  // 5; 32 (in use) and 112 (disk full) are the others used
  // Runs when the fault is reached, before it takes effect. A kill test raises SIGKILL here.
  std::function<void(const FileCall&)> on_fault;
};

// Thread-safe: the counters are kept under a mutex; hooks run outside it.
class FaultyFileSystem : public ForwardingFileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& target) : ForwardingFileSystem(target) {}

  // Sets the fault and restarts the counts.
  void Arm(FaultPlan plan);
  // No fault any more; calls matching the last plan are still counted.
  void Disarm();
  // Matching calls since Arm().
  std::uint64_t matching_calls() const;
  // Whether the Nth matching call has happened (the fault was reached at least once).
  bool fault_reached() const;
  // How many calls were made to fail.
  std::uint64_t faults_injected() const;
  // Runs before every call, matching or not, with number 0 (a test can block a thread here).
  void SetCallHook(std::function<void(const FileCall&)> hook);

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override;
  Result<EntryInfo> Stat(const std::string& path) override;
  Status FlushFolder(const std::string& path) override;
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockWait wait) override;

  // What Check() decided for one call.
  struct Decision {
    bool fail = false;
    FaultKind kind = FaultKind::Error;
    WinError error = kErrorSuccess;
  };
  // Counts a call and says whether it fails. Used by the files this object opens.
  Decision Check(FileOp op, const std::string& path);

 private:
  mutable std::mutex m_mutex;
  FaultPlan m_plan;
  bool m_armed = false;
  std::uint64_t m_matching = 0;
  std::uint64_t m_injected = 0;
  bool m_reached = false;
  std::function<void(const FileCall&)> m_call_hook;
};

}  // namespace testing
}  // namespace plat
