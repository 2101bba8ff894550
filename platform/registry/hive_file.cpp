// Writing and checked reading of hive files.
#include "platform/registry/hive_file_internal.h"

#include <array>
#include <unordered_set>
#include <utility>

#include "platform/text/gbk.h"

namespace plat {
namespace detail {
namespace {

constexpr char kMagic[8] = {'V', 'E', 'X', 'A', 'H', 'I', 'V', 'E'};
constexpr std::uint32_t kFormatVersion = 1;
// The smallest key record (three u32 fields) and value record (three u32 fields).
constexpr std::size_t kMinRecordBytes = 12;

void PutU32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) {
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

void PutU64(std::string& out, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) {
    out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  }
}

std::uint32_t GetU32(std::string_view bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

std::uint64_t GetU64(std::string_view bytes, std::size_t at) {
  std::uint64_t v = 0;
  for (int i = 7; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

void PutKey(std::string& out, const HiveKey& key) {
  PutU32(out, static_cast<std::uint32_t>(key.name.size()));
  out += key.name;
  PutU32(out, static_cast<std::uint32_t>(key.values.size()));
  for (const RegistryValue& value : key.values) {
    PutU32(out, static_cast<std::uint32_t>(value.name.size()));
    out += value.name;
    PutU32(out, value.type);
    PutU32(out, static_cast<std::uint32_t>(value.data.size()));
    out += value.data;
  }
  PutU32(out, static_cast<std::uint32_t>(key.subkeys.size()));
  for (const auto& subkey : key.subkeys) {
    PutKey(out, *subkey);
  }
}

// Reads the body; each step checks what is left first.
class BodyReader {
 public:
  BodyReader(std::string_view body, const std::string& file) : m_body(body), m_file(file) {}

  Result<std::unique_ptr<HiveKey>> ReadRoot() {
    auto root = ReadKey(0);
    if (!root.ok()) {
      return root.status();
    }
    if (m_at != m_body.size()) {
      return Damaged("bytes after the root key");
    }
    return root;
  }

 private:
  Status Damaged(const std::string& what) const {
    return Status::Error(kErrorRegistryCorrupt, "read hive " + m_file + ": damaged at byte " +
                                                    std::to_string(kHiveHeaderBytes + m_at) +
                                                    " (" + what + ")");
  }

  bool ReadU32(std::uint32_t& v) {
    if (m_body.size() - m_at < 4) {
      return false;
    }
    v = GetU32(m_body, m_at);
    m_at += 4;
    return true;
  }

  bool ReadBytes(std::uint32_t n, std::string& out) {
    if (m_body.size() - m_at < n) {
      return false;
    }
    out.assign(m_body.data() + m_at, n);
    m_at += n;
    return true;
  }

  // A count of records is plausible only if that many of the smallest record still fit.
  bool CountFits(std::uint32_t count) const {
    return count <= (m_body.size() - m_at) / kMinRecordBytes;
  }

  Result<std::unique_ptr<HiveKey>> ReadKey(std::size_t depth) {
    if (depth > kMaxKeyDepth) {
      return Damaged("keys nested deeper than 512");
    }
    auto key = std::make_unique<HiveKey>();
    std::uint32_t length = 0;
    if (!ReadU32(length) || !ReadBytes(length, key->name)) {
      return Damaged("key name cut short");
    }
    if (depth == 0 ? !key->name.empty()
                   : key->name.empty() || key->name.size() > kMaxKeyNameBytes ||
                         GbkFind(key->name, '\\') != std::string::npos) {
      return Damaged("bad key name");
    }
    std::uint32_t value_count = 0;
    if (!ReadU32(value_count) || !CountFits(value_count)) {
      return Damaged("bad value count");
    }
    std::unordered_set<std::string> seen;
    key->values.reserve(value_count);
    for (std::uint32_t i = 0; i < value_count; ++i) {
      RegistryValue value;
      std::uint32_t data_length = 0;
      if (!ReadU32(length) || !ReadBytes(length, value.name) || !ReadU32(value.type) ||
          !ReadU32(data_length) || !ReadBytes(data_length, value.data)) {
        return Damaged("value cut short");
      }
      if (value.name.size() > kMaxValueNameBytes ||
          !seen.insert(GbkAsciiLower(value.name)).second) {
        return Damaged("bad or repeated value name");
      }
      key->values.push_back(std::move(value));
    }
    std::uint32_t subkey_count = 0;
    if (!ReadU32(subkey_count) || !CountFits(subkey_count)) {
      return Damaged("bad subkey count");
    }
    seen.clear();
    key->subkeys.reserve(subkey_count);
    for (std::uint32_t i = 0; i < subkey_count; ++i) {
      auto subkey = ReadKey(depth + 1);
      if (!subkey.ok()) {
        return subkey.status();
      }
      if (!seen.insert(GbkAsciiLower((*subkey)->name)).second) {
        return Damaged("repeated key name");
      }
      key->subkeys.push_back(std::move(subkey.value()));
    }
    return key;
  }

  std::string_view m_body;
  const std::string& m_file;
  std::size_t m_at = 0;
};

std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) {
      c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    table[n] = c;
  }
  return table;
}

}  // namespace

std::uint32_t Crc32(std::string_view bytes) {
  static const std::array<std::uint32_t, 256> table = MakeCrcTable();
  std::uint32_t c = 0xFFFFFFFFu;
  for (char byte : bytes) {
    c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  }
  return c ^ 0xFFFFFFFFu;
}

std::string FormatHiveFile(const HiveKey& root, std::uint64_t generation) {
  std::string body;
  PutKey(body, root);
  std::string out(kMagic, sizeof(kMagic));
  PutU32(out, kFormatVersion);
  PutU64(out, generation);
  PutU32(out, static_cast<std::uint32_t>(body.size()));
  PutU32(out, Crc32(body));
  out += body;
  return out;
}

Result<HiveHeader> ParseHiveHeader(std::string_view bytes, const std::string& file) {
  auto damaged = [&file](const char* what) {
    return Status::Error(kErrorRegistryCorrupt, "read hive " + file + ": damaged header (" +
                                                    what + ")");
  };
  if (bytes.size() < kHiveHeaderBytes) {
    return damaged("file shorter than its header");
  }
  if (bytes.substr(0, sizeof(kMagic)) != std::string_view(kMagic, sizeof(kMagic))) {
    return damaged("not a hive file");
  }
  if (GetU32(bytes, 8) != kFormatVersion) {
    return damaged("unknown format version");
  }
  HiveHeader header;
  header.generation = GetU64(bytes, 12);
  header.body_bytes = GetU32(bytes, 20);
  header.body_crc = GetU32(bytes, 24);
  if (header.body_bytes > kMaxHiveBodyBytes) {
    return damaged("body length too large");
  }
  return header;
}

Result<std::unique_ptr<HiveKey>> ParseHiveFile(std::string_view bytes, const std::string& file) {
  auto header = ParseHiveHeader(bytes, file);
  if (!header.ok()) {
    return header.status();
  }
  std::string_view body = bytes.substr(kHiveHeaderBytes);
  if (body.size() != header->body_bytes) {
    return Status::Error(kErrorRegistryCorrupt,
                         "read hive " + file + ": damaged (" + std::to_string(body.size()) +
                             " body bytes, header says " + std::to_string(header->body_bytes) +
                             ")");
  }
  if (Crc32(body) != header->body_crc) {
    return Status::Error(kErrorRegistryCorrupt, "read hive " + file + ": damaged (checksum)");
  }
  return BodyReader(body, file).ReadRoot();
}

}  // namespace detail
}  // namespace plat
