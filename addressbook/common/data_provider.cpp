// Directory queries over the address books' HTTP helper and the XML reader.
#include "addressbook/common/data_provider.h"

#include "addressbook/common/directory_http.h"
#include "addressbook/common/url_escaper.h"
#include "platform/text/gbk.h"
#include "platform/xml/xml_document.h"

namespace addressbook {

std::string CDataProvider::RequestPath(const std::string& function) const {
  return m_settings.object + "?FuncName=" + function;
}

int CDataProvider::Query(const std::string& path, AddrRecordArray* records) const {
  std::string answer;
  if (Fetch(path, &answer) == 0) {
    return 0;
  }
  ParseXml(answer, records);
  return 1;
}

int CDataProvider::Fetch(const std::string& path, std::string* answer) const {
  const std::string& cookie = m_settings.cookie_value;
  std::size_t star = cookie.find('*');
  std::string usid = star == std::string::npos ? cookie : cookie.substr(0, star);
  std::string snid = star == std::string::npos ? cookie : cookie.substr(star + 1);
  CUrlEscaper escaper;
  std::string object = path + "&OA.SNID=" + escaper.Escape(snid) + "&OA.USID=" +
                       escaper.Escape(usid) + "&VERIFY=" + escaper.Escape(m_settings.verify);
  char* buffer = nullptr;
  unsigned int length = 0;
  int result = GetProviderData(m_settings, object.c_str(), &buffer, &length);
  if (result != 0) {
    delete[] buffer;
    return 0;
  }
  *answer = plat::GbkTrim(std::string_view(buffer, length));
  delete[] buffer;
  return 1;
}

void CDataProvider::ParseXml(const std::string& text, AddrRecordArray* records) {
  plat::Result<plat::XmlDocument> document = plat::XmlDocument::LoadGbk(text);
  if (!document.ok()) {
    return;
  }
  static const char* const kNames[] = {"TEXT", "GPNM", "GPID", "LEAF", "UNTP",
                                       "USNM", "USID", "EMAD", "CTID", "MOBL"};
  const plat::XmlAttributeNames field_names(kNames, 10);
  std::vector<plat::XmlNode> children = document->DocumentElement().ChildElements();
  records->reserve(records->size() + children.size());
  for (const plat::XmlNode& child : children) {
    // Filled in place; taken back when it turns out to be neither a unit nor a user.
    AddrRecord& record = records->emplace_back();
    std::string* fields[] = {&record.TEXT, &record.GPNM, &record.GPID, &record.LEAF,
                             &record.UNTP, &record.USNM, &record.USID, &record.EMAD,
                             &record.CTID, &record.MOBL};
    bool found[10] = {};
    try {
      child.Attributes(field_names, fields, found);
    } catch (...) {
      records->pop_back();
      throw;
    }
    if (!found[1] && !found[5]) {  // neither GPNM nor USNM
      records->pop_back();
    }
  }
}

}  // namespace addressbook
