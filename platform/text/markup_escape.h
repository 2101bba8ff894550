// Text placed into HTML or XML: "<", ">", "&" and '"' become entities; every other byte, GBK
// ones included, stays as it is.
#pragma once

#include <string>
#include <string_view>

namespace plat {

std::string EscapeMarkup(std::string_view text);

}  // namespace plat
