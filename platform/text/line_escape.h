// One-line records with tab-separated fields (the front-end's transcript, the shell's log): a
// field's backslash, tab, CR and LF are written as escapes so that each record stays one line.
#pragma once

#include <string>

namespace plat {

std::string EscapeField(const std::string& text);
// The inverse of EscapeField; an unknown escape gives the escaped character itself.
std::string UnescapeField(const std::string& text);

}  // namespace plat
