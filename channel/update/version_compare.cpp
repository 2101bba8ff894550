/*
 * Turns version text into lists of numbers and orders them. It also reads named string values from
 * a file's version resource through the platform's version-info calls. ReadInstalledVersion
 * narrows that read to ProductVersion, and GetInstalledVersion adds a fixed fallback; ParseVersion
 * can then turn the text into numbers for CompareVersions.
 */
#include "channel/update/version_compare.h"

#include <cstdio>
#include <cstring>

#include "platform/kernel/version_info.h"

namespace vexaclient {

std::optional<std::vector<unsigned long>> ParseVersion(const std::string& text) {
  std::string plain;
  for (char c : text) {
    if (c == ',') {
      plain.push_back('.');
    } else if (c != ' ') {
      plain.push_back(c);
    }
  }
  std::vector<unsigned long> parts;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = plain.find('.', start);
    const std::string part = plain.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The count is checked before the push, so a ninth part is refused; nine digits keep stoul
    // well within unsigned long.
    if (part.empty() || part.size() > 9 || part.find_first_not_of("0123456789") != std::string::npos ||
        parts.size() == 8) {
      return std::nullopt;
    }
    parts.push_back(std::stoul(part));
    if (dot == std::string::npos) {
      return parts;
    }
    start = dot + 1;
  }
}

// The shorter list is padded with zeros: {1, 2} equals {1, 2, 0}, and against {1, 2, 1} it gives
// -1.
int CompareVersions(const std::vector<unsigned long>& a, const std::vector<unsigned long>& b) {
  const std::size_t count = a.size() > b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < count; ++i) {
    const unsigned long x = i < a.size() ? a[i] : 0;
    const unsigned long y = i < b.size() ? b[i] : 0;
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

std::optional<std::string> ReadVersionString(const std::string& windows_path, const char* name) {
  plat::DWORD handle = 0;
  const plat::DWORD size = plat::GetFileVersionInfoSizeA(windows_path.c_str(), &handle);
  if (size == 0) {
    return std::nullopt;
  }
  std::string block(size, '\0');
  if (!plat::GetFileVersionInfoA(windows_path.c_str(), handle, size, block.data())) {
    return std::nullopt;
  }
  void* pairs = nullptr;
  plat::UINT length = 0;
  if (!plat::VerQueryValueA(block.data(), "\\VarFileInfo\\Translation", &pairs, &length)) {
    return std::nullopt;
  }
  // The Translation block is read as four-byte pairs of 16-bit language and code-page values; each
  // pair, printed as eight hex digits, names a StringFileInfo sub-block to query in order, and a
  // trailing partial pair is skipped.
  for (plat::UINT i = 0; i + 4 <= length; i += 4) {
    plat::WORD language = 0;
    plat::WORD code_page = 0;
    std::memcpy(&language, static_cast<const char*>(pairs) + i, 2);
    std::memcpy(&code_page, static_cast<const char*>(pairs) + i + 2, 2);
    char pair[16];
    std::snprintf(pair, sizeof(pair), "%04x%04x", language, code_page);
    const std::string query = std::string("\\StringFileInfo\\") + pair + "\\" + name;
    void* value = nullptr;
    plat::UINT value_length = 0;
    if (plat::VerQueryValueA(block.data(), query.c_str(), &value, &value_length) &&
        static_cast<const char*>(value)[0] != '\0') {
      return std::string(static_cast<const char*>(value));
    }
  }
  return std::nullopt;
}

std::optional<std::string> ReadInstalledVersion(const std::string& windows_path) {
  return ReadVersionString(windows_path, "ProductVersion");
}

std::string GetInstalledVersion(const std::string& windows_path) {
  // Any failure to read the value yields this fixed text rather than an empty result.
  return ReadInstalledVersion(windows_path).value_or("9.9.9.9");
}

}  // namespace vexaclient
