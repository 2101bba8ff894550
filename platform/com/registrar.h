// The registrar: runs registry scripts, the text resources a server registers its classes
// with, against the emulated registry. The script language is the usual one:
//
//   HKCR
//   {
//     NoRemove CLSID
//     {
//       ForceRemove {A1B311EC-0F6B-48EC-816D-105088A17D9B} = s 'CertAdmin Class'
//       {
//         InprocServer32 = s '%MODULE%'
//         {
//           val ThreadingModel = s 'Apartment'
//         }
//       }
//     }
//   }
//
// Roots HKCR, HKCU, HKLM (and their long names); a key may have a default value (`= s 'text'`),
// named values (`val name = s 'text'`, `d 123` or `d '0x7B'`, `b 0A0B`), `NoRemove` (kept on
// unregister) and `ForceRemove` (deleted with its subtree before registering, removed on
// unregister). Texts use '' for a quote; %NAME% is replaced from the replacements, %% is "%".
// Unregistering deletes the keys not marked NoRemove, deepest first, and a NoRemove key's
// values that the script names; a key that is already absent is not an error.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/com/hresult.h"

namespace plat {

enum class RegistrarAction { Register, Unregister };

// Replacements by name without the percent signs ("MODULE" -> the library's Windows path); names
// compare without regard to case.
using RegistrarReplacements = std::map<std::string, std::string>;

// Runs script (GBK text). The whole script is parsed first: a malformed one gives
// DISP_E_EXCEPTION and changes nothing, and so does an unknown %NAME%. A registry failure stops
// the run with HRESULT_FROM_WIN32 of its code (E_ACCESSDENIED for HKLM without rights); what was
// already written stays.
HRESULT RunRegistrarScript(std::string_view script, RegistrarAction action,
                           const RegistrarReplacements& replacements);

// Checks script without running it: S_OK or DISP_E_EXCEPTION, with *error (when not NULL)
// naming the line and what was expected.
HRESULT CheckRegistrarScript(std::string_view script, std::string* error);

}  // namespace plat
