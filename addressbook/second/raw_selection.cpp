#include "addressbook/second/raw_selection.h"

#include "platform/text/gbk.h"

namespace tivaddress {

void RawSelection::Clear() {
  m_entries.clear();
  m_ids.clear();
  m_texts_without_id.clear();
  m_texts.clear();
}

void RawSelection::Note(plat::HTREEITEM node, const CRawItem* entry) {
  const std::size_t at = m_entries.size();
  m_entries.push_back({node, entry});
  if (m_rule == DuplicateRule::OrgId) {
    m_ids[entry->GetOrgId()].push_back(at);
    return;
  }
  const std::string& usid = entry->GetUsid();
  if (usid.empty()) {
    m_texts_without_id[entry->GetText()].push_back(at);
  } else {
    m_ids[usid].push_back(at);
  }
  m_texts[entry->GetText()].push_back(at);
}

bool RawSelection::Live(const plat::TreeViewControl& tree, std::size_t entry) const {
  // A node handle can be reused after a delete; the entry it carries cannot, since the frame
  // keeps every entry until the selection is cleared.
  const Entry& e = m_entries[entry];
  return tree.IsItem(e.node) && tree.GetItemData(e.node) == reinterpret_cast<std::uintptr_t>(e.item);
}

bool RawSelection::AnyLive(const plat::TreeViewControl& tree, const Index& index,
                           const std::string& key) const {
  auto found = index.find(key);
  if (found == index.end()) {
    return false;
  }
  for (std::size_t entry : found->second) {
    if (Live(tree, entry)) {
      return true;
    }
  }
  return false;
}

bool RawSelection::IsDuplicate(const plat::TreeViewControl& tree, const CRawItem& item) const {
  if (m_rule == DuplicateRule::OrgId) {
    return AnyLive(tree, m_ids, item.GetOrgId());
  }
  const std::string& usid = item.GetUsid();
  if (usid.empty()) {
    return AnyLive(tree, m_texts, item.GetText());
  }
  return AnyLive(tree, m_ids, usid) || AnyLive(tree, m_texts_without_id, item.GetText());
}

std::string RawSelection::BuildOutputList(const plat::TreeViewControl& tree) const {
  std::string list;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (Live(tree, i)) {
      list += m_entries[i].item->GetRaw();
      list += '|';
    }
  }
  return StripTrailingBars(list);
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
