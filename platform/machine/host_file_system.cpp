// The POSIX file system. EINTR is retried here; errno is captured before anything else runs.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/machine/errno_status.h"
#include "platform/machine/file_system.h"

namespace plat {
namespace {

template <typename Call>
auto RetryOnInterrupt(Call call) -> decltype(call()) {
  decltype(call()) result;
  do {
    result = call();
  } while (result == -1 && errno == EINTR);
  return result;
}

class HostFile final : public File {
 public:
  HostFile(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}
  ~HostFile() override {
    if (m_fd >= 0) {
      ::close(m_fd);
    }
  }

  Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "read " + m_path);
    }
    std::size_t total = 0;
    auto* out = static_cast<char*>(buffer);
    while (total < n) {
      ssize_t got = RetryOnInterrupt(
          [&] { return ::pread(m_fd, out + total, n - total, static_cast<off_t>(offset + total)); });
      if (got < 0) {
        return StatusFromErrno(errno, "read", m_path);
      }
      if (got == 0) {
        break;
      }
      total += static_cast<std::size_t>(got);
    }
    return total;
  }

  Status WriteAt(std::uint64_t offset, const void* data, std::size_t n) override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "write " + m_path);
    }
    std::size_t total = 0;
    const auto* in = static_cast<const char*>(data);
    while (total < n) {
      ssize_t put = RetryOnInterrupt(
          [&] { return ::pwrite(m_fd, in + total, n - total, static_cast<off_t>(offset + total)); });
      if (put < 0) {
        return StatusFromErrno(errno, "write", m_path);
      }
      if (put == 0) {
        return Status::Error(kErrorDiskFull, "write " + m_path);
      }
      total += static_cast<std::size_t>(put);
    }
    return Status::Ok();
  }

  Status Append(const void* data, std::size_t n) override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "append " + m_path);
    }
    ssize_t put = RetryOnInterrupt([&] { return ::write(m_fd, data, n); });
    if (put < 0) {
      return StatusFromErrno(errno, "append", m_path);
    }
    if (static_cast<std::size_t>(put) != n) {
      return Status::Error(kErrorDiskFull, "append " + m_path);
    }
    return Status::Ok();
  }

  Result<std::uint64_t> Size() override {
    struct stat st;
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "size " + m_path);
    }
    if (::fstat(m_fd, &st) != 0) {
      return StatusFromErrno(errno, "size", m_path);
    }
    return static_cast<std::uint64_t>(st.st_size);
  }

  Status Truncate(std::uint64_t size) override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "truncate " + m_path);
    }
    if (RetryOnInterrupt([&] { return ::ftruncate(m_fd, static_cast<off_t>(size)); }) != 0) {
      return StatusFromErrno(errno, "truncate", m_path);
    }
    return Status::Ok();
  }

  Status Flush() override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "flush " + m_path);
    }
    if (RetryOnInterrupt([&] { return ::fsync(m_fd); }) != 0) {
      return StatusFromErrno(errno, "flush", m_path);
    }
    return Status::Ok();
  }

  Status Close() override {
    if (m_fd < 0) {
      return Status::Error(kErrorInvalidHandle, "close " + m_path);
    }
    int fd = m_fd;
    m_fd = -1;
    // A failed close may have lost written data; it is reported, never retried (the descriptor
    // is gone either way on Linux).
    if (::close(fd) != 0 && errno != EINTR) {
      return StatusFromErrno(errno, "close", m_path);
    }
    return Status::Ok();
  }

 private:
  int m_fd;
  std::string m_path;
};

class HostFileLock final : public FileLock {
 public:
  explicit HostFileLock(int fd) : m_fd(fd) {}
  ~HostFileLock() override { ::close(m_fd); }

 private:
  int m_fd;
};

