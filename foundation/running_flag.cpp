#include "foundation/running_flag.h"

#include <string>

#include "foundation/text_util.h"
#include "foundation/write_log.h"
#include "platform/kernel/file_mapping.h"
#include "platform/kernel/last_error.h"

namespace vexa {

plat::BOOL SetNamedFlag(const char* mapping_name, plat::DWORD size_bytes, bool set,
                        plat::HANDLE* mapping) {
  if (mapping == nullptr) {
    return set ? plat::kFalse : plat::kTrue;
  }
  if (!set) {
    if (*mapping != nullptr) {
      plat::CloseHandle(*mapping);
      *mapping = nullptr;
    }
    return plat::kTrue;
  }
  plat::HANDLE created = plat::CreateFileMappingA(plat::INVALID_HANDLE_VALUE, nullptr,
                                                  plat::PAGE_READWRITE, 0, size_bytes,
                                                  mapping_name);
  plat::DWORD error = plat::GetLastError();
  if (created != nullptr && error == plat::kErrorAlreadyExists) {
    plat::CloseHandle(created);
    return plat::kFalse;
  }
  if (created == nullptr) {
    std::string name = mapping_name != nullptr ? mapping_name : "";
    WriteLog("[SetRunningFlag]CreateFileMapping " + name + " failed, error " +
             IntToString(static_cast<int>(error)));
  }
  *mapping = created;
  return plat::kTrue;
}

plat::BOOL SetRunningFlag(const char* /*name*/, bool set, plat::HANDLE* mapping) {
  return SetNamedFlag("VEXAMutexRunning", 16, set, mapping);
}

}  // namespace vexa
