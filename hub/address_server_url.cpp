/*
 * Finds the first "|" in the GBK text that is a character of its own, then cuts the head and tail
 * to the engine's buffer sizes without splitting a character; with no bar the tail is "1".
 */
#include "hub/address_server_url.h"

#include "platform/text/gbk.h"

namespace kestrin {

AddressServerUrl SplitAddressServerUrl(std::string_view gbk) {
  AddressServerUrl parts;
  const std::size_t bar = plat::GbkFind(gbk, '|');
  if (bar == std::string_view::npos) {
    parts.head = plat::GbkCut(gbk, kAddressHeadMaxBytes);
    parts.tail = "1";
  } else {
    parts.head = plat::GbkCut(gbk.substr(0, bar), kAddressHeadMaxBytes);
    parts.tail = plat::GbkCut(gbk.substr(bar + 1), kAddressTailMaxBytes);
  }
  return parts;
}

}  // namespace kestrin
