#include "platform/ui/tree_path.h"

#include "platform/text/gbk.h"

namespace plat {

std::vector<std::string> SplitTreePath(std::string_view path) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    if (IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      parts.back() += path.substr(i, 2);
      ++i;
    } else if (c == '\\' && i + 1 < path.size() && (path[i + 1] == '/' || path[i + 1] == '\\')) {
      parts.back() += path[++i];
    } else if (c == '/') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

std::string EscapeTreePathPart(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (IsGbkLeadByte(static_cast<unsigned char>(c)) && i + 1 < text.size()) {
      out += text.substr(i, 2);
      ++i;
      continue;
    }
    if (c == '/' || c == '\\') {
      out += '\\';
    }
    out += c;
  }
  return out;
}

}  // namespace plat
