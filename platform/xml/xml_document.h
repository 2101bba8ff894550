// A read-only XML document in the manner of the DOMDocument the directory helpers load
// answers into, on pugixml. Answers are decoded from GBK whatever their declaration says; no
// DTD or external entity is ever loaded. Names and texts come back as GBK.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/base/status.h"

namespace plat {

// A node of a loaded document; valid while the document lives. A null node answers "" and no
// children to every question.
class XmlNode {
 public:
  XmlNode() = default;
  explicit XmlNode(pugi::xml_node node) : m_node(node) {}

  bool IsNull() const { return !m_node; }
  std::string Name() const;
  // The text of every text and CDATA node below, in document order (DOM's text property).
  std::string Text() const;
  // The attribute's value, "" when missing.
  std::string Attribute(const char* name) const;
  bool HasAttribute(const char* name) const;
  // The element children in order; text, comments and processing instructions are skipped.
  std::vector<XmlNode> ChildElements() const;
  // The first element child named name, or a null node.
  XmlNode Child(const char* name) const;

 private:
  pugi::xml_node m_node;
};

class XmlDocument {
 public:
  // Elements nested deeper than this are refused, so that a hostile answer cannot exhaust the
  // stack of a reader that walks the tree recursively.
  static constexpr int kMaxDepth = 256;

  // Parses text as GBK. Errors: kErrorInvalidData naming pugixml's status and byte offset,
  // or the depth limit; nothing is kept of a failed parse.
  static Result<XmlDocument> LoadGbk(std::string_view text);

  XmlNode DocumentElement() const;

 private:
  std::unique_ptr<std::string> m_text;  // the UTF-8 text the document was parsed in
  std::unique_ptr<pugi::xml_document> m_document;
};

}  // namespace plat
