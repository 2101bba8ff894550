// Files through the machine's file service, values through the emulated registry.
#include "mailbutton/file_helpers.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>

#include "platform/machine/file_system.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace dorvik {
namespace {

constexpr std::size_t kMaxWriteBytes = 100000000;
// The same limit serves both ways: writes longer than this give -1, and the read buffer has this
// size, so a longer stored value fails the query and gives -3.
constexpr std::size_t kMaxValueBytes = 1024;
constexpr char kProductKey[] = "SOFTWARE\\QRN\\VEXA";

// Always appends a backslash and the subkey: "sub" gives "SOFTWARE\QRN\VEXA\sub", and an empty
// subkey leaves the key ending in a backslash.
std::string ProductKeyName(const std::string& subkey) {
  std::string key = kProductKey;
  if (key.back() != '\\') {
    key += '\\';
  }
  return key + subkey;
}

// Only text is lowered, so prefix must be written in lower case; a text shorter than prefix fails
// at the index check.
bool StartsWithNoCase(const std::string& text, const char* prefix) {
  std::size_t i = 0;
  for (; prefix[i] != '\0'; ++i) {
    if (i >= text.size() || std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace

// The Windows path is first resolved to a host path, so spellings such as "C:\Mail\..\a.bin" and
// "c:\A.BIN" reach one file; either failure gives nullptr and the caller cannot tell which.
std::unique_ptr<plat::File> OpenFile(const std::string& path, plat::OpenMode mode) {
  plat::Machine& machine = plat::CurrentMachine();
  plat::Result<std::string> host_path = machine.ResolvePath(path);
  if (!host_path.ok()) {
    return nullptr;
  }
  plat::Result<std::unique_ptr<plat::File>> file = machine.fs().Open(host_path.value(), mode);
  if (!file.ok()) {
    return nullptr;
  }
  return std::move(file.value());
}

std::string ReadFileToString(const std::string& path) {
  std::unique_ptr<plat::File> file = OpenFile(path, plat::OpenMode::Read);
  if (!file) {
    return "";
  }
  std::string result;
  char block[1024];
  std::uint64_t offset = 0;
  // Reads until a block comes back short, so a file of exactly 1024 bytes takes a second read that
  // returns 0; a read error ends the loop with what was read so far.
  while (true) {
    plat::Result<std::size_t> got = file->ReadAt(offset, block, sizeof(block));
    if (!got.ok()) {
      break;
    }
    result.append(block, got.value());
    offset += got.value();
    if (got.value() < sizeof(block)) {
      break;
    }
  }
  (void)file->Close();
  return result;
}

unsigned int WriteStringToFile(const std::string& data, const std::string& path) {
  if (data.size() > kMaxWriteBytes) {
    return 0;
  }
  std::unique_ptr<plat::File> file = OpenFile(path, plat::OpenMode::CreateTruncate);
  if (!file) {
    plat::MessageBoxA(nullptr, "open fail", path.c_str(), plat::MB_OK);
    return 0;
  }
  // Both the write and the close must succeed before the count is returned.
  plat::Status written = file->WriteAt(0, data.data(), data.size());
  plat::Status closed = file->Close();
  if (!written.ok() || !closed.ok()) {
    return 0;
  }
  // The size fits an unsigned int, since it is at most 100000000.
  return static_cast<unsigned int>(data.size());
}

std::string ReadWholeFile(const std::string& path) {
  std::string result;
  // Resizes result to the file's size and hands out its buffer; bad_alloc becomes nullptr, so
  // nothing is read. The resize that follows trims a short read, and 0 gives "".
  std::size_t got = ReadWholeFileInto(path, [&result](std::size_t size) -> char* {
    try {
      result.resize(size);
    } catch (const std::bad_alloc&) {
      return nullptr;
    }
    return &result[0];
  });
  result.resize(got);
  return result;
}

std::size_t ReadWholeFileInto(const std::string& path,
                              const std::function<char*(std::size_t size)>& place) {
  std::unique_ptr<plat::File> file = OpenFile(path, plat::OpenMode::Read);
  if (!file) {
    return 0;
  }
  std::size_t read_bytes = 0;
  plat::Result<std::uint64_t> size = file->Size();
  // A failed size query or an empty file never calls place.
  if (size.ok() && size.value() > 0) {
    char* room = place(static_cast<std::size_t>(size.value()));
    if (room != nullptr) {
      try {
        plat::Result<std::size_t> got =
            file->ReadAt(0, room, static_cast<std::size_t>(size.value()));
        // A failed read counts as 0 bytes, even if part of room was filled.
        read_bytes = got.ok() ? got.value() : 0;
      } catch (const std::bad_alloc&) {
        read_bytes = 0;
      }
    }
  }
  (void)file->Close();
  return read_bytes;
}

int WriteProductValue(const std::string& value_name, const std::string& data,
                      const std::string& subkey) {
  if (data.size() > kMaxValueBytes) {
    return -1;
  }
  // The value is stored without a terminating zero: "C:\Mail\" is stored as 8 bytes.
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyExA(GetDataRootKey(GetOSName()), ProductKeyName(subkey).c_str(), 0,
                            nullptr, plat::REG_OPTION_NON_VOLATILE, plat::KEY_ALL_ACCESS,
                            nullptr, &key, nullptr) != 0) {
    return -1;
  }
  plat::LSTATUS set = plat::RegSetValueExA(key, value_name.c_str(), 0, plat::REG_EXPAND_SZ,
                                           reinterpret_cast<const plat::BYTE*>(data.data()),
                                           static_cast<plat::DWORD>(data.size()));
  plat::RegCloseKey(key);
  return set == 0 ? 0 : -2;
}

int ReadProductValue(const std::string& value_name, std::string& data, const std::string& subkey) {
  data.clear();
  plat::HKEY key = nullptr;
  // Opens the key as the write does, creating it when it is missing, but asks only for read
  // access.
  if (plat::RegCreateKeyExA(GetDataRootKey(GetOSName()), ProductKeyName(subkey).c_str(), 0,
                            nullptr, plat::REG_OPTION_NON_VOLATILE, plat::KEY_READ, nullptr, &key,
                            nullptr) != 0) {
    return -1;
  }
  char buffer[kMaxValueBytes];
  plat::DWORD size = sizeof(buffer);
  plat::DWORD type = 0;
  // size goes in as the buffer size and comes back as the stored length; a value over 1024 bytes
  // fails the query, and data, cleared above, stays empty.
  plat::LSTATUS read = plat::RegQueryValueExA(key, value_name.c_str(), nullptr, &type,
                                              reinterpret_cast<plat::BYTE*>(buffer), &size);
  plat::RegCloseKey(key);
  if (read != 0) {
    return -3;
  }
  data.assign(buffer, size);
  return 0;
}

// NT 6.1 is major 6, not 5.x, with minor 1 below 2, so it gives "Unknown"; 6.2 gives "Windows XP
// OVER"; 10.0 gives "Unknown".
std::string GetOSName() {
  plat::WindowsVersion version = plat::CurrentMachine().windows_version();
  if (!version.available) {
    return "Unknown";
  }
  switch (version.platform) {
    case plat::WindowsVersion::kWin32s:
      return "Win32s";
    case plat::WindowsVersion::kWindows9x:
      if (version.major != 4) {
        return "Unknown";
      }
      switch (version.minor) {
        case 0:
          return "Windows 95";
        case 10:
          return "Windows 98";
        case 90:
          return "Windows Me";
        default:
          return "Unknown";
      }
    case plat::WindowsVersion::kWindowsNT:
      if (version.major <= 4) {
        return "Windows NT";
      }
      if (version.major == 5 && version.minor == 0) {
        return "Windows 2000";
      }
      if (version.major == 5 && version.minor == 1) {
        return "Windows XP";
      }
      // Reached for 5.2 and above, or for any major of 6 or more, but only when the minor is 2 or
      // more.
      if (version.minor >= 2) {
        return "Windows XP OVER";
      }
      return "Unknown";
    default:
      return "Unknown";
  }
}

// "Unknown" and both XP names fall through to the current user.
plat::HKEY GetDataRootKey(const std::string& os_name) {
  if (os_name == "Windows NT" || os_name == "Windows 95" || os_name == "Windows 98" ||
      os_name == "Windows Me" || os_name == "Win32s") {
    return plat::HKEY_LOCAL_MACHINE;
  }
  return plat::HKEY_CURRENT_USER;
}

void SplitPath(const std::string& path, std::string& directory, std::string& name) {
  std::size_t cut = 0;
  // Steps a whole GBK character at a time, so a trail byte 0x5C is never taken for a separator;
  // cut ends just after the last separator.
  for (std::size_t i = 0; i < path.size(); i += plat::GbkCharLength(path, i)) {
    if (path[i] == '\\' || path[i] == '/') {
      cut = i + 1;
    }
  }
  directory = path.substr(0, cut);
  name = path.substr(cut);
  // The name is cut at its first forbidden character: "a:b.txt" gives "a".
  for (std::size_t i = 0; i < name.size(); i += plat::GbkCharLength(name, i)) {
    char c = name[i];
    if (c == '\\' || c == '/' || c == ':' || c == '?' || c == '<' || c == '>' || c == '|' ||
        c == '"') {
      name.erase(i);
      break;
    }
  }
}

int ReadDecimal(const std::string& text) {
  // strtoll reads leading blanks, a sign and digits; the result is then clamped, so "3000000000"
  // gives INT_MAX.
  long long value = std::strtoll(text.c_str(), nullptr, 10);
  if (value > INT_MAX) {
    return INT_MAX;
  }
  if (value < INT_MIN) {
    return INT_MIN;
  }
  return static_cast<int>(value);
}

bool IsHttpsUrl(const std::string& url) { return StartsWithNoCase(url, "https://"); }

void SplitUrl(const std::string& url, std::string& host, std::string& path) {
  if (url.empty()) {
    return;
  }
  std::string rest = url;
  if (StartsWithNoCase(rest, "http://")) {
    rest.erase(0, 7);
  } else if (StartsWithNoCase(rest, "https://")) {
    rest.erase(0, 8);
  }
  std::size_t slash = rest.find('/');
  if (slash == std::string::npos) {
    return;
  }
  host = rest.substr(0, slash);
  path = rest.substr(slash + 1);
}

}  // namespace dorvik
