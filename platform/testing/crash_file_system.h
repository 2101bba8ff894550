// A file system that can lose power. It passes every call to a real file system and keeps, on
// the side, what a power cut would leave of each file it has seen, so a test can "crash" in the
// middle of an operation and reopen to check what survived.
//
// Method. Each file the wrapper meets is a node (an inode). A node keeps its durable content:
// what was on disk when the wrapper first met it, replaced by the whole current content each time
// File::Flush succeeds. Truncation (opening with CreateTruncate, File::Truncate) is taken as
// durable at once, because a journaling file system commits that metadata ahead of the data; so
// rewriting a file in place shows its real danger. Names are tracked twice: the live names
// (path -> node) follow every create, rename and remove; the durable names take the live ones
// only for the paths of a folder that FlushFolder flushed. Folders created since the last flush
// of their parent are not durable either.
//
// A test arms a crash at the Nth flush (File::Flush or FlushFolder): that flush and every later
// call that opens, reads, writes, renames, removes or flushes fails with kErrorGenFailure without
// reaching the disk, as if the machine had stopped just before it (Stat and ListFolder still
// answer, so paths resolve). ApplyCrash() then rewrites the real files to the durable state: each durable
// name gets its node's durable content, every other name the wrapper knows of is removed, and
// non-durable folders are removed with what they hold. In CrashMode::TornWrite a node whose
// current content differs from its durable content gets one sector of the pending change torn:
// the first 512-byte block that differs is written half with the new bytes and half with garbage,
// as a device that lost power mid-write can leave it.
//
// Limits: only paths the wrapper saw are rewritten; data written through handles opened before
// the wrapper existed is not tracked; hard links are not modelled; removing a folder is taken as
// durable at once. ApplyCrash reads and writes
// whole files, so it suits test-sized stores.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/machine/file_system.h"

namespace plat {
namespace testing {

enum class CrashMode {
  DropUnflushed,  // every change not made durable is lost
  TornWrite,      // as DropUnflushed, but one sector of each pending change lands torn
};

// "DropUnflushed" or "TornWrite"; PrintTo lets GoogleTest show a parameter by name.
const char* CrashModeName(CrashMode mode);
inline void PrintTo(CrashMode mode, std::ostream* os) { *os << CrashModeName(mode); }

// Thread-safe: the shadow state is kept under a mutex.
class CrashFileSystem : public ForwardingFileSystem {
 public:
  explicit CrashFileSystem(FileSystem& target) : ForwardingFileSystem(target) {}

  // The nth flush from now (1-based) and everything after it fail; 0 disarms.
  void CrashAtFlush(std::uint64_t nth);
  // Flushes (file and folder) that reached the disk since the last CrashAtFlush or ApplyCrash.
  std::uint64_t flushes() const;
  // Whether the armed crash has happened.
  bool crashed() const;
  // Puts the real files into the state a power cut leaves (see the method above), then forgets
  // everything: the disk as it now is counts as durable, and no crash is armed. Files opened
  // before it keep failing.
  Status ApplyCrash(CrashMode mode);

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override;
  Status Rename(const std::string& from, const std::string& to) override;
  Status Remove(const std::string& path) override;
  Status CreateFolder(const std::string& path) override;
  Status RemoveFolder(const std::string& path) override;
  Status FlushFolder(const std::string& path) override;

  // Used by the files this object opens.
  bool Dead(std::uint64_t generation) const;
  Status FlushFile(std::uint64_t generation, int node, File& inner);
  void TruncateNode(std::uint64_t generation, int node, std::uint64_t size);

 private:
  struct Node {
    std::string durable;
  };

  // Requires: m_mutex held. Records path's current state as durable when it is new to us.
  void Meet(const std::string& path);
  // Requires: m_mutex held. Counts a flush; false when the crash happens at it.
  bool CountFlush();
  Status DeadStatus(const std::string& what) const;

  mutable std::mutex m_mutex;
  std::vector<Node> m_nodes;
  std::map<std::string, int> m_live;     // path -> node, -1 for no file
  std::map<std::string, int> m_durable;  // path -> node, -1 for no file
  std::set<std::string> m_new_folders;   // created, parent not flushed since
  std::uint64_t m_crash_at = 0;
  std::uint64_t m_flushes = 0;
  bool m_crashed = false;
  // Files opened in an earlier generation (before an ApplyCrash) stay dead.
  std::uint64_t m_generation = 0;
};

}  // namespace testing
}  // namespace plat
