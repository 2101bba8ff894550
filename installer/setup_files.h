// What the installer installs: the suite's files in the order they are copied, and the
// components it registers in the order they are registered.
#pragma once

#include <array>

namespace vexasetup {

// Every file of the suite, copied from the installer's own folder into the system directory.
// Olvar.dll, Gravlib.dll, Nuvabe.mdb and Brevin.ini belong to outside components: copied and
// deleted, never looked into.
inline constexpr std::array<const char*, 11> kSuiteFiles = {
    "VEXAClient.dll", "Kestrin.exe", "VEXA.dll",        "Olvar.dll",  "Gravlib.dll",   "Nuvabe.mdb",
    "Brevin.ini",     "VEXAAddress.dll", "Dorvik.dll", "VEXASetup.exe", "TivAddress.dll"};

// The components registered through their exports, and the hub through its switch.
inline constexpr std::array<const char*, 6> kRegisteredComponents = {
    "VEXAClient.dll", "Kestrin.exe", "VEXA.dll", "VEXAAddress.dll", "Dorvik.dll", "TivAddress.dll"};

inline constexpr char kHubFile[] = "Kestrin.exe";
inline constexpr char kInstallerFile[] = "VEXASetup.exe";

}  // namespace vexasetup
