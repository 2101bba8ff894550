// What the two second-generation pickers add to the shared picker frame: the call's inputs and
// connection, levels filled from raw answers, one right root whose entries are indexed for the
// duplicate test, adding a raw item, and the result on OK. Each picker adds its root, its load
// and add rules and its own double click.
#pragma once

#include <string>

#include "addressbook/pickers/picker_frame.h"
#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/raw_data_provider.h"
#include "addressbook/second/raw_selection.h"

namespace tivaddress {

using addressbook::AddResult;

// Which answer entries a level keeps and which of them get the placeholder that makes them
// expandable. Users: every entry; organisations (no USID) get one. Departments: users are
// dropped; every entry that is not a leaf gets one. Entries with image 0 get neither an item
// nor a placeholder.
enum class LevelRule { UsersAndOrganisations, DepartmentsOnly };

class RawPickerDlg : public addressbook::CPickerFrame<CRawItem> {
 protected:
  // inputs and result are kept by reference and must outlive the dialog; *result receives the
  // chosen raw strings when the dialog ends with IDOK.
  RawPickerDlg(int template_id, const PickerInputs& inputs, std::string* result,
               LevelRule levels, DuplicateRule duplicates, std::string right_root_text);

  void CreateRightRoots() override;
  void StoreResults() override;

  // Runs query. On failure every child of node is replaced by the network-error node and false
  // is returned; otherwise the kept entries become children of node, in answer order.
  bool FillLevel(const std::string& query, HTREEITEM node);
  // Adds item under the right root unless the right tree holds it already (preset entries and
  // search hits: no limit test).
  void AddRecord(const CRawItem& item);
  // The limit test, then the picker's rule (Accepts), duplicates and placeholders; adds the
  // left tree's selection.
  AddResult AddSelected(HTREEITEM root) override;
  // Whether the picker takes a left node with an item at all.
  virtual bool Accepts(HTREEITEM node, const CRawItem& item) const = 0;
  // The start of both pickers' double click on node: a node without children is added (false);
  // a node with children is expanded, which may load it (true, *was_expanded telling whether it
  // was expanded before).
  bool ExpandForDoubleClick(HTREEITEM node, bool* was_expanded);
  HTREEITEM right_root() const { return right_roots().front(); }

  const PickerInputs& m_inputs;
  CDataProvider m_provider;

 private:
  void Insert(const CRawItem& item);

  std::string* m_result;
  LevelRule m_levels;
  RawSelection m_selection;
  std::string m_right_root_text;
};

}  // namespace tivaddress
