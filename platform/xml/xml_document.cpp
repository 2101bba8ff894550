// Loading answers with pugixml: the GBK bytes are turned into UTF-8 first and parsed as
// UTF-8, so a declaration claiming another encoding changes nothing. pugixml never fetches
// external entities; the document type declaration is skipped without being read.
#include "platform/xml/xml_document.h"

#include "platform/base/win_error.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

bool IsAscii(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) >= 0x80) {
      return false;
    }
  }
  return true;
}

// Most names and values of directory answers are ASCII, and ASCII reads the same in GBK and
// UTF-8, so the conversion is skipped for them.
std::string ToGbk(const char* utf8) { return IsAscii(utf8) ? std::string(utf8) : Utf8ToGbk(utf8); }

std::string ToUtf8(const char* gbk) { return IsAscii(gbk) ? std::string(gbk) : GbkToUtf8(gbk); }

// The answer in UTF-8: ASCII runs are copied as they are and only the runs of double-byte
// characters go through the converter, which keeps large, mostly ASCII answers cheap.
std::string AnswerToUtf8(std::string_view gbk) {
  std::string utf8;
  utf8.reserve(gbk.size() + gbk.size() / 4);
  std::size_t i = 0;
  while (i < gbk.size()) {
    std::size_t start = i;
    while (i < gbk.size() && static_cast<unsigned char>(gbk[i]) < 0x80) {
      ++i;
    }
    utf8.append(gbk.data() + start, i - start);
    start = i;
    while (i < gbk.size() && static_cast<unsigned char>(gbk[i]) >= 0x80) {
      i += GbkCharLength(gbk, i);
    }
    if (i > start) {
      utf8 += GbkToUtf8(gbk.substr(start, i - start));
    }
  }
  return utf8;
}

}  // namespace

std::string XmlNode::Name() const { return ToGbk(m_node.name()); }

std::string XmlNode::Text() const {
  std::string text;
  // Iterative walk: a deep tree must not cost the stack.
  pugi::xml_node node = m_node.first_child();
  while (node && node != m_node) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text += node.value();
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != m_node && !node.next_sibling()) {
      node = node.parent();
    }
    if (node && node != m_node) {
      node = node.next_sibling();
    }
  }
  return ToGbk(text.c_str());
}

std::string XmlNode::Attribute(const char* name) const {
  if (IsAscii(name)) {
    return ToGbk(m_node.attribute(name).value());
  }
  return ToGbk(m_node.attribute(ToUtf8(name).c_str()).value());
}

bool XmlNode::HasAttribute(const char* name) const {
  if (IsAscii(name)) {
    return static_cast<bool>(m_node.attribute(name));
  }
  return static_cast<bool>(m_node.attribute(ToUtf8(name).c_str()));
}

std::vector<XmlNode> XmlNode::ChildElements() const {
  std::vector<XmlNode> children;
  for (pugi::xml_node child : m_node.children()) {
    if (child.type() == pugi::node_element) {
      children.emplace_back(child);
    }
  }
  return children;
}

XmlNode XmlNode::Child(const char* name) const {
  return XmlNode(m_node.child(ToUtf8(name).c_str()));
}

Result<XmlDocument> XmlDocument::LoadGbk(std::string_view text) {
  auto utf8 = std::make_unique<std::string>(AnswerToUtf8(text));
  auto document = std::make_unique<pugi::xml_document>();
  unsigned options = pugi::parse_default & ~pugi::parse_doctype;
  // Parsed in place: the document points into the text, which it keeps.
  pugi::xml_parse_result parsed =
      document->load_buffer_inplace(&(*utf8)[0], utf8->size(), options, pugi::encoding_utf8);
  if (!parsed) {
    return Status::Error(kErrorInvalidData, std::string("parse XML answer: ") +
                                                parsed.description() + " at offset " +
                                                std::to_string(parsed.offset));
  }
  int depth = 0;
  pugi::xml_node node = document->first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      if (++depth > kMaxDepth) {
        return Status::Error(kErrorInvalidData, "parse XML answer: nested too deeply");
      }
      continue;
    }
    while (node && !node.next_sibling()) {
      node = node.parent();
      --depth;
    }
    if (node) {
      node = node.next_sibling();
    }
  }
  XmlDocument result;
  result.m_text = std::move(utf8);
  result.m_document = std::move(document);
  return result;
}

XmlNode XmlDocument::DocumentElement() const {
  return XmlNode(m_document ? m_document->document_element() : pugi::xml_node());
}

}  // namespace plat
