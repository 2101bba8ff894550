// Unpacking an update package: the first entry of a zip archive, written to a file the caller
// names (inside the staging folder), never to a path the archive names.
#pragma once

#include <cstdint>
#include <string>

#include "platform/base/status.h"

namespace vexaclient {

class CZipExtractor {
 public:
  // Writes the uncompressed content of the first entry of the package (its first
  // package_bytes bytes: what precedes its signature) to target, created or truncated, flushed
  // and closed. Both are host paths of the current machine, read and written through its file
  // service. Refused with kErrorInvalidData, and target removed: no archive or no entry; an
  // entry whose name is absolute or climbs with ".."; an encrypted entry; a method other than
  // stored or deflate; more than max_bytes of content, whatever the entry claims; a read error,
  // a size other than the one the entry announced, or a CRC that does not match.
  static plat::Status Extract(const std::string& target, const std::string& package,
                              std::uint64_t package_bytes, std::uint64_t max_bytes);
};

}  // namespace vexaclient
