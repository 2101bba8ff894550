// Reading values out of raw strings, lead-byte aware: ":" and "=" never occur as GBK trail
// bytes, but a key may, so the search advances by character.
#include "addressbook/second/raw_item.h"

#include "addressbook/common/addr_record.h"
#include "platform/text/gbk.h"

namespace tivaddress {
namespace {

// The text after the first "key=" up to the next ":" (or the end).
bool ValueAfter(const std::string& raw, const std::string& key, std::string* value) {
  std::string needle = key + "=";
  std::size_t found = plat::GbkFind(raw, needle);
  if (found == std::string::npos) {
    return false;
  }
  // The key is ASCII, so its end starts a character and the search for ":" can start there.
  std::string_view rest = std::string_view(raw).substr(found + needle.size());
  *value = std::string(rest.substr(0, plat::GbkFind(rest, ':')));
  return true;
}

}  // namespace

void CRawItem::SetRaw(std::string raw) {
  m_raw = std::move(raw);
  m_usid = Get("USID");
  m_text = plat::GbkTrim(m_text);
  if (m_text.empty()) {
    ValueAfter(m_raw, "TEXT", &m_text);
  }
}

std::string CRawItem::Get(const std::string& key) const {
  std::string value;
  if (!ValueAfter(m_raw, key, &value)) {
    return "";
  }
  return plat::GbkTrim(value);
}

bool CRawItem::IsLeaf() const {
  std::string leaf = Get("LEAF");
  return leaf == "1" || leaf == "Y";
}

void CRawItem::Clear() {
  m_text.clear();
  m_raw.clear();
  m_usid.clear();
}

void CRawItem::Trim() {
  m_text = plat::GbkTrim(m_text);
  m_raw = plat::GbkTrim(m_raw);
  m_usid = Get("USID");
}

int ImageForRecord(const CRawItem& item) {
  if (!item.GetUsid().empty()) {
    return addressbook::kImageUser;
  }
  return item.GetRaw().empty() ? addressbook::kImageBlank : addressbook::kImageUnit;
}

std::string SelectionLabel(const CRawItem& item) {
  return item.GetText() + " " + item.GetPath();
}

}  // namespace tivaddress
