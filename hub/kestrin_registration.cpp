/*
 * Registers and unregisters the program by running the same three registrar scripts in one order,
 * filling in %MODULE%, %CLASS% and %CLSID% for each run, and then handles the type library.
 * Registering stops at the first failure. Unregistering runs every step and keeps only the first
 * failure.
 */
#include "hub/kestrin_registration.h"

#include "interfaces/kestrin_interfaces.h"
#include "platform/com/guid.h"
#include "platform/com/registrar.h"

namespace kestrin {
namespace {

// Script 100: the application's AppID, kept as a key of its own and named by the program file.
const char kApplicationScript[] = R"(
HKCR
{
  NoRemove AppID
  {
    {2846EBA5-FC7A-4C74-9348-66F68AF060FE} = s 'Kestrin'
    'Kestrin.EXE'
    {
      val AppID = s '{2846EBA5-FC7A-4C74-9348-66F68AF060FE}'
    }
  }
}
)";

// Scripts 101 (JabberMainDll) and 102 (Vexa) have one shape: the class's ProgIDs and its
// CLSID as a LocalServer32 class of the program under the application's AppID.
const char kClassScript[] = R"(
HKCR
{
  Kestrin.%CLASS%.1 = s '%CLASS% Class'
  {
    CLSID = s '%CLSID%'
  }
  Kestrin.%CLASS% = s '%CLASS% Class'
  {
    CLSID = s '%CLSID%'
    CurVer = s 'Kestrin.%CLASS%.1'
  }
  NoRemove CLSID
  {
    ForceRemove %CLSID% = s '%CLASS% Class'
    {
      ProgID = s 'Kestrin.%CLASS%.1'
      VersionIndependentProgID = s 'Kestrin.%CLASS%'
      ForceRemove 'Programmable'
      LocalServer32 = s '%MODULE%'
      val AppID = s '{2846EBA5-FC7A-4C74-9348-66F68AF060FE}'
      'TypeLib' = s '{30542F13-5056-4943-B787-37E972377ADF}'
    }
  }
}
)";

// One script run: the script text, the name put in %CLASS%, and the CLSID put in %CLSID%. The
// CLSID is null for the application script, which uses neither placeholder.
struct ScriptRun {
  const char* script;
  const char* class_name;
  const plat::CLSID* clsid;
};

// The application script comes first, then JabberMainDll, then Vexa; both registering and
// unregistering walk the runs in this order.
const ScriptRun kScripts[] = {{kApplicationScript, "", nullptr},
                              {kClassScript, "JabberMainDll", &CLSID_JabberMainDll},
                              {kClassScript, "Vexa", &CLSID_Vexa}};

plat::HRESULT Run(const ScriptRun& run, plat::RegistrarAction action,
                  const std::string& module_path) {
  // A null clsid gives an empty %CLSID%. When unregistering, module_path is empty, so %MODULE%
  // receives an empty text.
  const plat::RegistrarReplacements replacements{
      {"MODULE", module_path},
      {"CLASS", run.class_name},
      {"CLSID", run.clsid != nullptr ? plat::FormatGuid(*run.clsid) : std::string()}};
  return plat::RunRegistrarScript(run.script, action, replacements);
}

}  // namespace

plat::HRESULT RegisterKestrin(const std::string& module_path) {
  for (const ScriptRun& run : kScripts) {
    const plat::HRESULT hr = Run(run, plat::RegistrarAction::Register, module_path);
    if (plat::FAILED(hr)) {
      return hr;
    }
  }
  // Reached only when all three scripts succeeded, and its result becomes the call's result.
  return plat::RegisterTypeLibrary(KestrinTypeLibrary(), module_path);
}

plat::HRESULT UnregisterKestrin() {
  plat::HRESULT first_failure = plat::S_OK;
  for (const ScriptRun& run : kScripts) {
    const plat::HRESULT hr = Run(run, plat::RegistrarAction::Unregister, "");
    // Only the first failure is kept: a later failure never replaces it, and a run with no
    // failures returns S_OK.
    if (plat::FAILED(hr) && first_failure == plat::S_OK) {
      first_failure = hr;
    }
  }
  // The type library is unregistered even after a script failure, and its own failure counts only
  // if no script failed before it.
  const plat::HRESULT hr = plat::UnRegisterTypeLibrary(KestrinTypeLibrary());
  if (plat::FAILED(hr) && first_failure == plat::S_OK) {
    first_failure = hr;
  }
  return first_failure;
}

}  // namespace kestrin
