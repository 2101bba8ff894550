// Kernel-object handles: a HANDLE is an index into a table of typed entries, never a pointer, so a
// closed, foreign or wrong-kind handle is reported as ERROR_INVALID_HANDLE (6) instead of being
// followed into freed memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/status.h"
#include "platform/base/win_types.h"

namespace plat {

// What CreateFileA and the paging-file CreateFileMappingA take as "no file".
inline const HANDLE INVALID_HANDLE_VALUE =
    reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));

// Something a handle can refer to. The last handle's close destroys it (the table holds the only
// owning reference apart from callers that are using it at that moment).
class KernelObject {
 public:
  KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;
  virtual ~KernelObject() = default;

  // For messages: "file mapping".
  virtual const char* KindName() const = 0;
};

// A table of open handles. Thread-safe: every call takes the table's mutex; an object that a
// caller got from Get stays alive until the caller drops it, even when another thread closes the
// handle meanwhile.
class HandleTable {
 public:
  HandleTable() = default;
  HandleTable(const HandleTable&) = delete;
  HandleTable& operator=(const HandleTable&) = delete;

  // Adds object and returns its new handle: non-null, a multiple of 4 as Windows handles are, and
  // never equal to INVALID_HANDLE_VALUE. Requires: object != nullptr.
  HANDLE Insert(std::shared_ptr<KernelObject> object);

  // The object of handle when it is open and of kind T; else kErrorInvalidHandle.
  template <typename T>
  Result<std::shared_ptr<T>> Get(HANDLE handle) const {
    auto found = Find(handle);
    if (!found.ok()) {
      return found.status();
    }
    std::shared_ptr<T> typed = std::dynamic_pointer_cast<T>(*found);
    if (typed == nullptr) {
      return Status::Error(kErrorInvalidHandle, "handle " + Describe(handle) + " is a " +
                                                    (*found)->KindName() +
                                                    ", not the kind asked for");
    }
    return typed;
  }

  // Closes handle: the entry goes, and the object with it unless a caller still uses it.
  // kErrorInvalidHandle for a handle that is not open in this table.
  Status Close(HANDLE handle);

  // How many handles are open (for tests that look for leaks).
  std::size_t OpenCount() const;

 private:
  struct Slot {
    std::shared_ptr<KernelObject> object;  // null: free
    std::uint32_t generation = 0;          // bumped on each reuse, so a stale handle misses
  };

  Result<std::shared_ptr<KernelObject>> Find(HANDLE handle) const;
  // The slot a handle names when it is open; nullptr otherwise. Requires: m_mutex held.
  const Slot* SlotOf(HANDLE handle, std::size_t& index) const;
  static std::string Describe(HANDLE handle);

  mutable std::mutex m_mutex;
  std::vector<Slot> m_slots;
  std::vector<std::size_t> m_free;
  std::size_t m_open = 0;
};

// The process's handle table. Handles belong to the process, as on Windows, not to a machine: a
// handle opened on one machine stays valid (and is closed the same way) after the current machine
// changes.
HandleTable& ProcessHandles();

// Closes a handle of the process table. FALSE with last error ERROR_INVALID_HANDLE when it is not
// open.
BOOL CloseHandle(HANDLE handle);

}  // namespace plat
