// What the two second-generation pickers share: the call's inputs and connection, the left tree
// of raw items, the right tree of chosen entries, the limit test, expanding, removing, and OK.
// Each picker adds its roots, its load and add rules and its own double-click.
#pragma once

#include <string>

#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/raw_data_provider.h"
#include "addressbook/second/raw_selection.h"
#include "addressbook/second/raw_tree_fill.h"
#include "platform/ui/dialog.h"

namespace tivaddress {

// What adding the left tree's selection came to. Only Limit ends a bulk add; the others let it
// go on with the next entry.
enum class AddOutcome { Added, Skipped, Limit };

class RawPickerDlg : public plat::Dialog {
 public:
  plat::BOOL PreTranslateMessage(const plat::MSG& msg) override;

 protected:
  // inputs and result are kept by reference and must outlive the dialog; *result receives the
  // chosen raw strings when the dialog ends with IDOK.
  RawPickerDlg(int template_id, const PickerInputs& inputs, std::string* result, LevelRule levels,
               DuplicateRule duplicates, std::string right_root_text);

  // Finds the trees, runs the base initialisation (data exchange) and makes the right root.
  void InitTrees();
  plat::BOOL OnCommand(int id, plat::UINT code) override;
  plat::LRESULT OnNotify(const plat::Notification& notification) override;
  void OnOK() override;

  // Loads a node that is expanded while it holds no real child.
  virtual void LoadChildren(plat::HTREEITEM node) = 0;
  // The picker's double-click on a node of the left tree (its selection); TRUE consumes it.
  virtual plat::BOOL OnLeftDoubleClick(plat::HTREEITEM node) = 0;
  // Whether the picker takes a left node with an item at all (before the duplicate test).
  virtual bool Accepts(plat::HTREEITEM node, const CRawItem& item) const = 0;

  // Adds the left tree's selection: the limit test first, then the picker's rule, duplicates
  // and placeholders.
  AddOutcome AddSelected();

  // Shows the limit message and answers true when the right tree holds the maximum already.
  bool LimitReached();
  // Adds item unless the right tree holds it already (preset entries and search hits).
  void AddRecord(const CRawItem& item);
  // For a bulk add: selects each real child that accept takes, in order, adds it, and stops
  // at the limit; then selects node again.
  template <typename Accept>
  void AddChildren(plat::HTREEITEM node, Accept accept) {
    for (plat::HTREEITEM child = m_left_tree->GetChildItem(node); child != nullptr;
         child = m_left_tree->GetNextSiblingItem(child)) {
      if (!m_left.IsRealItem(child) || !accept(child)) {
        continue;
      }
      m_left_tree->SelectItem(child);
      if (AddSelected() == AddOutcome::Limit) {
        break;
      }
    }
    m_left_tree->SelectItem(node);
  }
  bool IsExpanded(plat::HTREEITEM node) const;

  const PickerInputs& m_inputs;
  CDataProvider m_provider;
  RawTree m_left;
  RawSelection m_right;
  plat::TreeViewControl* m_left_tree = nullptr;
  plat::TreeViewControl* m_right_tree = nullptr;

 private:
  std::string* m_result;
  std::string m_right_root_text;
};

}  // namespace tivaddress
