// Loading answers with pugixml: the GBK bytes are parsed as they stand when that reads the same
// as UTF-8 would, else turned into UTF-8 first; either way as UTF-8, so a declaration claiming
// another encoding changes nothing. pugixml never fetches
// external entities; the document type declaration is skipped without being read.
#include "platform/xml/xml_document.h"

#include <cstdint>
#include <cstring>

#include <pugixml.hpp>

#include "platform/base/win_error.h"
#include "platform/text/gbk.h"
#include "platform/xml/xml_nesting_internal.h"

namespace plat {

struct XmlDocument::Tree {
  std::string text;  // parsed in place: the tree points into it
  pugi::xml_document document;
};

namespace {

// A node handle and pugixml's node are the same pointer.
pugi::xml_node PugiNode(detail::XmlNodeData* node) {
  return pugi::xml_node(reinterpret_cast<pugi::xml_node_struct*>(node));
}

detail::XmlNodeData* NodeData(pugi::xml_node node) {
  return reinterpret_cast<detail::XmlNodeData*>(node.internal_object());
}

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

// ToGbk into an existing string, with one pass over an ASCII text.
void AssignGbk(const char* utf8, std::string* out) {
  const char* end = utf8;
  while (*end != '\0' && static_cast<unsigned char>(*end) < 0x80) {
    ++end;
  }
  if (*end == '\0') {
    out->assign(utf8, static_cast<std::size_t>(end - utf8));
  } else {
    *out = Utf8ToGbk(utf8);
  }
}

std::string ToUtf8(const char* gbk) { return IsAscii(gbk) ? std::string(gbk) : GbkToUtf8(gbk); }

// The end of the run of ASCII bytes that starts at from, eight bytes at a time.
std::size_t AsciiRunEnd(std::string_view text, std::size_t from) {
  constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
  std::size_t i = from;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof(word));
    if ((word & kHighBits) != 0) {
      break;
    }
  }
  while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
    ++i;
  }
  return i;
}

// The answer in UTF-8: ASCII runs are copied as they are and only the runs of double-byte
// characters go through the converter, which keeps large, mostly ASCII answers cheap.
std::string AnswerToUtf8(std::string_view gbk) {
  std::string utf8;
  utf8.reserve(gbk.size() + gbk.size() / 4);
  std::size_t i = 0;
  while (i < gbk.size()) {
    std::size_t start = i;
    i = AsciiRunEnd(gbk, i);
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

// Whether the answer can be parsed in GBK as it stands, without the trip through UTF-8: every
// character converts to Unicode and back unchanged, and nothing in it reads differently in GBK
// and in UTF-8. The markup characters (< > & " ' = / ? ! - and the blanks) are never the second
// byte of a GBK character; "[" and "]" can be, which matters only in CDATA sections and document
// type declarations, so an answer with any "<!" other than a comment goes the long way; so does
// one with a character reference ("&#"), which pugixml writes as UTF-8.
bool ParsesAsItStands(std::string_view gbk) {
  if (gbk.find("&#") != std::string_view::npos) {
    return false;
  }
  for (std::size_t at = gbk.find("<!"); at != std::string_view::npos; at = gbk.find("<!", at + 2)) {
    if (gbk.compare(at + 2, 2, "--") != 0) {
      return false;
    }
  }
  return GbkRoundTrips(gbk);
}

}  // namespace

std::string XmlNode::Key(const char* gbk_name) const {
  if (IsAscii(gbk_name)) {
    return gbk_name;
  }
  return m_gbk ? Utf8ToGbk(GbkToUtf8(gbk_name)) : GbkToUtf8(gbk_name);
}

std::string XmlNode::Out(const char* text) const { return m_gbk ? std::string(text) : ToGbk(text); }

std::string XmlNode::Name() const { return Out(PugiNode(m_node).name()); }

std::string XmlNode::Text() const {
  std::string text;
  const pugi::xml_node self = PugiNode(m_node);
  // Iterative walk: a deep tree must not cost the stack.
  pugi::xml_node node = self.first_child();
  while (node && node != self) {
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
      text += node.value();
    }
    if (node.first_child()) {
      node = node.first_child();
      continue;
    }
    while (node && node != self && !node.next_sibling()) {
      node = node.parent();
    }
    if (node && node != self) {
      node = node.next_sibling();
    }
  }
  return Out(text.c_str());
}

std::string XmlNode::Attribute(const char* name) const {
  return Out(PugiNode(m_node).attribute(Key(name).c_str()).value());
}

bool XmlNode::HasAttribute(const char* name) const {
  return static_cast<bool>(PugiNode(m_node).attribute(Key(name).c_str()));
}

XmlAttributeNames::XmlAttributeNames(const char* const* names, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    m_names.emplace_back(names[i]);
    m_keys.push_back(ToUtf8(names[i]));
    m_gbk_keys.push_back(IsAscii(names[i]) ? m_keys.back() : Utf8ToGbk(m_keys.back()));
    std::size_t first = i;
    for (std::size_t j = 0; j < i; ++j) {
      if (m_keys[j] == m_keys[i]) {
        first = j;
        break;
      }
    }
    m_first.push_back(first);
    m_distinct += first == i ? 1 : 0;
  }
}

