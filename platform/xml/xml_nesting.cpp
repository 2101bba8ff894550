#include "platform/xml/xml_nesting_internal.h"

namespace plat {
namespace detail {
namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

bool StartsWith(std::string_view text, std::size_t at, std::string_view prefix) {
  return text.compare(at, prefix.size(), prefix) == 0;
}

// Just past the first end after from; the end of text when there is none.
std::size_t PastNext(std::string_view text, std::size_t from, std::string_view end) {
  const std::size_t at = text.find(end, from);
  return at == kNotFound ? text.size() : at + end.size();
}

// Just past the ">" that ends a tag whose name starts at from; quoted values are skipped, and in
// a declaration (square_brackets) so is its bracketed internal subset.
std::size_t PastTagEnd(std::string_view text, std::size_t from, bool square_brackets) {
  char quote = '\0';
  int brackets = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != '\0') {
      quote = c == quote ? '\0' : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (square_brackets && c == '[') {
      ++brackets;
    } else if (square_brackets && c == ']' && brackets > 0) {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return i + 1;
    }
  }
  return text.size();
}

}  // namespace

std::size_t OffsetNestedDeeperThan(std::string_view text, int max_depth) {
  int depth = -1;  // the document element is at 0
  std::size_t i = 0;
  while ((i = text.find('<', i)) != kNotFound) {
    const std::size_t tag = i;
    if (StartsWith(text, tag, "<!--")) {
      i = PastNext(text, tag + 4, "-->");
    } else if (StartsWith(text, tag, "<![CDATA[")) {
      i = PastNext(text, tag + 9, "]]>");
    } else if (StartsWith(text, tag, "<?")) {
      i = PastNext(text, tag + 2, "?>");
    } else if (StartsWith(text, tag, "<!")) {
      i = PastTagEnd(text, tag + 2, true);
    } else if (StartsWith(text, tag, "</")) {
      depth = depth >= 0 ? depth - 1 : depth;
      i = PastNext(text, tag + 2, ">");
    } else {
      i = PastTagEnd(text, tag + 1, false);
      if (depth + 1 > max_depth) {
        return tag;
      }
      const bool empty_element = i >= 2 && text[i - 1] == '>' && text[i - 2] == '/';
      depth = empty_element ? depth : depth + 1;
    }
  }
  return kNotFound;
}

}  // namespace detail
}  // namespace plat
