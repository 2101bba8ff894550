// The stored form of a hive: a fixed header (magic, format version, generation, body length and
// CRC-32 of the body) followed by the key tree. Reading checks every length against what is left,
// so a damaged or hostile file gives kErrorRegistryCorrupt, never a crash or a huge allocation.
//
// Layout, all numbers little-endian:
//   header  "VEXAHIVE" | u32 version (1) | u64 generation | u32 body bytes | u32 CRC-32 of body
//   key     u32 name bytes | name | u32 value count | value... | u32 subkey count | key...
//   value   u32 name bytes | name | u32 type | u32 data bytes | data
// The body is the root key (an empty name). The generation grows by one with every write, so a
// reader tells a changed file from the one it holds by the header alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/base/status.h"
#include "platform/registry/hive_tree_internal.h"

namespace plat {
namespace detail {

constexpr std::size_t kHiveHeaderBytes = 28;
// Far above any hive the suite writes; keeps a damaged length from asking for gigabytes.
constexpr std::uint64_t kMaxHiveBodyBytes = 64u * 1024u * 1024u;

struct HiveHeader {
  std::uint64_t generation = 0;
  std::uint32_t body_bytes = 0;
  std::uint32_t body_crc = 0;

  bool operator==(const HiveHeader& other) const {
    return generation == other.generation && body_bytes == other.body_bytes &&
           body_crc == other.body_crc;
  }
};

// CRC-32 (ISO 3309, the polynomial zlib uses).
std::uint32_t Crc32(std::string_view bytes);

// The whole file for root at generation. Requires: the tree obeys the registry's limits.
std::string FormatHiveFile(const HiveKey& root, std::uint64_t generation);

// The header at the start of bytes (at least kHiveHeaderBytes of them). file names the file in
// messages.
Result<HiveHeader> ParseHiveHeader(std::string_view bytes, const std::string& file);
// The key tree of a whole file: header, length and CRC checked, then the body.
Result<std::unique_ptr<HiveKey>> ParseHiveFile(std::string_view bytes, const std::string& file);

}  // namespace detail
}  // namespace plat
