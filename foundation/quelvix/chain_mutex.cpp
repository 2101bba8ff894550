#include "foundation/quelvix/chain_mutex.h"

#include <new>

#include "foundation/app_exception.h"
#include "platform/base/win_error.h"
#include "platform/machine/machine.h"

namespace vexa {

ChainMutex::ChainMutex() {
  try {
    m_mutex = std::make_unique<plat::TimedRecursiveMutex>(plat::CurrentMachine().clock());
  } catch (const std::bad_alloc&) {
    m_last_error = plat::kErrorNotEnoughMemory;
  }
}

ChainMutex::~ChainMutex() = default;

void ChainMutex::Lock(std::uint32_t timeout_ms) {
  if (m_mutex == nullptr) {
    throw CAppException("mutex internal error");
  }
  // The timed mutex counts its limit in milliseconds of the clock; for a wait without limit it
  // is asked again whenever that span runs out.
  while (!m_mutex->Lock(timeout_ms)) {
    if (timeout_ms != kNoTimeLimit) {
      throw CAppException("wait time out");
    }
  }
  m_owner.store(std::this_thread::get_id());
  ++m_depth;
}

void ChainMutex::Unlock() {
  if (m_mutex == nullptr) {
    throw CAppException("mutex handle error");
  }
  if (m_owner.load() != std::this_thread::get_id() || m_depth == 0) {
    throw CAppException("mutex error");
  }
  if (--m_depth == 0) {
    m_owner.store(std::thread::id());
  }
  m_mutex->Unlock();
}

void ChainMutex::Close() { m_mutex.reset(); }

ChainLock::~ChainLock() {
  try {
    m_mutex.Unlock();
  } catch (const CAppException&) {
    // The lock was taken by this object's constructor on this thread, so releasing it can only
    // fail if the mutex was closed meanwhile; a destructor has no one to tell.
  }
}

}  // namespace vexa
