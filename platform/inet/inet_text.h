// Small text helpers the network files share: header fields, cookie attributes and proxy lists
// are compared in ASCII lower case and read without their surrounding blanks.
#pragma once

#include <cctype>
#include <string>

namespace plat {
namespace detail {

inline std::string LowerAscii(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Without leading and trailing blanks and tabs.
inline std::string TrimBlanks(const std::string& text) {
  std::size_t begin = text.find_first_not_of(" \t");
  if (begin == std::string::npos) {
    return "";
  }
  std::size_t end = text.find_last_not_of(" \t");
  return text.substr(begin, end - begin + 1);
}

}  // namespace detail
}  // namespace plat
