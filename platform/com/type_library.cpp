// Type-library registration from type descriptions.
#include "platform/com/type_library.h"

#include <cstdio>

#include "platform/com/com_registry_internal.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

std::string VersionText(const TypeLibraryDescription& library) {
  char buffer[16];
  std::snprintf(buffer, sizeof(buffer), "%x.%x", static_cast<unsigned>(library.major),
                static_cast<unsigned>(library.minor));
  return buffer;
}

std::string FolderOf(const std::string& path) {
  std::size_t slash = GbkFindLast(path, '\\');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

}  // namespace

HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library,
                            const std::string& module_path) {
  using detail::SetRegistryString;
  const std::string version_key =
      "TypeLib\\" + FormatGuid(library.libid) + "\\" + VersionText(library);
  HRESULT hr = SetRegistryString(HKEY_CLASSES_ROOT, version_key, "", library.help_string);
  if (SUCCEEDED(hr)) {
    hr = SetRegistryString(HKEY_CLASSES_ROOT, version_key + "\\0\\win32", "", module_path);
  }
  if (SUCCEEDED(hr)) {
    hr = SetRegistryString(HKEY_CLASSES_ROOT, version_key + "\\FLAGS", "", "0");
  }
  if (SUCCEEDED(hr)) {
    hr = SetRegistryString(HKEY_CLASSES_ROOT, version_key + "\\HELPDIR", "", FolderOf(module_path));
  }
  for (const TypeDescription& interface : library.interfaces) {
    if (FAILED(hr)) {
      break;
    }
    const std::string key = "Interface\\" + FormatGuid(interface.iid);
    const std::string marshaller = FormatGuid(CLSID_PSOAInterface);
    hr = SetRegistryString(HKEY_CLASSES_ROOT, key, "", interface.name);
    if (SUCCEEDED(hr)) {
      hr = SetRegistryString(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid", "", marshaller);
    }
    if (SUCCEEDED(hr)) {
      hr = SetRegistryString(HKEY_CLASSES_ROOT, key + "\\ProxyStubClsid32", "", marshaller);
    }
    if (SUCCEEDED(hr)) {
      hr = SetRegistryString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "", FormatGuid(library.libid));
    }
    if (SUCCEEDED(hr)) {
      hr = SetRegistryString(HKEY_CLASSES_ROOT, key + "\\TypeLib", "Version", VersionText(library));
    }
  }
  return hr;
}

HRESULT UnRegisterTypeLibrary(const TypeLibraryDescription& library) {
  const std::string library_key = "TypeLib\\" + FormatGuid(library.libid);
  HRESULT hr = detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, library_key + "\\" + VersionText(library));
  if (SUCCEEDED(hr) && detail::RegistryKeyExists(HKEY_CLASSES_ROOT, library_key) &&
      !detail::RegistryKeyHasSubkeys(HKEY_CLASSES_ROOT, library_key)) {
    hr = detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, library_key);
  }
  for (const TypeDescription& interface : library.interfaces) {
    if (FAILED(hr)) {
      break;
    }
    hr = detail::DeleteRegistryTree(HKEY_CLASSES_ROOT, "Interface\\" + FormatGuid(interface.iid));
  }
  return FAILED(hr) ? TYPE_E_REGISTRYACCESS : S_OK;
}

}  // namespace plat
