#include "platform/base/win_error.h"

namespace plat {

const char* WinErrorText(WinError code) {
  switch (code) {
    case kErrorSuccess: return "success";
    case kErrorInvalidFunction: return "invalid function";
    case kErrorFileNotFound: return "file not found";
    case kErrorPathNotFound: return "path not found";
    case kErrorTooManyOpenFiles: return "too many open files";
    case kErrorAccessDenied: return "access denied";
    case kErrorInvalidHandle: return "invalid handle";
    case kErrorNotEnoughMemory: return "not enough memory";
    case kErrorInvalidData: return "invalid data";
    case kErrorWriteFault: return "write fault";
    case kErrorReadFault: return "read fault";
    case kErrorGenFailure: return "device failure";
    case kErrorSharingViolation: return "in use";
    case kErrorLockViolation: return "locked";
    case kErrorHandleEof: return "end of file";
    case kErrorNotSupported: return "not supported";
    case kErrorFileExists: return "file exists";
    case kErrorInvalidParameter: return "invalid parameter";
    case kErrorDiskFull: return "disk full";
    case kErrorInsufficientBuffer: return "buffer too small";
    case kErrorInvalidName: return "invalid name";
    case kErrorDirNotEmpty: return "folder not empty";
    case kErrorBadPathname: return "bad path name";
    case kErrorAlreadyExists: return "already exists";
    case kErrorFilenameExcedRange: return "name too long";
    case kErrorMoreData: return "more data";
    case kWaitTimeout: return "timed out";
    case kErrorNoMoreItems: return "no more items";
    case kErrorDirectory: return "not a folder";
    case kErrorBadFileType: return "bad file type";
    case kErrorBadKey: return "bad registry key or value";
    case kErrorRegistryCorrupt: return "registry damaged";
    case kErrorKeyDeleted: return "key deleted";
    case kErrorCancelled: return "cancelled";
    default: return "error";
  }
}

}  // namespace plat
