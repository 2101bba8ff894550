// The version block handed to callers is this layer's own layout (Windows' is opaque to them
// too): a magic, the pair count, the pairs as WORDs, then "key\0value\0" entries, so that
// VerQueryValueA can answer pointers into the block as Windows does.
#include "platform/kernel/version_info.h"

#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/kernel/last_error.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr char kBlockMagic[4] = {'V', 'X', 'V', 'I'};
constexpr std::size_t kMaxNoteBytes = 64 * 1024;
constexpr std::uint32_t kProgramHeaderNote = 4;  // PT_NOTE
constexpr char kTranslationKey[] = "Translation";

unsigned Read16(const unsigned char* p, bool little) {
  return little ? (p[0] | p[1] << 8) : (p[1] | p[0] << 8);
}

std::uint32_t Read32(const unsigned char* p, bool little) {
  return little ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                : (p[3] | p[2] << 8 | p[1] << 16 | static_cast<std::uint32_t>(p[0]) << 24);
}

std::uint64_t Read64(const unsigned char* p, bool little) {
  const std::uint64_t a = Read32(p, little);
  const std::uint64_t b = Read32(p + 4, little);
  return little ? (a | b << 32) : (b | a << 32);
}

Status NotFound(const std::string& path) {
  return Status::Error(kErrorResourceTypeNotFound, "version note of " + path);
}

Status ReadExactly(File& file, std::uint64_t offset, void* buffer, std::size_t n,
                   const std::string& path) {
  Result<std::size_t> got = file.ReadAt(offset, buffer, n);
  if (!got.ok()) {
    return got.status();
  }
  if (*got != n) {
    return NotFound(path);
  }
  return Status::Ok();
}

// The version note among the notes of one PT_NOTE segment, or "" when it holds none.
std::string FindNote(const std::string& notes, bool little) {
  std::size_t at = 0;
  while (at + 12 <= notes.size()) {
    const auto* p = reinterpret_cast<const unsigned char*>(notes.data() + at);
    const std::uint32_t name_size = Read32(p, little);
    const std::uint32_t desc_size = Read32(p + 4, little);
    const std::uint32_t type = Read32(p + 8, little);
    const std::size_t name_at = at + 12;
    const std::size_t desc_at = name_at + ((static_cast<std::size_t>(name_size) + 3) & ~std::size_t{3});
    const std::size_t next = desc_at + ((static_cast<std::size_t>(desc_size) + 3) & ~std::size_t{3});
    if (name_size > notes.size() || desc_size > notes.size() || next > notes.size()) {
      return std::string();
    }
    if (type == kVersionNoteType && name_size == sizeof(kVersionNoteOwner) &&
        std::memcmp(notes.data() + name_at, kVersionNoteOwner, sizeof(kVersionNoteOwner)) == 0) {
      return notes.substr(desc_at, desc_size);
    }
    at = next;
  }
  return std::string();
}

struct ParsedNote {
  std::vector<std::pair<WORD, WORD>> pairs;
  std::vector<std::pair<std::string, std::string>> values;  // "StringFileInfo\pair\name"
};

bool ParseHex8(const std::string& text, std::pair<WORD, WORD>* pair) {
  if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    return false;
  }
  const unsigned long value = std::stoul(text, nullptr, 16);
  *pair = {static_cast<WORD>(value >> 16), static_cast<WORD>(value & 0xFFFF)};
  return true;
}

ParsedNote ParseNote(const std::string& text) {
  ParsedNote parsed;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end;
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) {
      continue;
    }
    const std::string key = line.substr(0, equals);
    const std::string value = line.substr(equals + 1);
    if (key == kTranslationKey) {
      std::size_t word_start = 0;
      while (word_start < value.size()) {
        std::size_t word_end = value.find(' ', word_start);
        word_end = word_end == std::string::npos ? value.size() : word_end;
        std::pair<WORD, WORD> pair;
        if (ParseHex8(value.substr(word_start, word_end - word_start), &pair)) {
          parsed.pairs.push_back(pair);
        }
        word_start = word_end + 1;
      }
    } else if (key.find('\0') == std::string::npos && value.find('\0') == std::string::npos) {
      parsed.values.emplace_back(key, value);
    }
  }
  return parsed;
}

std::string BuildBlock(const std::string& note) {
  const ParsedNote parsed = ParseNote(note);
  std::string block(kBlockMagic, sizeof(kBlockMagic));
  const std::uint32_t count = static_cast<std::uint32_t>(parsed.pairs.size());
  block.append(reinterpret_cast<const char*>(&count), sizeof(count));
  for (const auto& pair : parsed.pairs) {
    block.append(reinterpret_cast<const char*>(&pair.first), sizeof(WORD));
    block.append(reinterpret_cast<const char*>(&pair.second), sizeof(WORD));
  }
  for (const auto& [key, value] : parsed.values) {
    block += key;
    block.push_back('\0');
    block += value;
    block.push_back('\0');
  }
  block.push_back('\0');  // an empty key ends the entries
  return block;
}

