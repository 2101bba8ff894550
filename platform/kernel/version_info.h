// File version resources of the emulated machine (GetFileVersionInfoSizeA, GetFileVersionInfoA,
// VerQueryValueA). The suite's files are ELF, which has no resource section, so the version
// record is an ELF note (owner "VEXA", type 1) written into every deliverable at build time:
// text lines "key=value", where "Translation" lists language and code page pairs as 8 hex
// digits each, separated by blanks, and "StringFileInfo\<pair>\<name>" gives a string value.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/win_types.h"

namespace plat {

constexpr char kVersionNoteOwner[] = "VEXA";
constexpr DWORD kVersionNoteType = 1;

// The size of the version block of the file at windows_path, or 0 (last error
// ERROR_RESOURCE_TYPE_NOT_FOUND, 1813, when the file carries no version note; the file error
// when it cannot be read). handle is set to 0 when given.
DWORD GetFileVersionInfoSizeA(const char* windows_path, DWORD* handle);
// Copies the version block into data (size bytes, at least what GetFileVersionInfoSizeA
// answered). FALSE when the file has no note or the buffer is too small.
BOOL GetFileVersionInfoA(const char* windows_path, DWORD handle, DWORD size, void* data);
// Looks a value up in a block from GetFileVersionInfoA: "\VarFileInfo\Translation" gives the
// pairs (a WORD language and a WORD code page each; *length in bytes), and
// "\StringFileInfo\040904b0\ProductVersion" a zero-terminated string inside the block
// (*length in characters with the zero). The pair is hex, the names compare without regard to
// case. FALSE when there is no such value.
BOOL VerQueryValueA(const void* block, const char* sub_block, void** buffer, UINT* length);

// The note text of an ELF image held in a host file, for the version calls and the tests.
// kErrorResourceTypeNotFound when the file is not ELF or holds no version note.
constexpr WinError kErrorResourceTypeNotFound = 1813;
Result<std::string> ReadVersionNote(const std::string& host_path);

// Builds the text of a version note (the build writes the same shape): one pair and its values.
std::string FormatVersionNote(const std::string& translation,
                              const std::vector<std::pair<std::string, std::string>>& values);

}  // namespace plat
