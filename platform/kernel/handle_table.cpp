#include "platform/kernel/handle_table.h"

#include <cstdio>

#include "platform/kernel/last_error.h"

namespace plat {
namespace {

// A handle is (generation << 32 | index + 1) << 2: the low two bits stay clear as on Windows, and
// index + 1 keeps it away from null.
constexpr std::uint64_t kIndexMask = 0xFFFFFFFFu;
constexpr std::uint32_t kGenerationMask = 0x0FFFFFFFu;

HANDLE Encode(std::size_t index, std::uint32_t generation) {
  std::uint64_t value = (static_cast<std::uint64_t>(generation) << 32 | (index + 1)) << 2;
  return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(value));
}

}  // namespace

HANDLE HandleTable::Insert(std::shared_ptr<KernelObject> object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t index;
  if (!m_free.empty()) {
    index = m_free.back();
    m_free.pop_back();
  } else {
    index = m_slots.size();
    m_slots.emplace_back();
  }
  Slot& slot = m_slots[index];
  slot.generation = (slot.generation + 1) & kGenerationMask;
  if (slot.generation == 0) {
    slot.generation = 1;
  }
  slot.object = std::move(object);
  ++m_open;
  return Encode(index, slot.generation);
}

const HandleTable::Slot* HandleTable::SlotOf(HANDLE handle, std::size_t& index) const {
  auto value = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
  if (value == 0 || (value & 3) != 0) {
    return nullptr;
  }
  value >>= 2;
  std::uint64_t index_plus_one = value & kIndexMask;
  std::uint64_t generation = value >> 32;
  if (index_plus_one == 0 || index_plus_one > m_slots.size()) {
    return nullptr;
  }
  index = static_cast<std::size_t>(index_plus_one - 1);
  const Slot& slot = m_slots[index];
  if (slot.object == nullptr || slot.generation != generation) {
    return nullptr;
  }
  return &slot;
}

Result<std::shared_ptr<KernelObject>> HandleTable::Find(HANDLE handle) const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::size_t index = 0;
  const Slot* slot = SlotOf(handle, index);
  if (slot == nullptr) {
    return Status::Error(kErrorInvalidHandle, "handle " + Describe(handle) + " is not open");
  }
  return slot->object;
}

Status HandleTable::Close(HANDLE handle) {
  std::shared_ptr<KernelObject> released;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::size_t index = 0;
    if (SlotOf(handle, index) == nullptr) {
      return Status::Error(kErrorInvalidHandle, "close handle " + Describe(handle) + ": not open");
    }
    released = std::move(m_slots[index].object);
    m_slots[index].object = nullptr;
    m_free.push_back(index);
    --m_open;
  }
  // The object goes here, outside the mutex: its destructor may release a lock file or wait.
  released.reset();
  return Status::Ok();
}

std::size_t HandleTable::OpenCount() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open;
}

std::string HandleTable::Describe(HANDLE handle) {
  char text[32];
  std::snprintf(text, sizeof(text), "%p", handle);
  return text;
}

HandleTable& ProcessHandles() {
  static HandleTable* table = new HandleTable();  // never destroyed: handles may be closed late
  return *table;
}

BOOL CloseHandle(HANDLE handle) {
  Status closed = ProcessHandles().Close(handle);
  if (!closed.ok()) {
    SetLastError(closed.code());
    return kFalse;
  }
  return kTrue;
}

}  // namespace plat
