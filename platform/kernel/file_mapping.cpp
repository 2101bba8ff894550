// A named object is an exclusive flock on a lock file in the machine's run/ folder. flock belongs
// to the open file description, so a second holder conflicts even inside the same process, and
// the kernel drops it when the holder's process dies. The lock file is never removed: removing it
// while a contender has it open would let two holders lock two different files.
#include "platform/kernel/file_mapping.h"

#include <memory>

#include "platform/machine/file_system.h"
#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"

namespace plat {
namespace {

// Longer file names than this do not fit a Linux directory entry with the prefix and suffix.
constexpr std::size_t kMaxLockFileName = 250;

class FileMapping final : public KernelObject {
 public:
  // lock: the held lock of a newly created named object; null for an unnamed mapping or for a
  // handle to an object that another holder keeps.
  explicit FileMapping(std::unique_ptr<FileLock> lock) : m_lock(std::move(lock)) {}
  const char* KindName() const override { return "file mapping"; }

 private:
  std::unique_ptr<FileLock> m_lock;
};

bool IsPlainNameByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

HANDLE Fail(WinError code) {
  SetLastError(code);
  return nullptr;
}

HANDLE Succeed(std::unique_ptr<FileLock> lock, WinError last_error) {
  HANDLE handle = ProcessHandles().Insert(std::make_shared<FileMapping>(std::move(lock)));
  SetLastError(last_error);
  return handle;
}

}  // namespace

std::string NamedObjectLockPath(const std::string& run_folder, const std::string& name) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string file = "object-";
  for (char c : name) {
    if (IsPlainNameByte(c)) {
      file.push_back(c);
    } else {
      auto byte = static_cast<unsigned char>(c);
      file.push_back('%');
      file.push_back(kHex[byte >> 4]);
      file.push_back(kHex[byte & 0xF]);
    }
  }
  return run_folder + "/" + file + ".lock";
}

HANDLE CreateFileMappingA(HANDLE file, SECURITY_ATTRIBUTES* /*security*/, DWORD protect,
                          DWORD maximum_size_high, DWORD maximum_size_low, const char* name) {
  if (file != INVALID_HANDLE_VALUE) {
    return Fail(kErrorInvalidHandle);
  }
  if ((protect != PAGE_READONLY && protect != PAGE_READWRITE) ||
      (maximum_size_high == 0 && maximum_size_low == 0)) {
    return Fail(kErrorInvalidParameter);
  }
  if (name == nullptr || *name == '\0') {
    return Succeed(nullptr, kErrorSuccess);
  }
  Machine& machine = CurrentMachine();
  std::string path = NamedObjectLockPath(machine.RunFolder(), name);
  if (path.size() - machine.RunFolder().size() > kMaxLockFileName) {
    return Fail(kErrorFilenameExcedRange);
  }
  auto lock = machine.fs().Lock(path, LockWait::NoWait);
  if (lock.ok()) {
    return Succeed(std::move(lock.value()), kErrorSuccess);
  }
  if (lock.status().Is(kErrorSharingViolation)) {
    return Succeed(nullptr, kErrorAlreadyExists);
  }
  return Fail(lock.status().code());
}

}  // namespace plat
