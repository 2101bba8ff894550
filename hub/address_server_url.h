// The directory-service address the channel control hands to the messaging engine: one text of
// the form "head|tail", split for the engine's SetParameters export.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

// The engine's buffers: 256 bytes for the head and 128 for the tail, each with its NUL.
constexpr std::size_t kAddressHeadMaxBytes = 255;
constexpr std::size_t kAddressTailMaxBytes = 127;

struct AddressServerUrl {
  std::string head;
  std::string tail;
};

// Splits GBK text at its first "|" that is a character of its own (0x7C is also a trail byte
// of double-byte characters): head before it, tail after it. Without "|" the whole text is the
// head and the tail is "1". Each part is cut to its buffer without splitting a character.
AddressServerUrl SplitAddressServerUrl(std::string_view gbk);

}  // namespace kestrin
