// Reference resolution with dot-segment removal, as RFC 3986, 5.2 describes it.
#include "tools/pagehost/page_url.h"

#include <cctype>
#include <vector>

namespace pagehost {

namespace {

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

bool IsSchemeChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

// The scheme of text ("" when it has none): letters and the like, then ":".
std::string SchemeOf(const std::string& text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string::npos || colon == 0 ||
      std::isalpha(static_cast<unsigned char>(text[0])) == 0) {
    return "";
  }
  for (std::size_t i = 0; i < colon; ++i) {
    if (!IsSchemeChar(text[i])) {
      return "";
    }
  }
  return Lower(text.substr(0, colon));
}

// Splits "path?query#fragment" into the url's last three parts.
void SplitTail(const std::string& tail, PageUrl* url) {
  std::string rest = tail;
  const std::size_t hash = rest.find('#');
  if (hash != std::string::npos) {
    url->fragment = rest.substr(hash);
    rest.resize(hash);
  }
  const std::size_t question = rest.find('?');
  if (question != std::string::npos) {
    url->query = rest.substr(question);
    rest.resize(question);
  }
  url->path = rest;
}

std::string RemoveDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 1;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) {
      end = path.size();
    }
    const std::string segment = path.substr(start, end - start);
    const bool last = end == path.size();
    if (segment == "..") {
      if (!segments.empty()) {
        segments.pop_back();
      }
      if (last) {
        segments.emplace_back();
      }
    } else if (segment == ".") {
      if (last) {
        segments.emplace_back();
      }
    } else {
      segments.push_back(segment);
    }
    start = end + 1;
  }
  std::string result;
  for (const std::string& segment : segments) {
    result += "/" + segment;
  }
  return result.empty() ? "/" : result;
}

}  // namespace

std::string PageUrl::Host() const {
  if (!authority.empty() && authority[0] == '[') {
    const std::size_t close = authority.find(']');
    return authority.substr(0, close == std::string::npos ? authority.size() : close + 1);
  }
  return authority.substr(0, authority.find(':'));
}

std::string PageUrl::Port() const {
  const std::string host = Host();
  return authority.size() > host.size() + 1 ? authority.substr(host.size() + 1) : "";
}

std::string PageUrl::Text() const {
  return scheme + "://" + authority + path + query + fragment;
}

std::optional<PageUrl> ParsePageUrl(const std::string& text) {
  PageUrl url;
  url.scheme = SchemeOf(text);
  if (url.scheme.empty()) {
    return std::nullopt;
  }
  std::string rest = text.substr(url.scheme.size() + 1);
  if (rest.rfind("//", 0) == 0) {
    rest = rest.substr(2);
    const std::size_t end = rest.find_first_of("/?#");
    url.authority = Lower(rest.substr(0, end));
    rest = end == std::string::npos ? "" : rest.substr(end);
  } else if (url.scheme != "file") {
    return std::nullopt;
  }
  SplitTail(rest, &url);
  if (url.path.empty() || url.path[0] != '/') {
    url.path = "/" + url.path;
  }
  url.path = RemoveDotSegments(url.path);
  if (url.scheme != "file" && url.authority.empty()) {
    return std::nullopt;
  }
  return url;
}

std::optional<PageUrl> ResolvePageUrl(const PageUrl& base, const std::string& reference) {
  if (!SchemeOf(reference).empty()) {
    return ParsePageUrl(reference);
  }
  PageUrl url;
  url.scheme = base.scheme;
  if (reference.rfind("//", 0) == 0) {
    return ParsePageUrl(base.scheme + ":" + reference);
  }
  url.authority = base.authority;
  PageUrl tail;
  SplitTail(reference, &tail);
  url.fragment = tail.fragment;
  if (tail.path.empty()) {
    url.path = base.path;
    url.query = reference.empty() || reference[0] == '#' ? base.query : tail.query;
    return url;
  }
  url.query = tail.query;
  if (tail.path[0] == '/') {
    url.path = RemoveDotSegments(tail.path);
  } else {
    const std::size_t slash = base.path.rfind('/');
    url.path = RemoveDotSegments(base.path.substr(0, slash + 1) + tail.path);
  }
  return url;
}

}  // namespace pagehost
