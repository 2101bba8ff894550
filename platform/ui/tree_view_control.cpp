// The tree view: items with texts, images, item data and the expanded states, the selection and
// the drop highlight. Expansion follows the Windows rules the dialogs depend on: a program's
// Expand notifies only on an item's first expansion (TVIS_EXPANDEDONCE), a person's click on the
// +/- button notifies every time and can be vetoed, an item without children cannot expand.
#include "platform/ui/controls.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/ui/control_support.h"

namespace plat {

namespace {
class ItemPool;
}  // namespace

struct TreeItem {
  std::string text;
  int image = 0;
  int selected_image = 0;
  std::uintptr_t data = 0;
  UINT state = 0;  // TVIS_EXPANDED and TVIS_EXPANDEDONCE; selection and highlight are the tree's
  TreeItem* parent = nullptr;
  std::vector<TreeItem*> children;  // items of the tree's pool
  // Where the item last stood among its parent's children: walking a level sibling by sibling
  // finds each next item at once instead of searching the level again.
  mutable std::size_t index_hint = 0;
  bool live = false;  // in the tree; a deleted item's slot waits in the pool for reuse
  // The invisible root only: the items of the tree.
  std::unique_ptr<ItemPool> pool;
};

namespace {

// The items of one tree, allocated in blocks that double in size (a level of 50,000 entries
// costs a few allocations, and emptying the tree frees a few blocks). Slots of deleted items are
// reused. A handle is checked against the blocks before it is touched, so the handle of an item
// of another tree, or of one freed by emptying the tree, is refused without being read.
class ItemPool {
 public:
  TreeItem* New() {
    TreeItem* item = nullptr;
    if (!m_free.empty()) {
      item = m_free.back();
      m_free.pop_back();
    } else {
      if (m_blocks.empty() || m_used == m_blocks.back().size) {
        const std::size_t size = m_blocks.empty() ? kFirstBlock : m_blocks.back().size * 2;
        m_blocks.push_back({std::make_unique<TreeItem[]>(size), size});
        m_used = 0;
      }
      item = &m_blocks.back().items[m_used++];
    }
    item->live = true;
    ++m_live;
    return item;
  }

  // The item and everything below it leave the tree.
  void Release(TreeItem* item) {
    for (TreeItem* child : item->children) {
      Release(child);
    }
    item->live = false;
    item->text.clear();
    item->children.clear();
    item->data = 0;
    item->state = 0;
    --m_live;
    m_free.push_back(item);
  }

  // Every item leaves the tree and the blocks are freed.
  void Clear() {
    m_blocks.clear();
    m_free.clear();
    m_used = 0;
    m_live = 0;
  }

  bool Holds(const TreeItem* item) const {
    const auto at = reinterpret_cast<std::uintptr_t>(item);
    for (auto block = m_blocks.rbegin(); block != m_blocks.rend(); ++block) {
      const auto start = reinterpret_cast<std::uintptr_t>(block->items.get());
      if (at >= start && at < start + block->size * sizeof(TreeItem)) {
        return (at - start) % sizeof(TreeItem) == 0;
      }
    }
    return false;
  }

  std::size_t live() const { return m_live; }

