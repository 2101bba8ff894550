// The left tree of a second-generation picker: levels filled from directory queries, each
// entry node carrying the dialog's own copy of its item, and the two placeholder nodes.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "addressbook/second/raw_data_provider.h"
#include "platform/ui/controls.h"

namespace tivaddress {

// Which answer entries a level keeps and which of them get the placeholder that makes them
// expandable. Users: every entry; organisations (no USID) get one. Departments: users are
// dropped; every entry that is not a leaf gets one. Entries with image 0 get neither an item
// nor a placeholder.
enum class LevelRule { UsersAndOrganisations, DepartmentsOnly };

class RawTree {
 public:
  explicit RawTree(LevelRule rule) : m_rule(rule) {}
  RawTree(const RawTree&) = delete;
  RawTree& operator=(const RawTree&) = delete;

  // The left tree; kept by pointer, it must outlive the tree's use of it.
  void SetTree(plat::TreeViewControl* tree) { m_tree = tree; }
  plat::TreeViewControl* tree() const { return m_tree; }

  // Runs query. On failure every child of node is replaced by the network-error node and false
  // is returned; otherwise the kept entries become children of node, in answer order.
  bool FillLevel(const CDataProvider& provider, const std::string& query, plat::HTREEITEM node);

  // Attaches a copy of item to node (the department picker's root).
  const CRawItem* Attach(plat::HTREEITEM node, const CRawItem& item);
  // The item a node carries, or nullptr (roots of the user picker, placeholders).
  const CRawItem* ItemOf(plat::HTREEITEM node) const;

  // Whether a node is an entry rather than a placeholder.
  bool IsRealItem(plat::HTREEITEM node) const;
  bool HasRealChild(plat::HTREEITEM node) const;
  // A real child that has no children of its own.
  bool HasRealLeafChild(plat::HTREEITEM node) const;
  // After a load: when node has a real child, deletes its first child (the placeholder it was
  // made expandable with, or an earlier error node).
  void DropFirstPlaceholder(plat::HTREEITEM node);

  // Frees every item; the tree's nodes must be gone or about to go.
  void Release() { m_items.clear(); }

 private:
  LevelRule m_rule;
  plat::TreeViewControl* m_tree = nullptr;
  std::vector<std::unique_ptr<CRawItem>> m_items;
};

}  // namespace tivaddress
