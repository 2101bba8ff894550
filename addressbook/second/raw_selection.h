// The right tree of a second-generation picker: the chosen entries under one root, each node
// carrying the dialog's own copy of its item. Entries are indexed by their keys, so the
// duplicate test of a bulk add does not walk every chosen entry, and kept in tree order, so the
// result does not walk the tree's sibling chain.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "addressbook/second/raw_item.h"
#include "platform/ui/controls.h"

namespace tivaddress {

// How a picker recognises an entry it already holds. Users: equal non-empty USIDs, or equal
// display texts when either USID is empty. Departments: equal ORGIDs (two empty ones count as
// equal).
enum class DuplicateRule { UserId, OrgId };

class RawSelection {
 public:
  explicit RawSelection(DuplicateRule rule) : m_rule(rule) {}
  RawSelection(const RawSelection&) = delete;
  RawSelection& operator=(const RawSelection&) = delete;

  // The right tree; kept by pointer, it must outlive the selection's use of it.
  void SetTree(plat::TreeViewControl* tree) { m_tree = tree; }

  // Deletes every item and node, then inserts the root with root_text (image 2).
  void Reset(const std::string& root_text);
  plat::HTREEITEM root() const { return m_root; }
  // The entries now under the root.
  int EntryCount() const { return static_cast<int>(m_entries.size()); }

  bool IsDuplicate(const CRawItem& item) const;
  // Copies item, inserts it under the root with its selection label and image, attaches the
  // copy and expands the root. No duplicate or limit test.
  void Insert(const CRawItem& item);
  // Deletes an entry's node; its item stays with the selection until Reset or Release. False
  // for the root or a node that is not an entry.
  bool Remove(plat::HTREEITEM node);

  // Each entry's raw string followed by "|", in tree order, with every trailing "|" removed (a
  // "|" that is the second byte of a GBK character stays).
  std::string BuildOutputList() const;

  // Frees every item; the tree's nodes must be gone or about to go.
  void Release();

 private:
  struct Entry {
    plat::HTREEITEM node;
    const CRawItem* item;
  };
  void Count(const CRawItem& item, int delta);

  DuplicateRule m_rule;
  plat::TreeViewControl* m_tree = nullptr;
  plat::HTREEITEM m_root = nullptr;
  std::vector<std::unique_ptr<CRawItem>> m_items;
  std::vector<Entry> m_entries;
  // Users: non-empty USIDs, texts of entries without USID, all texts. Departments: ORGIDs.
  std::unordered_map<std::string, int> m_ids;
  std::unordered_map<std::string, int> m_texts_without_id;
  std::unordered_map<std::string, int> m_texts;
};

// text with every trailing "|" character removed, lead-byte aware.
std::string StripTrailingBars(const std::string& text);

// The preset list's pieces: "|" appended, then cut at every "|" (lead-byte aware); each piece
// ends at a bar, so "a|" gives "a" and "".
std::vector<std::string> PresetPieces(const std::string& preset);

}  // namespace tivaddress
