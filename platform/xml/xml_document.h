// A read-only XML document in the manner of the DOMDocument the directory helpers load
// answers into. Answers are decoded from GBK whatever their declaration says; no DTD or
// external entity is ever loaded. Names and texts come back as GBK. The parser (pugixml) stays
// behind this header: its users neither include nor link it.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/status.h"

namespace plat {

namespace detail {
// A node of a parsed tree, as the parser keeps it; only xml_document.cpp sees inside.
struct XmlNodeData;
}  // namespace detail

// The attribute names a reader asks every element of a list for, prepared once for
// XmlNode::Attributes: held as documents hold them (UTF-8), a name asked twice looked for once.
class XmlAttributeNames {
 public:
  // names: count GBK names.
  XmlAttributeNames(const char* const* names, std::size_t count);

  std::size_t size() const { return m_names.size(); }
  const char* name(std::size_t i) const { return m_names[i].c_str(); }

 private:
  friend class XmlNode;
  std::vector<std::string> m_names;  // GBK, as asked
  std::vector<std::string> m_keys;   // UTF-8
  std::vector<std::string> m_gbk_keys;  // m_keys back in GBK, for documents read as they stand
  std::vector<std::size_t> m_first;  // the index where the same name was first asked
  std::size_t m_distinct = 0;
};

// A node of a loaded document; valid while the document lives. A null node answers "" and no
// children to every question.
class XmlNode {
 public:
  XmlNode() = default;

  bool IsNull() const { return m_node == nullptr; }
  std::string Name() const;
  // The text of every text and CDATA node below, in document order (DOM's text property).
  std::string Text() const;
  // The attribute's value, "" when missing.
  std::string Attribute(const char* name) const;
  bool HasAttribute(const char* name) const;
  // Several attributes at once: *values[i] becomes what Attribute(names.name(i)) gives and,
  // when found is not null, found[i] what HasAttribute(names.name(i)) gives. One pass over the
  // element's attributes rather than one search per name, for readers that take many of them.
  void Attributes(const XmlAttributeNames& names, std::string* const* values, bool* found) const;
  // The element children in order; text, comments and processing instructions are skipped.
  std::vector<XmlNode> ChildElements() const;
  // The first element child named name, or a null node.
  XmlNode Child(const char* name) const;

 private:
  // A name as this document spells it; a value or name of the document in GBK.
  std::string Key(const char* gbk_name) const;
  std::string Out(const char* text) const;

  friend class XmlDocument;
  // gbk: the document holds GBK as it stands (see XmlDocument::LoadGbk), not UTF-8.
  XmlNode(detail::XmlNodeData* node, bool gbk) : m_node(node), m_gbk(gbk) {}

  detail::XmlNodeData* m_node = nullptr;
  bool m_gbk = false;
};

class XmlDocument {
 public:
  // Elements nested deeper than this are refused, so that a hostile answer cannot exhaust the
  // stack of a reader that walks the tree recursively.
  static constexpr int kMaxDepth = 256;

  XmlDocument();  // empty: its document element is a null node
  XmlDocument(XmlDocument&& other) noexcept;
  XmlDocument& operator=(XmlDocument&& other) noexcept;
  ~XmlDocument();

  // Parses text as GBK. Errors: kErrorInvalidData naming the parser's status and byte offset,
  // or the depth limit; nothing is kept of a failed parse.
  static Result<XmlDocument> LoadGbk(std::string_view text);

  XmlNode DocumentElement() const;

 private:
  struct Tree;  // the text the document was parsed in and the parser's tree over it
  std::unique_ptr<Tree> m_tree;
  bool m_gbk = false;  // the text is the answer's GBK as it stands rather than UTF-8
};

}  // namespace plat