 private:
  static constexpr std::size_t kFirstBlock = 16;
  struct Block {
    std::unique_ptr<TreeItem[]> items;
    std::size_t size;
  };
  std::vector<Block> m_blocks;
  std::size_t m_used = 0;  // slots taken in the last block
  std::vector<TreeItem*> m_free;
  std::size_t m_live = 0;
};

bool IsSpecial(HTREEITEM item) {
  return item == TVI_ROOT || item == TVI_FIRST || item == TVI_LAST || item == TVI_SORT;
}

// True when item is ancestor itself or lies below it.
bool IsWithin(const TreeItem* item, const TreeItem* ancestor) {
  for (const TreeItem* up = item; up != nullptr; up = up->parent) {
    if (up == ancestor) {
      return true;
    }
  }
  return false;
}

// Searches outwards from the remembered position: an insert or delete before the item moves it
// by a little, so a walk over a level stays linear after the placeholder at its head is deleted.
std::size_t IndexInParent(const TreeItem* item) {
  const auto& siblings = item->parent->children;
  const std::size_t count = siblings.size();
  const std::size_t hint = item->index_hint < count ? item->index_hint : count;
  for (std::size_t distance = 0; distance <= count; ++distance) {
    if (hint + distance < count && siblings[hint + distance] == item) {
      item->index_hint = hint + distance;
      return item->index_hint;
    }
    if (distance != 0 && distance <= hint && siblings[hint - distance] == item) {
      item->index_hint = hint - distance;
      return item->index_hint;
    }
  }
  return count;
}

}  // namespace

TreeViewControl::TreeViewControl(Window* parent, const ControlTemplate& t)
    : Window(parent, t.id, t.style), m_root(std::make_unique<TreeItem>()) {
  m_text = t.text;
  m_root->pool = std::make_unique<ItemPool>();
}

TreeViewControl::~TreeViewControl() = default;

bool TreeViewControl::IsItem(HTREEITEM item) const {
  return item != nullptr && !IsSpecial(item) && m_root->pool->Holds(item) && item->live;
}

HTREEITEM TreeViewControl::InsertItem(const std::string& text, int image, int selected_image,
                                      HTREEITEM parent, HTREEITEM after) {
  TreeItem* node = parent == nullptr || parent == TVI_ROOT ? m_root.get()
                   : IsItem(parent)                        ? parent
                                                           : nullptr;
  if (node == nullptr) {
    return nullptr;
  }
  std::size_t at = node->children.size();
  if (after == TVI_FIRST) {
    at = 0;
  } else if (after == TVI_SORT) {
    at = 0;
    while (at < node->children.size() &&
           ui_internal::CompareNoCase(node->children[at]->text, text) <= 0) {
      ++at;
    }
  } else if (after != TVI_LAST) {
    if (!IsItem(after) || after->parent != node) {
      return nullptr;
    }
    at = IndexInParent(after) + 1;
  }
  TreeItem* made = m_root->pool->New();
  made->text = text;
  made->image = image;
  made->selected_image = selected_image;
  made->parent = node;
  made->index_hint = at;
  node->children.insert(node->children.begin() + static_cast<std::ptrdiff_t>(at), made);
  return made;
}

BOOL TreeViewControl::DeleteItem(HTREEITEM item) {
  TreeItem* target = item == nullptr || item == TVI_ROOT ? m_root.get()
                     : IsItem(item)                      ? item
                                                         : nullptr;
  if (target == nullptr) {
    return kFalse;
  }
  if (m_selected != nullptr && IsWithin(m_selected, target)) {
    // Sent while the old item still exists, so the handler can read it.
    Notification n;
    n.code = TVN_SELCHANGED;
    n.old_item = m_selected;
    n.action = TVC_UNKNOWN;
    m_selected = nullptr;
    ui_internal::NotifyParent(*this, n);
    if (target != m_root.get() && !IsItem(target)) {
      return kTrue;  // the handler deleted it already
    }
  }
  if (m_drop_target != nullptr && IsWithin(m_drop_target, target)) {
    m_drop_target = nullptr;
  }
  if (target == m_root.get()) {
    m_root->children.clear();
    m_root->pool->Clear();
    return kTrue;
  }
  TreeItem* parent = target->parent;
  parent->children.erase(parent->children.begin() +
                         static_cast<std::ptrdiff_t>(IndexInParent(target)));
  m_root->pool->Release(target);
  if (parent->children.empty()) {
    // An item without children shows no expanded state; whether it was ever expanded stays.
    parent->state &= ~TVIS_EXPANDED;
  }
  return kTrue;
}

HTREEITEM TreeViewControl::GetRootItem() const {
  return m_root->children.empty() ? nullptr : m_root->children.front();
}

HTREEITEM TreeViewControl::GetChildItem(HTREEITEM item) const {
  if (item == nullptr || item == TVI_ROOT) {
    return GetRootItem();
  }
  if (!IsItem(item) || item->children.empty()) {
    return nullptr;
  }
  return item->children.front();
}

HTREEITEM TreeViewControl::GetNextSiblingItem(HTREEITEM item) const {
  if (!IsItem(item)) {
    return nullptr;
  }
  std::size_t next = IndexInParent(item) + 1;
  const auto& siblings = item->parent->children;
  return next < siblings.size() ? siblings[next] : nullptr;
}

HTREEITEM TreeViewControl::GetPrevSiblingItem(HTREEITEM item) const {
  if (!IsItem(item)) {
    return nullptr;
  }
  std::size_t index = IndexInParent(item);
  return index > 0 ? item->parent->children[index - 1] : nullptr;
}

HTREEITEM TreeViewControl::GetParentItem(HTREEITEM item) const {
  if (!IsItem(item) || item->parent == m_root.get()) {
    return nullptr;
  }
  return item->parent;
}

int TreeViewControl::GetCount() const { return static_cast<int>(m_root->pool->live()); }

std::string TreeViewControl::GetItemText(HTREEITEM item) const {
  return IsItem(item) ? item->text : std::string();
}

BOOL TreeViewControl::SetItemText(HTREEITEM item, const std::string& text) {
  if (!IsItem(item)) {
    return kFalse;
  }
  item->text = text;
  return kTrue;
}

BOOL TreeViewControl::SetItemData(HTREEITEM item, std::uintptr_t data) {
  if (!IsItem(item)) {
    return kFalse;
  }
  item->data = data;
  return kTrue;
}

std::uintptr_t TreeViewControl::GetItemData(HTREEITEM item) const {
  return IsItem(item) ? item->data : 0;
}

BOOL TreeViewControl::GetItemImage(HTREEITEM item, int* image, int* selected_image) const {
  if (!IsItem(item)) {
    return kFalse;
  }
  if (image != nullptr) {
    *image = item->image;
  }
  if (selected_image != nullptr) {
    *selected_image = item->selected_image;
  }
  return kTrue;
}

BOOL TreeViewControl::SetItemImage(HTREEITEM item, int image, int selected_image) {
  if (!IsItem(item)) {
    return kFalse;
  }
  item->image = image;
  item->selected_image = selected_image;
  return kTrue;
}

BOOL TreeViewControl::ItemHasChildren(HTREEITEM item) const {
  return IsItem(item) && !item->children.empty() ? kTrue : kFalse;
}

UINT TreeViewControl::GetItemState(HTREEITEM item, UINT mask) const {
  if (!IsItem(item)) {
    return 0;
  }
  UINT state = item->state;
  if (item == m_selected) {
    state |= TVIS_SELECTED;
  }
  if (item == m_drop_target) {
    state |= TVIS_DROPHILITED;
  }
  return state & mask;
}

namespace {

// TVE_TOGGLE resolved against the item's state; 0 for an unknown action.
UINT ResolveAction(const TreeItem* item, UINT action) {
  action &= TVE_TOGGLE;
  if (action == TVE_TOGGLE) {
    return (item->state & TVIS_EXPANDED) != 0 ? TVE_COLLAPSE : TVE_EXPAND;
  }
  return action;
}

bool InState(const TreeItem* item, UINT action) {
  return ((item->state & TVIS_EXPANDED) != 0) == (action == TVE_EXPAND);
}

}  // namespace

// Shared by Expand and PersonExpand (a file-local friend would need the header): applies the
// state change after TVN_ITEMEXPANDING. A collapse that hides the selection moves it to the
// collapsed item, as Windows does.
static void ApplyExpansion(TreeViewControl& tree, HTREEITEM item, UINT action) {
  if (action == TVE_EXPAND) {
    if (!item->children.empty()) {
      item->state |= TVIS_EXPANDED;
    }
    item->state |= TVIS_EXPANDEDONCE;
    return;
  }
  item->state &= ~TVIS_EXPANDED;
  HTREEITEM selected = tree.GetSelectedItem();
  if (selected != nullptr && selected != item && IsWithin(selected, item)) {
    tree.SelectItem(item);
  }
}

static LRESULT SendExpansion(const TreeViewControl& tree, UINT code, HTREEITEM item, UINT action) {
  Notification n;
  n.code = code;
  n.item = item;
  n.action = action;
  return ui_internal::NotifyParent(tree, n);
}

BOOL TreeViewControl::Expand(HTREEITEM item, UINT action) {
  if (!IsItem(item)) {
    return kFalse;
  }
  action = ResolveAction(item, action);
  if (action == 0 || item->children.empty()) {
    return kFalse;
  }
  if (InState(item, action)) {
    return kTrue;
  }
  bool notify = (item->state & TVIS_EXPANDEDONCE) == 0;
  if (notify) {
    if (SendExpansion(*this, TVN_ITEMEXPANDING, item, action) != 0 || !IsItem(item)) {
      return kFalse;
    }
  }
  ApplyExpansion(*this, item, action);
  if (notify && IsItem(item)) {
    SendExpansion(*this, TVN_ITEMEXPANDED, item, action);
  }
  return kTrue;
}

BOOL TreeViewControl::SelectItem(HTREEITEM item) {
  if (item != nullptr && !IsItem(item)) {
    return kFalse;
  }
  if (item == m_selected) {
    return kTrue;
  }
  Notification n;
  n.code = TVN_SELCHANGED;
  n.item = item;
  n.old_item = m_selected;
  n.action = TVC_UNKNOWN;
  m_selected = item;
  ui_internal::NotifyParent(*this, n);
  return kTrue;
}

BOOL TreeViewControl::SelectDropTarget(HTREEITEM item) {
  if (item != nullptr && !IsItem(item)) {
    return kFalse;
  }
  m_drop_target = item;
  return kTrue;
}

HTREEITEM TreeViewControl::FindByPath(const std::vector<std::string>& path) const {
  if (path.empty()) {
    return nullptr;
  }
  const TreeItem* node = m_root.get();
  for (const std::string& text : path) {
    const TreeItem* next = nullptr;
    for (const TreeItem* child : node->children) {
      if (child->text == text) {
        next = child;
        break;
      }
    }
    if (next == nullptr) {
      return nullptr;
    }
    node = next;
  }
  return const_cast<HTREEITEM>(node);
}

bool TreeViewControl::PersonPick(HTREEITEM item) {
  if (!IsItem(item) || !ui_internal::PersonCanReach(*this)) {
    return false;
  }
  SetFocus();
  if (item != m_selected) {
    Notification n;
    n.code = TVN_SELCHANGED;
    n.item = item;
    n.old_item = m_selected;
    n.action = TVC_BYMOUSE;
    m_selected = item;
    ui_internal::NotifyParent(*this, n);
  }
  Notification click;
  click.code = NM_CLICK;
  click.item = IsItem(item) ? item : nullptr;
  ui_internal::NotifyParent(*this, click);
  return true;
}

bool TreeViewControl::PersonDoubleClick(HTREEITEM item) {
  if (!PersonPick(item)) {
    return false;
  }
  Notification dblclk;
  dblclk.code = NM_DBLCLK;
  dblclk.item = IsItem(item) ? item : nullptr;
  LRESULT answer = ui_internal::NotifyParent(*this, dblclk);
  if (answer == 0 && IsItem(item) && !item->children.empty()) {
    PersonExpand(item, TVE_TOGGLE);
  }
  return true;
}

bool TreeViewControl::PersonExpand(HTREEITEM item, UINT action) {
  if (!IsItem(item) || !ui_internal::PersonCanReach(*this)) {
    return false;
  }
  action = ResolveAction(item, action);
  if (action == 0 || item->children.empty()) {
    return false;  // no +/- button to click
  }
  if (InState(item, action)) {
    return true;
  }
  if (SendExpansion(*this, TVN_ITEMEXPANDING, item, action) != 0 || !IsItem(item)) {
    return true;  // vetoed (or the item went away): the click changed nothing
  }
  ApplyExpansion(*this, item, action);
  if (IsItem(item)) {
    SendExpansion(*this, TVN_ITEMEXPANDED, item, action);
  }
  return true;
}

}  // namespace plat
