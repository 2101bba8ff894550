// The hint is madvise(MADV_HUGEPAGE): the machine's transparent huge pages are usually enabled
// only for ranges that ask for them.
#include "http_common/large_block.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace http_common {
namespace {

constexpr std::uintptr_t kHugePageBytes = 2u << 20;

}  // namespace

void AdviseHugePages(void* data, std::size_t size) {
  if (data == nullptr || size < kLargeBlockBytes) {
    return;
  }
  auto start = reinterpret_cast<std::uintptr_t>(data);
  std::uintptr_t begin = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  std::uintptr_t end = (start + size) & ~(kHugePageBytes - 1);
  if (end > begin) {
    // Declined on a kernel without huge pages; the block works the same either way.
    (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
  }
}

std::unique_ptr<char[]> NewLargeBlock(std::size_t size) {
  std::unique_ptr<char[]> block(new (std::nothrow) char[size == 0 ? 1 : size]);
  AdviseHugePages(block.get(), size);
  return block;
}

}  // namespace http_common
