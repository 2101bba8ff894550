// The answer reader of the second generation, on the platform's XML document (no DTD, no
// external entity, GBK whatever the answer declares).
#include "addressbook/second/raw_data_provider.h"

#include "platform/xml/xml_document.h"

namespace tivaddress {

int CDataProvider::Query(const std::string& path, CRawItemArray* items) const {
  std::string answer;
  if (m_query.Fetch(path, &answer) == 0) {
    return 0;
  }
  ParseRawXml(answer, items);
  return 1;
}

void CDataProvider::ParseRawXml(const std::string& text, CRawItemArray* items) {
  plat::Result<plat::XmlDocument> document = plat::XmlDocument::LoadGbk(text);
  if (!document.ok()) {
    return;
  }
  static const char* const kNames[] = {"RAW", "TEXT"};
  const plat::XmlAttributeNames names(kNames, 2);
  std::vector<plat::XmlNode> children = document->DocumentElement().ChildElements();
  CRawItemArray parsed;
  parsed.reserve(children.size());
  for (const plat::XmlNode& child : children) {
    std::string raw;
    std::string text_value;
    std::string* values[] = {&raw, &text_value};
    bool found[2] = {};
    child.Attributes(names, values, found);
    CRawItem& item = parsed.emplace_back();
    if (found[0]) {
      item.SetRaw(std::move(raw));
    }
    if (found[1]) {
      item.SetText(std::move(text_value));
    }
  }
  // Appended only once the whole answer was read, so a failure part-way adds nothing.
  items->insert(items->end(), std::make_move_iterator(parsed.begin()),
                std::make_move_iterator(parsed.end()));
}

}  // namespace tivaddress
