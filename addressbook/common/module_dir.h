// The folder of the address-book library's own file, which both libraries can report (nothing
// in them asks for it today). Each library links this code privately, so each answers with its
// own folder and keeps its own answer.
#pragma once

#include <string>

namespace addressbook {

// The Windows path (GBK) of the folder that holds the library file this code was linked into,
// with its trailing backslash, on the current machine: "C:\\WINDOWS\\system32\\" for a library
// installed there; a file outside the machine's drive C: is on drive Z: (the host's "/"), as
// in "Z:\\opt\\vexa\\". The first answer is kept until the library is unloaded, so later calls
// give it even when the machine has changed since. "" (and nothing kept) when the file cannot
// be found, which happens only when the code is not in a loaded file at all.
std::string GetModuleDir();

namespace detail {

// The folder, with its trailing backslash, of the loaded file that holds address; uncached.
std::string ModuleDirOf(const void* address);

}  // namespace detail
}  // namespace addressbook
