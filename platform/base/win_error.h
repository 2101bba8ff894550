// Windows error codes that the emulated machine reports. Components print some of them in
// their messages ("access denied (5)"), so the numbers are the Windows ones.
#pragma once

#include <cstdint>

namespace plat {

using WinError = std::uint32_t;

constexpr WinError kErrorSuccess = 0;
constexpr WinError kErrorInvalidFunction = 1;
constexpr WinError kErrorFileNotFound = 2;
constexpr WinError kErrorPathNotFound = 3;
constexpr WinError kErrorTooManyOpenFiles = 4;
constexpr WinError kErrorAccessDenied = 5;
constexpr WinError kErrorInvalidHandle = 6;
constexpr WinError kErrorNotEnoughMemory = 8;
constexpr WinError kErrorInvalidData = 13;
constexpr WinError kErrorWriteFault = 29;
constexpr WinError kErrorReadFault = 30;
constexpr WinError kErrorGenFailure = 31;
constexpr WinError kErrorSharingViolation = 32;
constexpr WinError kErrorLockViolation = 33;
constexpr WinError kErrorHandleEof = 38;
constexpr WinError kErrorNotSupported = 50;
constexpr WinError kErrorFileExists = 80;
constexpr WinError kErrorInvalidParameter = 87;
constexpr WinError kErrorDiskFull = 112;
constexpr WinError kErrorInsufficientBuffer = 122;
constexpr WinError kErrorInvalidName = 123;
constexpr WinError kErrorDirNotEmpty = 145;
constexpr WinError kErrorBadPathname = 161;
constexpr WinError kErrorAlreadyExists = 183;
constexpr WinError kErrorFilenameExcedRange = 206;
constexpr WinError kErrorMoreData = 234;
constexpr WinError kWaitTimeout = 258;
constexpr WinError kErrorNoMoreItems = 259;
constexpr WinError kErrorDirectory = 267;
constexpr WinError kErrorBadFileType = 222;
constexpr WinError kErrorBadKey = 1010;          // ERROR_BADKEY: registry key or value of the wrong shape
constexpr WinError kErrorRegistryCorrupt = 1015;  // ERROR_REGISTRY_CORRUPT: a hive file is damaged
constexpr WinError kErrorKeyDeleted = 1018;      // ERROR_KEY_DELETED: key marked for deletion
constexpr WinError kErrorChildMustBeVolatile = 1021;
constexpr WinError kErrorCancelled = 1223;
constexpr WinError kErrorInvalidWindowHandle = 1400;
constexpr WinError kErrorInvalidThreadId = 1444;

// The Windows names of the codes, for Windows-shaped callers that compare an LSTATUS or the last
// error with them ("if (rc != ERROR_SUCCESS)"). Signed, as Windows defines them, so comparing
// either an LSTATUS or a DWORD with them draws no warning.
constexpr std::int32_t ERROR_SUCCESS = 0;
constexpr std::int32_t ERROR_FILE_NOT_FOUND = 2;
constexpr std::int32_t ERROR_PATH_NOT_FOUND = 3;
constexpr std::int32_t ERROR_ACCESS_DENIED = 5;
constexpr std::int32_t ERROR_INVALID_HANDLE = 6;
constexpr std::int32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr std::int32_t ERROR_INVALID_PARAMETER = 87;
constexpr std::int32_t ERROR_BAD_PATHNAME = 161;
constexpr std::int32_t ERROR_ALREADY_EXISTS = 183;
constexpr std::int32_t ERROR_MORE_DATA = 234;
constexpr std::int32_t ERROR_NO_MORE_ITEMS = 259;
constexpr std::int32_t ERROR_REGISTRY_CORRUPT = 1015;
constexpr std::int32_t ERROR_KEY_DELETED = 1018;
constexpr std::int32_t ERROR_INVALID_THREAD_ID = 1444;

// Short English description of a code, as the system's message table would give it.
const char* WinErrorText(WinError code);

}  // namespace plat
