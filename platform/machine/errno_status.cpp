#include "platform/machine/errno_status.h"

#include <cerrno>

namespace plat {

WinError WinErrorFromErrno(int errno_value) {
  switch (errno_value) {
    case 0: return kErrorSuccess;
    case ENOENT: return kErrorFileNotFound;
    case ENOTDIR: return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return kErrorAccessDenied;
    case EBADF: return kErrorInvalidHandle;
    case ENOMEM: return kErrorNotEnoughMemory;
    case EEXIST: return kErrorAlreadyExists;
    case ENOTEMPTY: return kErrorDirNotEmpty;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kErrorDiskFull;
    case EMFILE:
    case ENFILE: return kErrorTooManyOpenFiles;
    case ENAMETOOLONG: return kErrorFilenameExcedRange;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK: return kErrorSharingViolation;
    case EINVAL: return kErrorInvalidParameter;
    case EIO: return kErrorGenFailure;
    case ELOOP: return kErrorBadPathname;
    case EXDEV: return kErrorNotSupported;
    default: return kErrorGenFailure;
  }
}

Status StatusFromErrno(int errno_value, const std::string& operation, const std::string& path) {
  return Status::Error(WinErrorFromErrno(errno_value), operation + " " + path);
}

}  // namespace plat
