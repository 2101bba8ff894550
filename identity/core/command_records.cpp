// The allocator of the blocks that commands hand out to their callers.
#include "identity/core/command_records.h"

#include <cstdlib>

namespace vexa {

// malloc and free on both sides: a caller outside the library that cannot reach FreeBuffer frees
// the block with the C library's free.
char* AllocateCommandBlock(std::size_t size_bytes) {
  return static_cast<char*>(std::malloc(size_bytes == 0 ? 1 : size_bytes));
}

void FreeCommandBlock(void* block) { std::free(block); }

}  // namespace vexa
