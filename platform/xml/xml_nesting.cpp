#include "platform/xml/xml_nesting_internal.h"

#include <algorithm>
#include <cstring>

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

// Just past the ">" that ends a declaration whose name starts at from; quoted values and its
// bracketed internal subset are skipped.
std::size_t PastDeclarationEnd(std::string_view text, std::size_t from) {
  char quote = '\0';
  int brackets = 0;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != '\0') {
      quote = c == quote ? '\0' : quote;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ']' && brackets > 0) {
      --brackets;
    } else if (c == '>' && brackets == 0) {
      return i + 1;
    }
  }
  return text.size();
}

// Where one byte next occurs at or after a place, remembered between questions: the pass only
// moves forward, so each stretch of text is searched for each byte once however many tags ask,
// and the search runs through memchr rather than byte by byte.
class NextByte {
 public:
  NextByte(std::string_view text, char byte) : m_text(text), m_byte(byte) {}

  // The offset of the byte's first occurrence at or after from; the text's size when none.
  std::size_t From(std::size_t from) {
    if (m_at >= from && m_at != kNotFound) {
      return m_at;
    }
    const void* found = from < m_text.size()
                            ? std::memchr(m_text.data() + from, m_byte, m_text.size() - from)
                            : nullptr;
    m_at = found == nullptr ? m_text.size()
                            : static_cast<std::size_t>(static_cast<const char*>(found) -
                                                       m_text.data());
    return m_at;
  }

 private:
  std::string_view m_text;
  char m_byte;
  std::size_t m_at = kNotFound;
};

// The places a pass over start tags looks for.
struct TagBytes {
  explicit TagBytes(std::string_view text)
      : close(text, '>'), double_quote(text, '"'), single_quote(text, '\'') {}
  NextByte close;
  NextByte double_quote;
  NextByte single_quote;
};

// Just past the ">" that ends a start tag whose name starts at from; quoted values are skipped.
std::size_t PastTagEnd(std::string_view text, std::size_t from, TagBytes* bytes) {
  std::size_t i = from;
  for (;;) {
    const std::size_t close = bytes->close.From(i);
    const std::size_t double_quote = bytes->double_quote.From(i);
    const std::size_t single_quote = bytes->single_quote.From(i);
    const std::size_t quote = std::min(double_quote, single_quote);
    if (close < quote) {
      return close + 1;
    }
    if (quote == text.size()) {
      return text.size();
    }
    NextByte& same = quote == double_quote ? bytes->double_quote : bytes->single_quote;
    const std::size_t quote_end = same.From(quote + 1);
    if (quote_end == text.size()) {
      return text.size();
    }
    i = quote_end + 1;
  }
}

}  // namespace

std::size_t OffsetNestedDeeperThan(std::string_view text, int max_depth) {
  int depth = -1;  // the document element is at 0
  TagBytes bytes(text);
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
      i = PastDeclarationEnd(text, tag + 2);
    } else if (StartsWith(text, tag, "</")) {
      depth = depth >= 0 ? depth - 1 : depth;
      i = PastNext(text, tag + 2, ">");
    } else {
      i = PastTagEnd(text, tag + 1, &bytes);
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
