// The path by which a front-end script names a tree item: the item texts from the root down,
// joined with "/". A "/" that belongs to an item's text is written "\/", and a backslash "\\";
// any other backslash stands for itself. The split is GBK-aware: a trail byte is never taken for
// a separator or an escape.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace plat {

std::vector<std::string> SplitTreePath(std::string_view path);
// The inverse for one item text: "/" and "\" escaped.
std::string EscapeTreePathPart(std::string_view text);

}  // namespace plat
