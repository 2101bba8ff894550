// The chosen entries of a second-generation picker, indexed for the duplicate test and kept in
// tree order. The frame owns the entries and may delete their nodes (remove, double click), so
// an entry counts only while its node is still in the tree and still carries it; the index
// never walks the tree, which keeps a bulk add of many entries linear.
#pragma once

#include <string>
#include <string_view>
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
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  // The entries of one index that share a key form a chain through the entries, newest first,
  // so an index holds one small value per key and no list of its own.
  enum Chain { kById, kByText, kChains };
  struct Entry {
    plat::HTREEITEM node;
    const CRawItem* item;
    std::size_t next[kChains];  // the entry before with the same key, in each index; kNone
  };
  using Index = std::unordered_map<std::string, std::size_t>;  // key -> newest entry

  bool Live(const plat::TreeViewControl& tree, std::size_t entry) const;
  bool AnyLive(const plat::TreeViewControl& tree, const Index& index, Chain chain,
               const std::string& key) const;
  void Link(Index* index, Chain chain, const std::string& key, std::size_t at);
  // The index of users by display text, made when first asked for (only a user without USID
  // needs it) and kept up to date from then on.
  const Index& Texts() const;

  DuplicateRule m_rule;
  std::vector<Entry> m_entries;
  Index m_ids;               // USIDs (users, non-empty only) or ORGIDs (departments)
  Index m_texts_without_id;  // users without USID, by display text
  mutable Index m_texts;     // users, by display text, once m_texts_made
  mutable bool m_texts_made = false;
};

// text with every trailing "|" character removed, lead-byte aware.
std::string StripTrailingBars(const std::string& text);
// The length StripTrailingBars keeps.
std::size_t EndWithoutTrailingBars(std::string_view text);

// The preset list's pieces: "|" appended, then cut at every "|" (lead-byte aware); each piece
// ends at a bar, so "a|" gives "a" and "".
std::vector<std::string> PresetPieces(const std::string& preset);

}  // namespace tivaddress