class HostFileSystem final : public FileSystem {
 public:
  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    int flags = O_CLOEXEC;
    switch (mode) {
      case OpenMode::Read: flags |= O_RDONLY; break;
      case OpenMode::ReadWrite: flags |= O_RDWR; break;
      case OpenMode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
      case OpenMode::CreateNew: flags |= O_RDWR | O_CREAT | O_EXCL; break;
      case OpenMode::Append: flags |= O_RDWR | O_CREAT | O_APPEND; break;
    }
    int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), flags, 0600); });
    if (fd < 0) {
      int err = errno;
      if (err == EEXIST && mode == OpenMode::CreateNew) {
        return Status::Error(kErrorFileExists, "create " + path);
      }
      return StatusFromErrno(err, "open", path);
    }
    struct stat st;
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      return Status::Error(kErrorAccessDenied, "open " + path + " (a folder)");
    }
    return std::unique_ptr<File>(new HostFile(fd, path));
  }

  Status Rename(const std::string& from, const std::string& to) override {
    if (::rename(from.c_str(), to.c_str()) != 0) {
      return StatusFromErrno(errno, "rename", from + " -> " + to);
    }
    return Status::Ok();
  }

  Status Remove(const std::string& path) override {
    if (::unlink(path.c_str()) != 0) {
      return StatusFromErrno(errno, "delete", path);
    }
    return Status::Ok();
  }

  Status CreateFolder(const std::string& path) override {
    if (::mkdir(path.c_str(), 0700) != 0) {
      return StatusFromErrno(errno, "create folder", path);
    }
    return Status::Ok();
  }

  Status RemoveFolder(const std::string& path) override {
    if (::rmdir(path.c_str()) != 0) {
      int err = errno;
      return StatusFromErrno(err == EEXIST ? ENOTEMPTY : err, "remove folder", path);
    }
    return Status::Ok();
  }

  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) {
      return StatusFromErrno(errno, "list", path);
    }
    std::vector<FolderEntry> entries;
    errno = 0;
    while (struct dirent* ent = ::readdir(dir)) {
      if (std::strcmp(ent->d_name, ".") == 0 || std::strcmp(ent->d_name, "..") == 0) {
        continue;
      }
      FolderEntry entry;
      entry.name = ent->d_name;
      if (ent->d_type == DT_DIR) {
        entry.kind = EntryKind::Folder;
      } else if (ent->d_type == DT_REG) {
        entry.kind = EntryKind::File;
      } else {
        struct stat st;
        std::string full = path + "/" + entry.name;
        if (::stat(full.c_str(), &st) == 0) {
          entry.kind = S_ISDIR(st.st_mode) ? EntryKind::Folder
                       : S_ISREG(st.st_mode) ? EntryKind::File
                                             : EntryKind::Other;
        }
      }
      entries.push_back(std::move(entry));
    }
    int err = errno;
    ::closedir(dir);
    if (err != 0) {
      return StatusFromErrno(err, "list", path);
    }
    return entries;
  }

  Result<EntryInfo> Stat(const std::string& path) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      return StatusFromErrno(errno, "find", path);
    }
    EntryInfo info;
    info.kind = S_ISDIR(st.st_mode) ? EntryKind::Folder
                : S_ISREG(st.st_mode) ? EntryKind::File
                                      : EntryKind::Other;
    info.size_bytes = static_cast<std::uint64_t>(st.st_size);
    info.modified_unix_seconds = static_cast<std::int64_t>(st.st_mtime);
    info.device = static_cast<std::uint64_t>(st.st_dev);
    info.inode = static_cast<std::uint64_t>(st.st_ino);
    info.executable = (st.st_mode & S_IXUSR) != 0;
    return info;
  }

  Result<std::string> ResolveLinks(const std::string& path) override {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                         &std::free);
    if (resolved == nullptr) {
      return StatusFromErrno(errno, "resolve", path);
    }
    return std::string(resolved.get());
  }

  Status SetExecutable(const std::string& path, bool executable) override {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
      return StatusFromErrno(errno, "find", path);
    }
    // Only the owner's run right: files of the machine are the owner's alone (mode 0600).
    mode_t mode = (st.st_mode & 07777 & ~S_IXUSR) | (executable ? S_IXUSR : 0);
    if (::chmod(path.c_str(), mode) != 0) {
      return StatusFromErrno(errno, "set the run right of", path);
    }
    return Status::Ok();
  }

  Status FlushFolder(const std::string& path) override {
    int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); });
    if (fd < 0) {
      return StatusFromErrno(errno, "flush folder", path);
    }
    int rc = RetryOnInterrupt([&] { return ::fsync(fd); });
    int err = errno;
    ::close(fd);
    if (rc != 0) {
      return StatusFromErrno(err, "flush folder", path);
    }
    return Status::Ok();
  }

  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockWait wait) override {
    // Each lock gets its own open file description, so two locks conflict even inside one
    // process; fcntl locks would not.
    int fd = RetryOnInterrupt([&] { return ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); });
    if (fd < 0) {
      return StatusFromErrno(errno, "open lock", path);
    }
    int op = LOCK_EX | (wait == LockWait::NoWait ? LOCK_NB : 0);
    if (RetryOnInterrupt([&] { return ::flock(fd, op); }) != 0) {
      int err = errno;
      ::close(fd);
      if (err == EWOULDBLOCK) {
        return Status::Error(kErrorSharingViolation, "lock " + path);
      }
      return StatusFromErrno(err, "lock", path);
    }
    return std::unique_ptr<FileLock>(new HostFileLock(fd));
  }
};

}  // namespace

std::unique_ptr<FileSystem> NewHostFileSystem() { return std::make_unique<HostFileSystem>(); }

}  // namespace plat
