// The file-system service: the only door from the suite to the host's files. Paths here are
// host paths (already resolved from Windows paths by the machine). Tests replace the service
// with a forwarding fake that fails, short-writes or "crashes" chosen calls.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

// An open file. Not thread-safe; one owner at a time.
class File {
 public:
  File() = default;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  // Closes silently if Close() was not called; callers that wrote must call Close() and check it.
  virtual ~File() = default;

  // Reads up to n bytes at offset; the result is the count read, short only at end of file.
  virtual Result<std::size_t> ReadAt(std::uint64_t offset, void* buffer, std::size_t n) = 0;
  // Writes all n bytes at offset, or fails (a short write is an error: disk full).
  virtual Status WriteAt(std::uint64_t offset, const void* data, std::size_t n) = 0;
  // Appends all n bytes at the end in one write (O_APPEND: whole records interleave between
  // processes).
  virtual Status Append(const void* data, std::size_t n) = 0;
  virtual Result<std::uint64_t> Size() = 0;
  virtual Status Truncate(std::uint64_t size) = 0;
  // Makes what was written durable (fsync).
  virtual Status Flush() = 0;
  // Closes the file; a failing close is reported. Further calls fail with kErrorInvalidHandle.
  virtual Status Close() = 0;
};

enum class OpenMode {
  Read,            // existing file, read only
  ReadWrite,       // existing file, read and write
  CreateTruncate,  // create or truncate, read and write ("wb")
  CreateNew,       // create; fails with kErrorFileExists when it exists
  Append,          // create if missing, writes go to the end ("a+b")
};

enum class EntryKind { File, Folder, Other };

struct EntryInfo {
  EntryKind kind = EntryKind::Other;
  std::uint64_t size_bytes = 0;
  std::int64_t modified_unix_seconds = 0;
  // Which file it is: two paths with the same device and inode name one file.
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  // The owner may run it as a program.
  bool executable = false;
};

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::Other;
};

// A held advisory lock. Released when destroyed. Locks conflict between two holders even in one
// process (flock on separate open file descriptions), and vanish when the holder dies.
class FileLock {
 public:
  FileLock() = default;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  virtual ~FileLock() = default;
};

enum class LockWait { NoWait, Block };

class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // Opens path in mode. Errors: kErrorFileNotFound, kErrorPathNotFound, kErrorAccessDenied,
  // kErrorFileExists (CreateNew), kErrorAccessDenied for a folder.
  virtual Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) = 0;
  // Atomically replaces to with from (POSIX rename).
  virtual Status Rename(const std::string& from, const std::string& to) = 0;
  // Removes a file (not a folder).
  virtual Status Remove(const std::string& path) = 0;
  // Creates one folder level with mode 0700; kErrorAlreadyExists when it exists.
  virtual Status CreateFolder(const std::string& path) = 0;
  // Removes an empty folder; kErrorDirNotEmpty otherwise.
  virtual Status RemoveFolder(const std::string& path) = 0;
  // The entries of a folder, without "." and "..", in no particular order.
  virtual Result<std::vector<FolderEntry>> ListFolder(const std::string& path) = 0;
  // What path is (links followed); kErrorFileNotFound when nothing is there.
  virtual Result<EntryInfo> Stat(const std::string& path) = 0;
  // Where path leads: absolute, every link followed, no "." or ".." (realpath). Errors:
  // kErrorFileNotFound or kErrorPathNotFound when a component (or a link's target) is missing.
  virtual Result<std::string> ResolveLinks(const std::string& path) = 0;
  // Makes the creations, renames and removals inside the folder durable.
  virtual Status FlushFolder(const std::string& path) = 0;
  // Lets the owner run the file as a program, or not (a copied program stays one).
  virtual Status SetExecutable(const std::string& path, bool executable) = 0;
  // Takes an exclusive lock on the lock file at path (created with mode 0600 when missing).
  // NoWait fails at once with kErrorSharingViolation when another holder has it.
  virtual Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockWait wait) = 0;
};

// The host implementation (POSIX). One instance can be shared by all threads.
std::unique_ptr<FileSystem> NewHostFileSystem();

// Passes every call to a target; a test double overrides only the calls it disturbs.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& target) : m_target(target) {}

  Result<std::unique_ptr<File>> Open(const std::string& path, OpenMode mode) override {
    return m_target.Open(path, mode);
  }
  Status Rename(const std::string& from, const std::string& to) override {
    return m_target.Rename(from, to);
  }
  Status Remove(const std::string& path) override { return m_target.Remove(path); }
  Status CreateFolder(const std::string& path) override { return m_target.CreateFolder(path); }
  Status RemoveFolder(const std::string& path) override { return m_target.RemoveFolder(path); }
  Result<std::vector<FolderEntry>> ListFolder(const std::string& path) override {
    return m_target.ListFolder(path);
  }
  Result<EntryInfo> Stat(const std::string& path) override { return m_target.Stat(path); }
  Result<std::string> ResolveLinks(const std::string& path) override {
    return m_target.ResolveLinks(path);
  }
  Status FlushFolder(const std::string& path) override { return m_target.FlushFolder(path); }
  Status SetExecutable(const std::string& path, bool executable) override {
    return m_target.SetExecutable(path, executable);
  }
  Result<std::unique_ptr<FileLock>> Lock(const std::string& path, LockWait wait) override {
    return m_target.Lock(path, wait);
  }

 protected:
  FileSystem& target() { return m_target; }

 private:
  FileSystem& m_target;
};

// Reads the whole file at path.
Result<std::string> ReadWholeFile(FileSystem& fs, const std::string& path);
// Writes data to path through a temporary file beside it: write, flush, rename, flush the
// folder. Either the old or the new content survives a crash.
Status WriteFileAtomically(FileSystem& fs, const std::string& path, const void* data,
                           std::size_t n);

// Deletes the file, link or folder (with everything in it) at path. A link is removed, never
// followed, so the delete cannot reach outside the tree. Goes on past failures so that as little
// as possible is left; the result is the first failure.
Status DeleteTree(FileSystem& fs, const std::string& path);

// The folder part of a host path ("/a/b" for "/a/b/c"; "/" for "/c"; "." for "c").
std::string HostParentFolder(const std::string& path);

}  // namespace plat
