// A fetched page taken apart with gumbo, the HTML5 parser: what the page host runs (script
// elements and <object> elements, in document order) and what a person would read (title and
// body text). Malformed markup is repaired the way browsers repair it; nothing here fails.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pagehost {

struct PageElement {
  enum class Kind { Script, Object };
  Kind kind = Kind::Script;
  int line = 1;  // where the element's content starts in the page's text
  // Script: inline text, or src (as written) for an external one. language: the type or
  // language attribute, "" when neither is given.
  std::string text;
  std::string src;
  std::string language;
  // Object: id, classid, width and height attributes as written, the <param> name/value pairs
  // in order.
  std::string id;
  std::string classid;
  std::string width;
  std::string height;
  std::vector<std::pair<std::string, std::string>> params;
};

struct ParsedPage {
  std::string title;
  std::string body_text;  // text of the body outside scripts, runs of white space made one space
  std::vector<PageElement> elements;
};

// html: UTF-8 text of the page.
ParsedPage ParseHtmlPage(const std::string& html);

// Whether a script element's type or language names JavaScript (or is empty), as the browser
// decides which scripts its JavaScript engine runs.
bool IsJavaScriptLanguage(const std::string& language);

}  // namespace pagehost
