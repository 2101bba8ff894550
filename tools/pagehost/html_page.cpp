// Walks gumbo's tree in document order for the script and object elements and the text.
#include "tools/pagehost/html_page.h"

#include <cctype>

#include <gumbo.h>

namespace pagehost {

namespace {

// Depth counts from 0 at the document node, so anything nested deeper than this many levels below
// it, and all of its descendants, is never recorded.
constexpr int kMaxDepth = 1000;

// A missing attribute and one given empty both come back as "", so callers cannot tell them apart.
std::string Attribute(const GumboElement& element, const char* name) {
  const GumboAttribute* attribute = gumbo_get_attribute(&element.attributes, name);
  return attribute != nullptr ? std::string(attribute->value) : std::string();
}

std::string Lower(std::string text) {
  for (char& c : text) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return text;
}

// Collapses each run of white space into one space and skips white space while out is still empty,
// so "Hello" followed by a newline, two spaces and "world" gives "Hello world"; a trailing space
// may stay, and ParseHtmlPage trims it.
void AppendText(std::string* out, const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const bool space = std::isspace(static_cast<unsigned char>(*p)) != 0;
    if (space) {
      if (!out->empty() && out->back() != ' ') {
        out->push_back(' ');
      }
    } else {
      out->push_back(*p);
    }
  }
}

class Walker {
 public:
  explicit Walker(ParsedPage* page) : m_page(page) {}

  // in_body is passed down by value, so it is true only for nodes inside the body element, and
  // text in the head or before the body never reaches body_text.
  void Visit(const GumboNode* node, bool in_body, int depth) {
    // Deeper nesting than any real page has is not looked into, so a hostile page cannot run
    // the walk out of stack.
    if (depth > kMaxDepth) {
      return;
    }
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
      if (in_body) {
        AppendText(&m_page->body_text, node->v.text.text);
        // A space after each text node keeps the words of neighbouring nodes apart across
        // elements; the next AppendText will not double it.
        if (!m_page->body_text.empty() && m_page->body_text.back() != ' ') {
          m_page->body_text.push_back(' ');
        }
      }
      return;
    }
    if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_DOCUMENT &&
        node->type != GUMBO_NODE_TEMPLATE) {
      return;
    }
    // The document node keeps its children in a different union member from element and template
    // nodes.
    const GumboVector* children = node->type == GUMBO_NODE_DOCUMENT
                                      ? &node->v.document.children
                                      : &node->v.element.children;
    if (node->type != GUMBO_NODE_DOCUMENT) {
      const GumboElement& element = node->v.element;
      switch (element.tag) {
        case GUMBO_TAG_SCRIPT:
          Script(element);
          // Returning without visiting the children keeps script source out of body_text; style
          // text is skipped the same way.
          return;
        case GUMBO_TAG_STYLE:
          return;
        case GUMBO_TAG_TITLE:
          // Only the first title element counts, and only its direct text children, each collapsed
          // by AppendText.
          if (m_page->title.empty()) {
            for (unsigned i = 0; i < element.children.length; ++i) {
              const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
              if (child->type == GUMBO_NODE_TEXT) {
                AppendText(&m_page->title, child->v.text.text);
              }
            }
          }
          return;
        case GUMBO_TAG_OBJECT:
          Object(element);
          // Unlike script, the walk goes on into the object's children, so its fallback text joins
          // body_text and a nested object is recorded after the outer one, in document order.
          break;
        case GUMBO_TAG_BODY:
          in_body = true;
          break;
        default:
          break;
      }
    }
    for (unsigned i = 0; i < children->length; ++i) {
      Visit(static_cast<const GumboNode*>(children->data[i]), in_body, depth + 1);
    }
  }

 private:
  // line starts at the start tag and moves to the first text child, so it names where the content
  // begins; type wins over language, and all text children are joined in order.
  void Script(const GumboElement& element) {
    PageElement script;
    script.kind = PageElement::Kind::Script;
    script.line = static_cast<int>(element.start_pos.line);
    script.src = Attribute(element, "src");
    script.language = Attribute(element, "type");
    if (script.language.empty()) {
      script.language = Attribute(element, "language");
    }
    for (unsigned i = 0; i < element.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
      if (child->type == GUMBO_NODE_TEXT || child->type == GUMBO_NODE_WHITESPACE) {
        if (script.text.empty()) {
          script.line = static_cast<int>(child->v.text.start_pos.line);
        }
        script.text += child->v.text.text;
      }
    }
    m_page->elements.push_back(std::move(script));
  }

  void Object(const GumboElement& element) {
    PageElement object;
    object.kind = PageElement::Kind::Object;
    object.line = static_cast<int>(element.start_pos.line);
    object.id = Attribute(element, "id");
    object.classid = Attribute(element, "classid");
    object.width = Attribute(element, "width");
    object.height = Attribute(element, "height");
    for (unsigned i = 0; i < element.children.length; ++i) {
      const auto* child = static_cast<const GumboNode*>(element.children.data[i]);
      // Only direct param children count; a param nested deeper inside the object is not
      // collected.
      if (child->type == GUMBO_NODE_ELEMENT && child->v.element.tag == GUMBO_TAG_PARAM) {
        object.params.emplace_back(Attribute(child->v.element, "name"),
                                   Attribute(child->v.element, "value"));
      }
    }
    m_page->elements.push_back(std::move(object));
  }

  ParsedPage* m_page;
};

}  // namespace

ParsedPage ParseHtmlPage(const std::string& html) {
  ParsedPage page;
  GumboOutput* output = gumbo_parse_with_options(&kGumboDefaultOptions, html.data(), html.size());
  if (output == nullptr) {
    return page;
  }
  Walker(&page).Visit(output->document, false, 0);
  gumbo_destroy_output(&kGumboDefaultOptions, output);
  // The walk leaves a space after the last text node, so trailing spaces are trimmed here; leading
  // ones never enter because AppendText skips space on an empty string.
  while (!page.body_text.empty() && page.body_text.back() == ' ') {
    page.body_text.pop_back();
  }
  while (!page.title.empty() && page.title.back() == ' ') {
    page.title.pop_back();
  }
  return page;
}

// After lowering, the name must equal one of the listed names, or start with javascript1.
// (javascript1.2 passes); an absent attribute counts as JavaScript and VBScript does not.
bool IsJavaScriptLanguage(const std::string& language) {
  const std::string lower = Lower(language);
  return lower.empty() || lower == "javascript" || lower == "jscript" ||
         lower == "text/javascript" || lower == "text/jscript" ||
         lower == "application/javascript" || lower.rfind("javascript1.", 0) == 0;
}

}  // namespace pagehost
