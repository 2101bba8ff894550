// A per-process temporary root held by a lock: flock locks vanish with the last process holding
// them, however it ended, which makes them a liveness test that pid reuse cannot fool.
#include "platform/testing/process_temp_root.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace plat {
namespace testing {
namespace {

constexpr char kLivePrefix[] = "vexa-test-";
// A root is made under this name and renamed to the live one once its lock is held, so a sweep
// never sees a live root without its lock.
constexpr char kSetUpPrefix[] = "vexa-test-setup-";
constexpr char kOwnerFile[] = ".owner";
// A set-up folder is left alone for this long: its process may still be taking its lock.
constexpr auto kSetUpGrace = std::chrono::minutes(1);

std::string TempBase() {
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

bool StartsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

// Whether no process holds the root's lock any more. A folder still being set up may have its
// owner file before its lock is taken, so it counts only once it is older than the grace period.
bool Abandoned(const std::filesystem::path& root, bool set_up) {
  if (set_up) {
    std::error_code error;
    const auto modified = std::filesystem::last_write_time(root, error);
    if (error || std::filesystem::file_time_type::clock::now() - modified <= kSetUpGrace) {
      return false;
    }
  }
  const std::string owner = (root / kOwnerFile).string();
  const int fd = ::open(owner.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return set_up;  // a live root always has its owner file
  }
  const bool free_lock = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free_lock;
}

// The root of this process; removed at a normal exit by the process that made it.
class Root {
 public:
  Root() {
    const std::string base = TempBase();
    RemoveAbandonedTempRoots(base);
    std::string pattern = base + "/" + kSetUpPrefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("mkdtemp");
      std::abort();
    }
    const std::string owner = pattern + "/" + kOwnerFile;
    m_lock_fd = ::open(owner.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_lock_fd < 0 || ::flock(m_lock_fd, LOCK_EX | LOCK_NB) != 0) {
      std::perror("lock the test temporary root");
      std::abort();
    }
    m_path = base + "/" + kLivePrefix + pattern.substr(pattern.size() - 6);
    if (::rename(pattern.c_str(), m_path.c_str()) != 0) {
      std::perror("rename the test temporary root");
      std::abort();
    }
    m_owner_pid = ::getpid();
  }
  ~Root() {
    // A forked child that exits normally must not take its parent's folder.
    if (::getpid() == m_owner_pid) {
      std::error_code ignored;
      std::filesystem::remove_all(m_path, ignored);
    }
    ::close(m_lock_fd);
  }
  Root(const Root&) = delete;
  Root& operator=(const Root&) = delete;

  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
  int m_lock_fd = -1;
  pid_t m_owner_pid = 0;
};

}  // namespace

int RemoveAbandonedTempRoots(const std::string& base) {
  int removed = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    const std::string name = entry.path().filename().string();
    const bool set_up = StartsWith(name, kSetUpPrefix);
    if (!StartsWith(name, kLivePrefix) || !entry.is_directory(error) || entry.is_symlink(error)) {
      continue;
    }
    if (Abandoned(entry.path(), set_up)) {
      std::error_code ignored;
      if (std::filesystem::remove_all(entry.path(), ignored) > 0) {
        ++removed;
      }
    }
  }
  return removed;
}

const std::string& ProcessTempRoot() {
  // The process's one root: made on first use, removed at exit.
  static const Root root;
  return root.path();
}

}  // namespace testing
}  // namespace plat
