// RegDeleteTreeA over the single-key calls: a key with subkeys cannot be deleted (as on NT), so
// the subkeys go first, one level at a time.
#include "platform/base/win_error.h"
#include "platform/registry/registry_api.h"

namespace plat {

LSTATUS RegDeleteTreeA(HKEY key, const char* sub_key) {
  if (sub_key == nullptr || *sub_key == '\0') {
    return static_cast<LSTATUS>(kErrorInvalidParameter);
  }
  HKEY opened = nullptr;
  LSTATUS rc = RegOpenKeyExA(key, sub_key, 0, KEY_ALL_ACCESS, &opened);
  if (rc != ERROR_SUCCESS) {
    return rc;
  }
  for (;;) {
    // Key names hold at most 255 bytes.
    char name[256];
    DWORD size = sizeof(name);
    rc = RegEnumKeyExA(opened, 0, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (rc == static_cast<LSTATUS>(kErrorNoMoreItems)) {
      break;
    }
    if (rc == ERROR_SUCCESS) {
      rc = RegDeleteTreeA(opened, name);
    }
    if (rc != ERROR_SUCCESS) {
      RegCloseKey(opened);
      return rc;
    }
  }
  RegCloseKey(opened);
  return RegDeleteKeyA(key, sub_key);
}

}  // namespace plat
