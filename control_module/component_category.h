// The category functions a control library registers itself with: each creates the system's
// component-categories manager in-process, makes one ICatRegister call and releases it.
#pragma once

#include <string_view>

#include "platform/com/component_categories.h"

namespace control_module {

// Registers category catid with description (cut to 127 UTF-16 units) for locale 0x409. The
// manager's HRESULT, or the creation's failure.
plat::HRESULT CreateComponentCategory(const plat::CATID& catid, std::u16string_view description);
// Marks clsid as implementing catid.
plat::HRESULT RegisterCLSIDInCategory(const plat::CLSID& clsid, const plat::CATID& catid);
// Removes that mark; S_OK when it is already absent.
plat::HRESULT UnRegisterCLSIDInCategory(const plat::CLSID& clsid, const plat::CATID& catid);

// The descriptions Windows registers the two safety categories with.
inline constexpr char16_t kSafeForInitializingDescription[] =
    u"Controls safely initializable from persistent data!";
inline constexpr char16_t kSafeForScriptingDescription[] = u"Controls safely scriptable!";

}  // namespace control_module
