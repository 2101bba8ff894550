/*
 * RawTree fills the left tree of a second-generation picker and owns the items its nodes carry.
 * Each entry node's item data holds a pointer to an item kept in m_items until Release.
 * Placeholder nodes carry no item and are recognised by their text.
 */
#include "addressbook/second/raw_tree_fill.h"

#include "addressbook/common/addr_record.h"

namespace tivaddress {

using addressbook::kImageBlank;
using addressbook::kPlaceholderNetworkError;
using addressbook::kPlaceholderNoChildren;

bool RawTree::FillLevel(const CDataProvider& provider, const std::string& query,
                        plat::HTREEITEM node) {
  CRawItemArray items;
  if (provider.Query(query, &items) == 0) {
    // GetChildItem returns the current first child each time, so the loop ends only when node has
    // no children left.
    while (plat::HTREEITEM child = m_tree->GetChildItem(node)) {
      m_tree->DeleteItem(child);
    }
    // Old placeholders and earlier entries are all gone, so the error node is node's only child.
    m_tree->InsertItem(kPlaceholderNetworkError, kImageBlank, kImageBlank, node);
    return false;
  }
  m_items.reserve(m_items.size() + items.size());
  for (CRawItem& item : items) {
    bool user = !item.GetUsid().empty();
    if (m_rule == LevelRule::DepartmentsOnly && user) {
      continue;
    }
    int image = ImageForRecord(item);
    plat::HTREEITEM child = m_tree->InsertItem(item.GetText(), image, image, node);
    if (image == kImageBlank) {
      continue;
    }
    bool expandable = m_rule == LevelRule::DepartmentsOnly ? !item.IsLeaf() : !user;
    // Each item lives in its own allocation, so the pointer stored in the node stays valid while
    // m_items grows.
    m_items.push_back(std::make_unique<CRawItem>(std::move(item)));
    m_tree->SetItemData(child, reinterpret_cast<std::uintptr_t>(m_items.back().get()));
    if (expandable) {
      // The placeholder only gives the node an expand button; its real children come from a later
      // FillLevel.
      m_tree->InsertItem(kPlaceholderNoChildren, kImageBlank, kImageBlank, child);
    }
  }
  return true;
}

const CRawItem* RawTree::Attach(plat::HTREEITEM node, const CRawItem& item) {
  m_items.push_back(std::make_unique<CRawItem>(item));
  m_tree->SetItemData(node, reinterpret_cast<std::uintptr_t>(m_items.back().get()));
  return m_items.back().get();
}

const CRawItem* RawTree::ItemOf(plat::HTREEITEM node) const {
  return reinterpret_cast<const CRawItem*>(m_tree->GetItemData(node));
}

bool RawTree::IsRealItem(plat::HTREEITEM node) const {
  // The test goes by the node's text, not by whether the node carries an item.
  return addressbook::IsRealItemText(m_tree->GetItemText(node));
}

bool RawTree::HasRealChild(plat::HTREEITEM node) const {
  for (plat::HTREEITEM child = m_tree->GetChildItem(node); child != nullptr;
       child = m_tree->GetNextSiblingItem(child)) {
    if (IsRealItem(child)) {
      return true;
    }
  }
  return false;
}

bool RawTree::HasRealLeafChild(plat::HTREEITEM node) const {
  for (plat::HTREEITEM child = m_tree->GetChildItem(node); child != nullptr;
       child = m_tree->GetNextSiblingItem(child)) {
    // An expandable entry still has its placeholder child, so it does not count as a leaf.
    if (IsRealItem(child) && !m_tree->ItemHasChildren(child)) {
      return true;
    }
  }
  return false;
}

void RawTree::DropFirstPlaceholder(plat::HTREEITEM node) {
  // After a successful load, the placeholder is first and the new entries follow it. An empty
  // answer or a failed load leaves no real child, so nothing is deleted.
  if (HasRealChild(node)) {
    m_tree->DeleteItem(m_tree->GetChildItem(node));
  }
}

}  // namespace tivaddress
