// The base COM interfaces (IUnknown, IClassFactory, IDispatch) with their IIDs, the automation
// call records (DISPPARAMS, EXCEPINFO), and the reference-counting helpers every object of the
// suite is built with: ComPtr, a smart pointer, and ComObject, which implements IUnknown for a
// class from the list of interfaces it answers.
#pragma once

#include <atomic>
#include <cstddef>
#include <new>
#include <utility>

#include "platform/com/bstr.h"
#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/variant.h"

namespace plat {

inline constexpr IID IID_IUnknown = GuidLiteral("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = GuidLiteral("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = GuidLiteral("{00020400-0000-0000-C000-000000000046}");
inline constexpr IID IID_ITypeInfo = GuidLiteral("{00020401-0000-0000-C000-000000000046}");

// Every interface derives from IUnknown. The destructor is protected and virtual: objects are
// destroyed by their last Release, never by delete through an interface pointer.
class IUnknown {
 public:
  // *object becomes a referenced pointer for iid, or NULL with E_NOINTERFACE. E_POINTER for a
  // NULL object.
  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  // Return the new count (for diagnostics only, as on Windows).
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  virtual ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // A new object; outer must be NULL unless the class supports aggregation
  // (CLASS_E_NOAGGREGATION).
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) = 0;
  // TRUE keeps the server loaded (counts in its lock count), FALSE undoes one TRUE.
  virtual HRESULT LockServer(BOOL lock) = 0;
};

struct DISPPARAMS {
  VARIANTARG* rgvarg;             // arguments in reverse order: the last argument comes first
  DISPID* rgdispidNamedArgs;      // the DISPIDs of the first cNamedArgs entries of rgvarg
  UINT cArgs;
  UINT cNamedArgs;
};

struct EXCEPINFO {
  WORD wCode;
  WORD wReserved;
  BSTR bstrSource;
  BSTR bstrDescription;
  BSTR bstrHelpFile;
  DWORD dwHelpContext;
  void* pvReserved;
  HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
  SCODE scode;
};

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_VALUE = 0;
constexpr DISPID DISPID_PROPERTYPUT = -3;

constexpr WORD DISPATCH_METHOD = 0x1;
constexpr WORD DISPATCH_PROPERTYGET = 0x2;
constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

class ITypeInfo;

class IDispatch : public IUnknown {
 public:
  // 1 when GetTypeInfo gives a description of the interface, else 0.
  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  // index must be 0 (DISP_E_BADINDEX); *info is referenced.
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  // Member names (names[0]) and parameter names (names[1..]) to DISPIDs, without regard to
  // case. An unknown name gives DISP_E_UNKNOWNNAME with its DISPID set to DISPID_UNKNOWN.
  virtual HRESULT GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT count, LCID locale,
                                DISPID* dispids) = 0;
  // Calls member dispid. result may be NULL; exception is filled for DISP_E_EXCEPTION;
  // *argument_error names the offending rgvarg index for DISP_E_TYPEMISMATCH and
  // DISP_E_PARAMNOTFOUND.
  virtual HRESULT Invoke(DISPID dispid, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params,
                         VARIANT* result, EXCEPINFO* exception, UINT* argument_error) = 0;
};

// Holds one reference on an interface.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}  // NOLINT: implicit by design
  // Adds a reference.
  explicit ComPtr(T* pointer) : m_pointer(pointer) {
    if (m_pointer != nullptr) {
      m_pointer->AddRef();
    }
  }
  // Takes over a reference the caller already holds.
  static ComPtr Attach(T* pointer) {
    ComPtr result;
    result.m_pointer = pointer;
    return result;
  }
  ComPtr(const ComPtr& other) : ComPtr(other.m_pointer) {}
  ComPtr(ComPtr&& other) noexcept : m_pointer(other.Detach()) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_pointer, other.m_pointer);
    return *this;
  }
  ~ComPtr() { Reset(); }

  T* get() const { return m_pointer; }
  T* operator->() const { return m_pointer; }
  explicit operator bool() const { return m_pointer != nullptr; }
  void Reset() {
    if (m_pointer != nullptr) {
      T* pointer = m_pointer;
      m_pointer = nullptr;
      pointer->Release();
    }
  }
  T* Detach() {
    T* pointer = m_pointer;
    m_pointer = nullptr;
    return pointer;
  }
  // The address to pass as an out-parameter (T**); releases the current pointer first.
  T** Receive() {
    Reset();
    return &m_pointer;
  }
  void** ReceiveVoid() { return reinterpret_cast<void**>(Receive()); }

  // QueryInterface for U.
  template <typename U>
  HRESULT As(REFIID iid, ComPtr<U>* out) const {
    if (m_pointer == nullptr) {
      return E_POINTER;
    }
    return m_pointer->QueryInterface(iid, out->ReceiveVoid());
  }

 private:
  T* m_pointer = nullptr;
};

// Writes a referenced pointer for iid to *object when this object (given as one of its
// interfaces) answers iid. Each entry pairs an IID with the interface pointer to hand out.
struct InterfaceEntry {
  const IID* iid;
  IUnknown* pointer;
};
HRESULT QueryInterfaceFromTable(const InterfaceEntry* entries, std::size_t count, REFIID iid,
                                void** object);

// Counts the live objects and explicit locks of one server (an in-process library or a local
// server program), which decide DllCanUnloadNow and when a local server may leave. Thread-safe.
class ServerLock {
 public:
  ServerLock() = default;
  ServerLock(const ServerLock&) = delete;
  ServerLock& operator=(const ServerLock&) = delete;
  LONG Lock() { return ++m_count; }
  LONG Unlock() { return --m_count; }
  LONG count() const { return m_count.load(); }

 private:
  std::atomic<LONG> m_count{0};
};

// Implements AddRef and Release for Base (an implementation class deriving from its
// interfaces): the object is created with count 0, deleted by the Release that brings the count
// back to 0, and holds server's lock while it lives (server may be NULL). Base supplies
// QueryInterface. Thread-safe counting; the object's own methods are not made thread-safe.
template <typename Base>
class ComObject final : public Base {
 public:
  template <typename... Args>
  explicit ComObject(ServerLock* server, Args&&... args)
      : Base(std::forward<Args>(args)...), m_server(server) {
    if (m_server != nullptr) {
      m_server->Lock();
    }
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    ULONG count = --m_references;
    if (count == 0) {
      delete this;
    }
    return count;
  }

  // Makes an object and returns its interface iid in *object; the object is deleted when no
  // one took a reference. E_OUTOFMEMORY, or what QueryInterface answers.
  template <typename... Args>
  static HRESULT Create(ServerLock* server, REFIID iid, void** object, Args&&... args) {
    if (object == nullptr) {
      return E_POINTER;
    }
    *object = nullptr;
    ComObject* created = new (std::nothrow) ComObject(server, std::forward<Args>(args)...);
    if (created == nullptr) {
      return E_OUTOFMEMORY;
    }
    created->AddRef();
    HRESULT hr = created->QueryInterface(iid, object);
    created->Release();
    return hr;
  }

 private:
  ~ComObject() override {
    if (m_server != nullptr) {
      m_server->Unlock();
    }
  }

  std::atomic<ULONG> m_references{0};
  ServerLock* m_server;
};

}  // namespace plat
