// The generic class factory.
#include "platform/com/class_factory.h"

#include <exception>
#include <new>

namespace plat {
namespace {

class ClassFactory final : public IClassFactory {
 public:
  ClassFactory(CreatorFunction creator, ServerLock* server) : m_creator(creator), m_server(server) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_IClassFactory, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    ULONG count = --m_references;
    if (count == 0) {
      delete this;
    }
    return count;
  }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    try {
      return m_creator(outer, iid, object);
    } catch (const std::bad_alloc&) {
      return E_OUTOFMEMORY;
    } catch (...) {
      return E_FAIL;
    }
  }

  HRESULT LockServer(BOOL lock) override {
    if (m_server != nullptr) {
      if (lock != kFalse) {
        m_server->Lock();
      } else {
        m_server->Unlock();
      }
    }
    return S_OK;
  }

 private:
  ~ClassFactory() override = default;

  CreatorFunction m_creator;
  ServerLock* m_server;
  std::atomic<ULONG> m_references{0};
};

}  // namespace

HRESULT CreateClassFactory(CreatorFunction creator, ServerLock* server, REFIID iid,
                           void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  if (creator == nullptr) {
    return E_INVALIDARG;
  }
  auto* factory = new (std::nothrow) ClassFactory(creator, server);
  if (factory == nullptr) {
    return E_OUTOFMEMORY;
  }
  factory->AddRef();
  HRESULT hr = factory->QueryInterface(iid, object);
  factory->Release();
  return hr;
}

}  // namespace plat