Result<std::string> BlockOf(const char* windows_path) {
  if (windows_path == nullptr || *windows_path == '\0') {
    return Status::Error(kErrorInvalidParameter, "version of an empty path");
  }
  Result<std::string> host = CurrentMachine().ResolvePath(windows_path);
  if (!host.ok()) {
    return host.status();
  }
  Result<std::string> note = ReadVersionNote(*host);
  if (!note.ok()) {
    return note.status();
  }
  return BuildBlock(*note);
}

}  // namespace

Result<std::string> ReadVersionNote(const std::string& host_path) {
  Result<std::unique_ptr<File>> opened = CurrentMachine().fs().Open(host_path, OpenMode::Read);
  if (!opened.ok()) {
    return opened.status();
  }
  File& file = **opened;
  unsigned char ident[64];
  PLAT_RETURN_IF_ERROR(ReadExactly(file, 0, ident, sizeof(ident), host_path));
  if (std::memcmp(ident, "\x7f" "ELF", 4) != 0 || (ident[4] != 1 && ident[4] != 2) ||
      (ident[5] != 1 && ident[5] != 2)) {
    return NotFound(host_path);
  }
  const bool wide = ident[4] == 2;
  const bool little = ident[5] == 1;
  const std::uint64_t phoff = wide ? Read64(ident + 32, little) : Read32(ident + 28, little);
  const unsigned phentsize = Read16(ident + (wide ? 54 : 42), little);
  const unsigned phnum = Read16(ident + (wide ? 56 : 44), little);
  if (phentsize < (wide ? 56u : 32u) || phentsize > 256 || phnum > 256) {
    return NotFound(host_path);
  }
  for (unsigned i = 0; i < phnum; ++i) {
    unsigned char header[256];
    PLAT_RETURN_IF_ERROR(ReadExactly(file, phoff + std::uint64_t{i} * phentsize, header,
                                     phentsize, host_path));
    if (Read32(header, little) != kProgramHeaderNote) {
      continue;
    }
    const std::uint64_t offset = wide ? Read64(header + 8, little) : Read32(header + 4, little);
    const std::uint64_t size = wide ? Read64(header + 32, little) : Read32(header + 16, little);
    if (size == 0 || size > kMaxNoteBytes) {
      continue;
    }
    std::string notes(static_cast<std::size_t>(size), '\0');
    PLAT_RETURN_IF_ERROR(ReadExactly(file, offset, notes.data(), notes.size(), host_path));
    std::string found = FindNote(notes, little);
    if (!found.empty()) {
      return found;
    }
  }
  return NotFound(host_path);
}

std::string FormatVersionNote(const std::string& translation,
                              const std::vector<std::pair<std::string, std::string>>& values) {
  std::string text = std::string(kTranslationKey) + "=" + translation + "\n";
  for (const auto& [name, value] : values) {
    text += "StringFileInfo\\" + translation + "\\" + name + "=" + value + "\n";
  }
  return text;
}

DWORD GetFileVersionInfoSizeA(const char* windows_path, DWORD* handle) {
  if (handle != nullptr) {
    *handle = 0;
  }
  Result<std::string> block = BlockOf(windows_path);
  if (!block.ok()) {
    SetLastError(block.status().code());
    return 0;
  }
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(block->size());
}

BOOL GetFileVersionInfoA(const char* windows_path, DWORD /*handle*/, DWORD size, void* data) {
  Result<std::string> block = BlockOf(windows_path);
  if (!block.ok()) {
    SetLastError(block.status().code());
    return kFalse;
  }
  if (data == nullptr || size < block->size()) {
    SetLastError(kErrorInsufficientBuffer);
    return kFalse;
  }
  std::memcpy(data, block->data(), block->size());
  return kTrue;
}

BOOL VerQueryValueA(const void* block, const char* sub_block, void** buffer, UINT* length) {
  if (block == nullptr || sub_block == nullptr || buffer == nullptr || length == nullptr ||
      std::memcmp(block, kBlockMagic, sizeof(kBlockMagic)) != 0) {
    return kFalse;
  }
  const char* bytes = static_cast<const char*>(block);
  std::uint32_t count = 0;
  std::memcpy(&count, bytes + 4, sizeof(count));
  const std::string query = sub_block;
  if (GbkEqualsNoCase(query, "\\VarFileInfo\\Translation")) {
    if (count == 0) {
      return kFalse;
    }
    *buffer = const_cast<char*>(bytes + 8);
    *length = count * 4;
    return kTrue;
  }
  const std::string prefix = "\\StringFileInfo\\";
  if (query.size() <= prefix.size() || !GbkEqualsNoCase(query.substr(0, prefix.size()), prefix)) {
    return kFalse;
  }
  const std::string wanted = query.substr(1);  // "StringFileInfo\pair\name"
  // The entries end at the block's last zero byte; GetFileVersionInfoA copied the whole block.
  const char* entry = bytes + 8 + count * 4;
  while (*entry != '\0') {
    const char* value = entry + std::strlen(entry) + 1;
    if (GbkEqualsNoCase(entry, wanted)) {
      *buffer = const_cast<char*>(value);
      *length = static_cast<UINT>(std::strlen(value) + 1);
      return kTrue;
    }
    entry = value + std::strlen(value) + 1;
  }
  return kFalse;
}

}  // namespace plat
