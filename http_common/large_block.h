// Blocks that hold a whole transfer body (tens of megabytes) and are filled once from start to
// end. Backed by 4 KB pages, every page costs a fault of its own while it is filled; huge pages
// cut that to one fault per 2 MB.
#pragma once

#include <cstddef>
#include <memory>

namespace http_common {

// Blocks from this size up are worth the hint.
constexpr std::size_t kLargeBlockBytes = 4u << 20;

// Asks the kernel to back the whole 2 MB pages inside [data, data + size) with huge pages. A
// hint only: the contents do not change, and nothing happens for a small block or when the
// kernel declines.
void AdviseHugePages(void* data, std::size_t size);

// size bytes (at least one) allocated with array new, hinted as above; the contents are not
// initialised. Empty when the block cannot be had. release() gives a block the helpers' callers
// free with delete[].
std::unique_ptr<char[]> NewLargeBlock(std::size_t size);

}  // namespace http_common
