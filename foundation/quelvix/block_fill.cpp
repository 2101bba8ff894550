// The RC5-CBC block fill and its reading back.
#include "foundation/quelvix/block_fill.h"

#include <climits>
#include <cstring>

namespace vexa {

int PadBlock(const unsigned char* in, int len, unsigned char* out, int blockSize) {
  if (len < 0 || blockSize < 1 || blockSize > 256 || len > INT_MAX - blockSize) {
    return -1;
  }
  const int fill = blockSize - (len % blockSize);
  if (len > 0 && in != out) {
    std::memmove(out, in, static_cast<std::size_t>(len));
  }
  std::memset(out + len, fill - 1, static_cast<std::size_t>(fill));
  return len + fill;
}

int UnpadLength(const unsigned char* data, int len, int blockSize) {
  if (blockSize < 1 || len < blockSize || len % blockSize != 0) {
    return len;
  }
  return len - (data[len - 1] % blockSize) - 1;
}

}  // namespace vexa
