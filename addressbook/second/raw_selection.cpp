#include "addressbook/second/raw_selection.h"

#include "platform/text/gbk.h"

namespace tivaddress {

void RawSelection::Clear() {
  m_entries.clear();
  m_ids.clear();
  m_texts_without_id.clear();
  m_texts.clear();
  m_texts_made = false;
}

void RawSelection::Link(Index* index, Chain chain, const std::string& key, std::size_t at) {
  auto [found, added] = index->try_emplace(key, at);
  if (!added) {
    m_entries[at].next[chain] = found->second;
    found->second = at;
  }
}

void RawSelection::Note(plat::HTREEITEM node, const CRawItem* entry) {
  const std::size_t at = m_entries.size();
  m_entries.push_back({node, entry, {kNone, kNone}});
  if (m_rule == DuplicateRule::OrgId) {
    Link(&m_ids, kById, entry->GetOrgId(), at);
    return;
  }
  const std::string& usid = entry->GetUsid();
  if (usid.empty()) {
    Link(&m_texts_without_id, kById, entry->GetText(), at);
  } else {
    Link(&m_ids, kById, usid, at);
  }
  if (m_texts_made) {
    const_cast<RawSelection*>(this)->Link(&m_texts, kByText, entry->GetText(), at);
  }
}

const RawSelection::Index& RawSelection::Texts() const {
  if (!m_texts_made) {
    auto* self = const_cast<RawSelection*>(this);
    for (std::size_t at = 0; at < m_entries.size(); ++at) {
      self->Link(&m_texts, kByText, m_entries[at].item->GetText(), at);
    }
    m_texts_made = true;
  }
  return m_texts;
}

bool RawSelection::Live(const plat::TreeViewControl& tree, std::size_t entry) const {
  // A node handle can be reused after a delete; the entry it carries cannot, since the frame
  // keeps every entry until the selection is cleared.
  const Entry& e = m_entries[entry];
  return tree.IsItem(e.node) && tree.GetItemData(e.node) == reinterpret_cast<std::uintptr_t>(e.item);
}

bool RawSelection::AnyLive(const plat::TreeViewControl& tree, const Index& index, Chain chain,
                           const std::string& key) const {
  if (index.empty()) {
    return false;
  }
  auto found = index.find(key);
  if (found == index.end()) {
    return false;
  }
  for (std::size_t entry = found->second; entry != kNone; entry = m_entries[entry].next[chain]) {
    if (Live(tree, entry)) {
      return true;
    }
  }
  return false;
}

bool RawSelection::IsDuplicate(const plat::TreeViewControl& tree, const CRawItem& item) const {
  if (m_rule == DuplicateRule::OrgId) {
    return AnyLive(tree, m_ids, kById, item.GetOrgId());
  }
  const std::string& usid = item.GetUsid();
  if (usid.empty()) {
    return AnyLive(tree, Texts(), kByText, item.GetText());
  }
  return AnyLive(tree, m_ids, kById, usid) ||
         AnyLive(tree, m_texts_without_id, kById, item.GetText());
}

std::string RawSelection::BuildOutputList(const plat::TreeViewControl& tree) const {
  std::vector<const std::string*> raws;
  raws.reserve(m_entries.size());
  std::size_t length = 0;
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    if (Live(tree, i)) {
      raws.push_back(&m_entries[i].item->GetRaw());
      length += raws.back()->size() + 1;
    }
  }
  std::string list;
  list.reserve(length);
  for (const std::string* raw : raws) {
    list += *raw;
    list += '|';
  }
  // The trailing bars go from the end: each raw string starts a character, so only the last
  // pieces (a raw string and its bar) that hold nothing but bars need reading, each from its
  // start. The bar after a raw string is its own character unless the string ends in half of one.
  std::size_t keep = list.size();
  for (auto raw = raws.rbegin(); raw != raws.rend(); ++raw) {
    const std::size_t start = keep - 1 - (*raw)->size();
    const std::size_t end =
        EndWithoutTrailingBars(std::string_view(list).substr(start, (*raw)->size() + 1));
    keep = start + end;
    if (end > 0) {
      break;
    }
  }
  list.resize(keep);
  return list;
}

std::size_t EndWithoutTrailingBars(std::string_view text) {
  std::size_t keep = 0;  // the end of the last character that is not a lone "|"
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = plat::GbkCharLength(text, i);
    if (length != 1 || text[i] != '|') {
      keep = i + length;
    }
    i += length;
  }
  return keep;
}

std::string StripTrailingBars(const std::string& text) {
  return text.substr(0, EndWithoutTrailingBars(text));
}

std::vector<std::string> PresetPieces(const std::string& preset) {
  std::vector<std::string> pieces = plat::GbkSplit(preset + "|", '|');
  pieces.pop_back();  // what follows the final bar
  return pieces;
}

}  // namespace tivaddress
