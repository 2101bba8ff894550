// BSTR storage: a 4-byte length in bytes, the UTF-16 units, a NUL unit. The pointer handed out
// points at the units, so a BSTR reads as a NUL-terminated string too. Plain malloc/free keep a
// BSTR allocated in a control library freeable by its caller, which has its own copy of this
// code. Like OLE's, the allocator keeps a few freed long blocks for the next long strings: a
// caller that passes long texts back and forth (across processes, say) would otherwise have
// fresh pages faulted in for every one, and that costs more than the copying.
#include "platform/com/bstr.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

#include <malloc.h>

#include "platform/text/gbk.h"

namespace plat {
namespace {

constexpr std::size_t kPrefixBytes = sizeof(std::uint32_t);

// Blocks between these sizes are kept when freed, at most kCachedBlocks of them: a few MiB held
// at most, for strings long enough that the C library would give their memory back to the system
// when they are freed (and fault it in again for the next), which costs more than their copying.
constexpr std::size_t kMinCachedBytes = 4 * 1024;
constexpr std::size_t kMaxCachedBytes = 4 * 1024 * 1024;
constexpr std::size_t kCachedBlocks = 4;

// Freed long blocks, by the bytes malloc made usable in them. Thread-safe: one mutex.
class BlockCache {
 public:
  // A kept block of at least bytes, or null.
  unsigned char* Take(std::size_t bytes) {
    if (bytes < kMinCachedBytes || bytes > kMaxCachedBytes) {
      return nullptr;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    for (std::size_t i = 0; i < m_count; ++i) {
      if (m_blocks[i].usable >= bytes) {
        unsigned char* block = m_blocks[i].block;
        m_blocks[i] = m_blocks[--m_count];
        return block;
      }
    }
    return nullptr;
  }
  // Keeps block, or frees it when it is too small or large. A full cache keeps the largest
  // blocks, so a caller that moves on to longer texts is not left with only short blocks.
  void Give(unsigned char* block) {
    std::size_t usable = malloc_usable_size(block);
    if (usable >= kMinCachedBytes && usable <= kMaxCachedBytes) {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (m_count < kCachedBlocks) {
        m_blocks[m_count++] = Entry{block, usable};
        return;
      }
      Entry* smallest = &m_blocks[0];
      for (std::size_t i = 1; i < m_count; ++i) {
        if (m_blocks[i].usable < smallest->usable) {
          smallest = &m_blocks[i];
        }
      }
      if (smallest->usable < usable) {
        std::swap(block, smallest->block);
        smallest->usable = usable;
      }
    }
    std::free(block);
  }

 private:
  struct Entry {
    unsigned char* block;
    std::size_t usable;
  };
  std::mutex m_mutex;
  Entry m_blocks[kCachedBlocks] = {};
  std::size_t m_count = 0;
};

BlockCache& Cache() {
  static auto* cache = new BlockCache();  // never destroyed: strings may be freed at exit
  return *cache;
}

std::size_t UnitsUpToNul(LPCOLESTR text) {
  std::size_t length = 0;
  while (text[length] != 0) {
    ++length;
  }
  return length;
}

BSTR Allocate(LPCOLESTR text, std::size_t length) {
  if (length > (std::numeric_limits<std::uint32_t>::max() - 16) / sizeof(OLECHAR)) {
    return nullptr;
  }
  std::size_t bytes = kPrefixBytes + (length + 1) * sizeof(OLECHAR);
  unsigned char* block = Cache().Take(bytes);
  if (block == nullptr) {
    block = static_cast<unsigned char*>(std::malloc(bytes));
  }
  if (block == nullptr) {
    return nullptr;
  }
  std::uint32_t byte_length = static_cast<std::uint32_t>(length * sizeof(OLECHAR));
  std::memcpy(block, &byte_length, kPrefixBytes);
  BSTR units = reinterpret_cast<BSTR>(block + kPrefixBytes);
  if (text != nullptr && length > 0) {
    std::memcpy(units, text, length * sizeof(OLECHAR));
  } else if (length > 0) {
    std::memset(units, 0, length * sizeof(OLECHAR));
  }
  units[length] = 0;
  return units;
}

unsigned char* BlockOf(BSTR text) { return reinterpret_cast<unsigned char*>(text) - kPrefixBytes; }

}  // namespace

BSTR SysAllocString(LPCOLESTR text) {
  if (text == nullptr) {
    return nullptr;
  }
  return Allocate(text, UnitsUpToNul(text));
}

BSTR SysAllocStringLen(LPCOLESTR text, UINT length) { return Allocate(text, length); }

BOOL SysReAllocString(BSTR* target, LPCOLESTR text) {
  if (target == nullptr) {
    return kFalse;
  }
  BSTR copy = text == nullptr ? nullptr : Allocate(text, UnitsUpToNul(text));
  if (text != nullptr && copy == nullptr) {
    return kFalse;
  }
  SysFreeString(*target);
  *target = copy;
  return kTrue;
}

void SysFreeString(BSTR text) {
  if (text != nullptr) {
    Cache().Give(BlockOf(text));
  }
}

UINT SysStringByteLen(BSTR text) {
  if (text == nullptr) {
    return 0;
  }
  std::uint32_t byte_length = 0;
  std::memcpy(&byte_length, BlockOf(text), kPrefixBytes);
  return byte_length;
}

UINT SysStringLen(BSTR text) { return SysStringByteLen(text) / sizeof(OLECHAR); }

std::u16string_view BstrView(BSTR text) {
  if (text == nullptr) {
    return {};
  }
  return std::u16string_view(text, SysStringLen(text));
}

BSTR BstrFromUtf16(std::u16string_view units) {
  return Allocate(units.empty() ? nullptr : units.data(), units.size());
}

BSTR BstrFromGbk(std::string_view gbk) { return BstrFromUtf16(GbkToUtf16(gbk)); }

std::string GbkFromBstr(BSTR text) { return Utf16ToGbk(BstrView(text)); }

}  // namespace plat
