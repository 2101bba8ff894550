// The component-categories manager built into the layer.
#include "platform/com/component_categories.h"

#include <atomic>
#include <cstdio>
#include <new>

#include "platform/com/com_registry_internal.h"

namespace plat {
namespace {

const char kCategoriesKey[] = "Component Categories";

std::string ClassCategoryKey(REFCLSID clsid, const char* kind) {
  return "CLSID\\" + FormatGuid(clsid) + "\\" + kind;
}

class CategoriesManager final : public ICatRegister {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_ICatRegister, this}};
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

  HRESULT RegisterCategories(ULONG count, CATEGORYINFO* infos) override {
    if (count > 0 && infos == nullptr) {
      return E_POINTER;
    }
    for (ULONG i = 0; i < count; ++i) {
      char locale[16];
      std::snprintf(locale, sizeof(locale), "%x", static_cast<unsigned>(infos[i].lcid));
      // The description is cut at 127 units even when the caller did not terminate it.
      const OLECHAR* description = infos[i].szDescription;
      std::size_t length = 0;
      while (length < 127 && description[length] != 0) {
        ++length;
      }
      Bstr text(std::u16string_view(description, length));
      HRESULT hr = detail::SetRegistryString(
          HKEY_CLASSES_ROOT, std::string(kCategoriesKey) + "\\" + FormatGuid(infos[i].catid),
          locale, text.ToGbk());
      if (FAILED(hr)) {
        return hr;
      }
    }
    return S_OK;
  }

  HRESULT UnRegisterCategories(ULONG count, CATID* catids) override {
    if (count > 0 && catids == nullptr) {
      return E_POINTER;
    }
    for (ULONG i = 0; i < count; ++i) {
      HRESULT hr = detail::DeleteRegistryTree(
          HKEY_CLASSES_ROOT, std::string(kCategoriesKey) + "\\" + FormatGuid(catids[i]));
      if (FAILED(hr)) {
        return hr;
      }
    }
    return S_OK;
  }

  HRESULT RegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return Mark(clsid, "Implemented Categories", count, catids);
  }
  HRESULT UnRegisterClassImplCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return Unmark(clsid, "Implemented Categories", count, catids);
  }
  HRESULT RegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return Mark(clsid, "Required Categories", count, catids);
  }
  HRESULT UnRegisterClassReqCategories(REFCLSID clsid, ULONG count, CATID* catids) override {
    return Unmark(clsid, "Required Categories", count, catids);
  }

 private:
  ~CategoriesManager() override = default;

  static HRESULT Mark(REFCLSID clsid, const char* kind, ULONG count, CATID* catids) {
    if (count > 0 && catids == nullptr) {
      return E_POINTER;
    }
    for (ULONG i = 0; i < count; ++i) {
      HRESULT hr = detail::CreateRegistryKey(
          HKEY_CLASSES_ROOT, ClassCategoryKey(clsid, kind) + "\\" + FormatGuid(catids[i]));
      if (FAILED(hr)) {
        return hr;
      }
    }
    return S_OK;
  }

  static HRESULT Unmark(REFCLSID clsid, const char* kind, ULONG count, CATID* catids) {
    if (count > 0 && catids == nullptr) {
      return E_POINTER;
    }
    const std::string parent = ClassCategoryKey(clsid, kind);
    for (ULONG i = 0; i < count; ++i) {
      HRESULT hr =
          detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, parent + "\\" + FormatGuid(catids[i]));
      if (FAILED(hr)) {
        return hr;
      }
    }
    if (detail::RegistryKeyExists(HKEY_CLASSES_ROOT, parent) &&
        !detail::RegistryKeyHasSubkeys(HKEY_CLASSES_ROOT, parent)) {
      return detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, parent);
    }
    return S_OK;
  }

  std::atomic<ULONG> m_references{0};
};

}  // namespace

HRESULT CreateComponentCategoriesManager(REFIID iid, void** object) {
  if (object == nullptr) {
    return E_POINTER;
  }
  *object = nullptr;
  auto* manager = new (std::nothrow) CategoriesManager;
  if (manager == nullptr) {
    return E_OUTOFMEMORY;
  }
  manager->AddRef();
  HRESULT hr = manager->QueryInterface(iid, object);
  manager->Release();
  return hr;
}

}  // namespace plat
