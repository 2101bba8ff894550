// The mail button's whole-file functions, its copy of the product's registry scheme (with the
// reader only it has, for the remembered save folder DefaultSavePath) and the path and URL
// splitters its dialogs use. Paths are Windows paths (GBK) on the current machine.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/machine/file_system.h"
#include "platform/registry/registry_api.h"

namespace dorvik {

// The whole file in 1024-byte blocks; "" when it cannot be opened.
std::string ReadFileToString(const std::string& path);

// Replaces the file's content with data. Data over 100000000 bytes are refused (0, nothing
// opened, nothing shown); a file that cannot be opened shows "open fail" with the path as
// caption and gives 0. Otherwise the count written (0 for empty data, or when the write failed).
unsigned int WriteStringToFile(const std::string& data, const std::string& path);

// The file at a Windows path of the machine, opened through its file system; nullptr when it
// cannot be resolved or opened.
std::unique_ptr<plat::File> OpenFile(const std::string& path, plat::OpenMode mode);

// The whole file read at once by its size; "" when it is missing, empty or unreadable.
std::string ReadWholeFile(const std::string& path);

// The same read into room the caller gives, so that a large file can go straight into the block
// it is sent in: place is called once, with the file's size, for a file that is not empty, and
// returns room for that many bytes, or nullptr when it has none. Returns the bytes read; 0 when
// the file is missing, empty or unreadable, or place gave no room.
std::size_t ReadWholeFileInto(const std::string& path,
                              const std::function<char*(std::size_t size)>& place);

// Writes data as the REG_EXPAND_SZ value (no zero byte) of "SOFTWARE\QRN\VEXA[\subkey]" under
// GetDataRootKey(GetOSName()), creating the key. 0 written; -1 data over 1024 bytes or the key
// cannot be created or opened; -2 the value cannot be set.
int WriteProductValue(const std::string& value_name, const std::string& data,
                      const std::string& subkey);

// Reads that value, whatever its type, into data (exactly the stored bytes). 0 read; -1 the key
// cannot be created or opened; -3 the value is missing or longer than 1024 bytes (data empty).
int ReadProductValue(const std::string& value_name, std::string& data, const std::string& subkey);

// As the product's scheme, except that on NT "Windows XP OVER" needs a major version of 5 or
// more and a minor version of 2 or more: 6.0, 6.1 and 10.0 are "Unknown".
std::string GetOSName();
// HKEY_LOCAL_MACHINE for "Windows NT", "Windows 95", "Windows 98", "Windows Me" and "Win32s";
// HKEY_CURRENT_USER otherwise.
plat::HKEY GetDataRootKey(const std::string& os_name);

// directory: the text up to and with the last "\" or "/"; name: the rest, cut before the first
// of \ / : ? < > | ". Scans GBK characters, so trail bytes are never taken for separators.
void SplitPath(const std::string& path, std::string& directory, std::string& name);

// host: the text between the scheme ("http://" or "https://" at the start, any case) and the
// first "/", an explicit port included; path: the text after that "/". An empty URL or one with
// no "/" after the host leaves host and path as they were.
void SplitUrl(const std::string& url, std::string& host, std::string& path);

// The leading decimal number of text (blanks, sign and digits, as the C library reads it; 0
// without digits), held to the range of an int as the Windows library holds it.
int ReadDecimal(const std::string& text);

// Whether url's scheme at its start is https (any case).
bool IsHttpsUrl(const std::string& url);

}  // namespace dorvik
