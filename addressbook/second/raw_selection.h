// The chosen entries of a second-generation picker, indexed for the duplicate test and kept in
// tree order. The frame owns the entries and may delete their nodes (remove, double click), so
// an entry counts only while its node is still in the tree and still carries it; the index
// never walks the tree, which keeps a bulk add of many entries linear.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "addressbook/second/raw_item.h"
#include "platform/ui/controls.h"

namespace tivaddress {

// How a picker recognises an entry it holds already. Users: equal non-empty USIDs, or equal
// display texts when either USID is empty. Departments: equal ORGIDs (two empty ones count as
// equal).
enum class DuplicateRule { UserId, OrgId };

class RawSelection {
 public:
  explicit RawSelection(DuplicateRule rule) : m_rule(rule) {}

  // Forgets every entry (the right tree was emptied).
  void Clear();
  // node, a child of the right root, carries entry (owned by the frame for the dialog's life).
  void Note(plat::HTREEITEM node, const CRawItem* entry);
  // Whether tree still holds an entry that item duplicates.
  bool IsDuplicate(const plat::TreeViewControl& tree, const CRawItem& item) const;
  // Each entry's raw string followed by "|", in tree order, with every trailing "|" removed (a
  // "|" that is the second byte of a GBK character stays).
  std::string BuildOutputList(const plat::TreeViewControl& tree) const;

 private:
  struct Entry {
    plat::HTREEITEM node;
    const CRawItem* item;
  };
  using Index = std::unordered_map<std::string, std::vector<std::size_t>>;

  bool Live(const plat::TreeViewControl& tree, std::size_t entry) const;
  bool AnyLive(const plat::TreeViewControl& tree, const Index& index, const std::string& key) const;

  DuplicateRule m_rule;
  std::vector<Entry> m_entries;
  Index m_ids;               // USIDs (users, non-empty only) or ORGIDs (departments)
  Index m_texts_without_id;  // users without USID, by display text
  Index m_texts;             // users, by display text
};

// text with every trailing "|" character removed, lead-byte aware.
std::string StripTrailingBars(const std::string& text);

// The preset list's pieces: "|" appended, then cut at every "|" (lead-byte aware); each piece
// ends at a bar, so "a|" gives "a" and "".
std::vector<std::string> PresetPieces(const std::string& preset);

}  // namespace tivaddress
