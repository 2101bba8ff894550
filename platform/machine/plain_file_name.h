// The one rule for a name that comes from a peer (an update manifest, a mail server's answer)
// and is joined to a folder of the machine: it must name a file of that folder and nothing else.
#pragma once

#include <string>

namespace plat {

// A name that can only mean a file of the folder it is joined to: not empty, at most 200
// bytes, no "\", "/" or ":" (the scan is GBK-aware), no "..", no wildcard, quote, angle
// bracket, "|" or control character, no trailing dot or blank (Windows drops them, so "a." is
// "a" and "..." the folder itself), and no device name such as "CON", "NUL.txt", "COM1" or
// "LPT1.dll" (Windows opens the device, whatever the folder).
bool IsPlainFileName(const std::string& name);

}  // namespace plat
