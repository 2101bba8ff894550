#include "addressbook/second/raw_selection.h"

#include <algorithm>

#include "addressbook/common/addr_record.h"
#include "platform/text/gbk.h"

namespace tivaddress {
namespace {

bool Has(const std::unordered_map<std::string, int>& counts, const std::string& key) {
  auto found = counts.find(key);
  return found != counts.end() && found->second > 0;
}

void Add(std::unordered_map<std::string, int>* counts, const std::string& key, int delta) {
  int& count = (*counts)[key];
  count += delta;
  if (count <= 0) {
    counts->erase(key);
  }
}

}  // namespace

void RawSelection::Reset(const std::string& root_text) {
  Release();
  m_tree->DeleteAllItems();
  m_root = m_tree->InsertItem(root_text, addressbook::kImageUnit, addressbook::kImageUnit);
}

bool RawSelection::IsDuplicate(const CRawItem& item) const {
  if (m_rule == DuplicateRule::OrgId) {
    return Has(m_ids, item.GetOrgId());
  }
  std::string usid = item.GetUsid();
  if (usid.empty()) {
    return Has(m_texts, item.GetText());
  }
  return Has(m_ids, usid) || Has(m_texts_without_id, item.GetText());
}

void RawSelection::Count(const CRawItem& item, int delta) {
  if (m_rule == DuplicateRule::OrgId) {
    Add(&m_ids, item.GetOrgId(), delta);
    return;
  }
  std::string usid = item.GetUsid();
  if (usid.empty()) {
    Add(&m_texts_without_id, item.GetText(), delta);
  } else {
    Add(&m_ids, usid, delta);
  }
  Add(&m_texts, item.GetText(), delta);
}

void RawSelection::Insert(const CRawItem& item) {
  m_items.push_back(std::make_unique<CRawItem>(item));
  const CRawItem* copy = m_items.back().get();
  int image = ImageForRecord(*copy);
  plat::HTREEITEM node = m_tree->InsertItem(SelectionLabel(*copy), image, image, m_root);
  m_tree->SetItemData(node, reinterpret_cast<std::uintptr_t>(copy));
  m_entries.push_back({node, copy});
  Count(*copy, 1);
  m_tree->Expand(m_root, plat::TVE_EXPAND);
}

bool RawSelection::Remove(plat::HTREEITEM node) {
  auto found = std::find_if(m_entries.begin(), m_entries.end(),
                            [node](const Entry& entry) { return entry.node == node; });
  if (found == m_entries.end()) {
    return false;
  }
  Count(*found->item, -1);
  m_entries.erase(found);
  m_tree->DeleteItem(node);
  return true;
}

std::string RawSelection::BuildOutputList() const {
  std::string list;
  for (const Entry& entry : m_entries) {
    list += entry.item->GetRaw();
    list += '|';
  }
  return StripTrailingBars(list);
}

void RawSelection::Release() {
  m_entries.clear();
  m_ids.clear();
  m_texts_without_id.clear();
  m_texts.clear();
  m_items.clear();
}

std::string StripTrailingBars(const std::string& text) {
  std::size_t keep = 0;  // the end of the last character that is not a lone "|"
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = plat::GbkCharLength(text, i);
    if (length != 1 || text[i] != '|') {
      keep = i + length;
    }
    i += length;
  }
  return text.substr(0, keep);
}

std::vector<std::string> PresetPieces(const std::string& preset) {
  std::vector<std::string> pieces = plat::GbkSplit(preset + "|", '|');
  pieces.pop_back();  // what follows the final bar
  return pieces;
}

}  // namespace tivaddress