void XmlNode::Attributes(const XmlAttributeNames& names, std::string* const* values,
                         bool* found) const {
  const std::size_t count = names.size();
  constexpr std::size_t kMaxNames = 64;  // one bit each below; longer lists go one by one
  if (count > kMaxNames) {
    for (std::size_t i = 0; i < count; ++i) {
      *values[i] = Attribute(names.name(i));
      if (found != nullptr) {
        found[i] = HasAttribute(names.name(i));
      }
    }
    return;
  }
  // The first attribute of each name counts, as for Attribute. Answers list the attributes in
  // the order readers ask for them, so the search starts after the last name found.
  std::uint64_t seen = 0;
  std::size_t wanted = names.m_distinct;
  std::size_t next = 0;
  const std::vector<std::string>& keys = m_gbk ? names.m_gbk_keys : names.m_keys;
  for (pugi::xml_attribute attribute = PugiNode(m_node).first_attribute();
       attribute && wanted > 0;
       attribute = attribute.next_attribute()) {
    const char* name = attribute.name();
    for (std::size_t k = 0, i = next; k < count; ++k, i = i + 1 == count ? 0 : i + 1) {
      const std::string& key = keys[i];
      if (names.m_first[i] == i && key[0] == name[0] && std::strcmp(key.c_str(), name) == 0) {
        std::uint64_t bit = std::uint64_t{1} << i;
        if ((seen & bit) == 0) {
          seen |= bit;
          if (m_gbk) {
            values[i]->assign(attribute.value());
          } else {
            AssignGbk(attribute.value(), values[i]);
          }
          --wanted;
        }
        next = i + 1 == count ? 0 : i + 1;
        break;
      }
    }
  }
  for (std::size_t i = 0; i < count; ++i) {
    std::size_t first = names.m_first[i];
    bool present = (seen >> first & 1) != 0;
    if (first != i) {
      *values[i] = *values[first];
    } else if (!present) {
      values[i]->clear();
    }
    if (found != nullptr) {
      found[i] = present;
    }
  }
}

std::vector<XmlNode> XmlNode::ChildElements() const {
  std::vector<XmlNode> children;
  for (pugi::xml_node child : PugiNode(m_node).children()) {
    if (child.type() == pugi::node_element) {
      children.push_back(XmlNode(NodeData(child), m_gbk));
    }
  }
  return children;
}

XmlNode XmlNode::Child(const char* name) const {
  return XmlNode(NodeData(PugiNode(m_node).child(Key(name).c_str())), m_gbk);
}

Result<XmlDocument> XmlDocument::LoadGbk(std::string_view text) {
  const bool as_it_stands = ParsesAsItStands(text);
  auto tree = std::make_unique<Tree>();
  tree->text = as_it_stands ? std::string(text) : AnswerToUtf8(text);
  std::string& utf8 = tree->text;
  // Before the parser: it would build the whole tree of a hostile answer first.
  const std::size_t too_deep = detail::OffsetNestedDeeperThan(utf8, kMaxDepth);
  if (too_deep != std::string_view::npos) {
    return Status::Error(kErrorInvalidData,
                         "parse XML answer: elements nested deeper than " +
                             std::to_string(kMaxDepth) + " levels at offset " +
                             std::to_string(too_deep));
  }
  pugi::xml_document* document = &tree->document;
  unsigned options = pugi::parse_default & ~pugi::parse_doctype;
  // Parsed in place: the document points into the text, which it keeps.
  pugi::xml_parse_result parsed =
      document->load_buffer_inplace(&utf8[0], utf8.size(), options, pugi::encoding_utf8);
  if (!parsed) {
    return Status::Error(kErrorInvalidData, std::string("parse XML answer: ") +
                                                parsed.description() + " at offset " +
                                                std::to_string(parsed.offset));
  }
  // The scan above bounds the elements; this walk also holds their texts to the limit.
  int depth = 0;
  pugi::xml_node node = document->first_child();
  while (node) {
    if (node.first_child()) {
      node = node.first_child();
      if (++depth > kMaxDepth) {
        return Status::Error(kErrorInvalidData, "parse XML answer: elements nested deeper than " +
                                                    std::to_string(kMaxDepth) + " levels");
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
  result.m_tree = std::move(tree);
  result.m_gbk = as_it_stands;
  return result;
}

XmlDocument::XmlDocument() = default;
XmlDocument::XmlDocument(XmlDocument&& other) noexcept = default;
XmlDocument& XmlDocument::operator=(XmlDocument&& other) noexcept = default;
XmlDocument::~XmlDocument() = default;

XmlNode XmlDocument::DocumentElement() const {
  return m_tree ? XmlNode(NodeData(m_tree->document.document_element()), m_gbk) : XmlNode();
}

}  // namespace plat
