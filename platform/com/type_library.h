// Type-library registration from type descriptions, in place of registering a .tlb file:
// HKCR\TypeLib\{libid}\<major>.<minor> and HKCR\Interface\{iid} for each interface, so that
// tools and the marshaller find which library and version an interface belongs to.
#pragma once

#include <string>
#include <vector>

#include "platform/com/guid.h"
#include "platform/com/hresult.h"
#include "platform/com/type_description.h"

namespace plat {

// The automation marshaller's class, which dual interfaces name as their proxy and stub.
inline constexpr CLSID CLSID_PSOAInterface = GuidLiteral("{00020424-0000-0000-C000-000000000046}");

struct TypeLibraryDescription {
  GUID libid = GUID_NULL;
  std::string name;         // "VEXALib"
  std::string help_string;  // the version key's default value ("VEXA 1.0 Type Library")
  WORD major = 1;
  WORD minor = 0;
  std::vector<TypeDescription> interfaces;
};

// Writes, under HKCR:
//   TypeLib\{libid}\<major>.<minor>            = help_string
//   TypeLib\{libid}\<major>.<minor>\0\win32    = module_path
//   TypeLib\{libid}\<major>.<minor>\FLAGS      = "0"
//   TypeLib\{libid}\<major>.<minor>\HELPDIR    = the folder of module_path
//   Interface\{iid}                            = the interface's name
//   Interface\{iid}\ProxyStubClsid and ProxyStubClsid32 = {00020424-...}
//   Interface\{iid}\TypeLib                    = {libid}, value Version = "<major>.<minor>"
// Versions are written in hex, as Windows does. A registry failure gives HRESULT_FROM_WIN32 of
// its code (what was written stays).
HRESULT RegisterTypeLibrary(const TypeLibraryDescription& library, const std::string& module_path);
// Removes the version key (and TypeLib\{libid} once empty) and the interfaces' keys. Keys
// already absent are not an error; TYPE_E_REGISTRYACCESS when a key cannot be deleted.
HRESULT UnRegisterTypeLibrary(const TypeLibraryDescription& library);

}  // namespace plat
