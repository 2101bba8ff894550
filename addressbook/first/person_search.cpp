/*
 * Turns one directory query into at most one chosen person, and wires the pickers' key field and
 * search button to it. RunSearch reads and trims the key, lets the caller build the query, runs it
 * through SearchPerson and hands any hit to the caller's add callback.
 */
#include "addressbook/first/person_search.h"

#include <vector>

#include "addressbook/common/data_provider.h"
#include "addressbook/first/first_resources.h"
#include "addressbook/pickers/search_result_dialog.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"

namespace addressbook {

std::optional<AddrRecord> SearchPerson(plat::Dialog* owner, const ConnectionSettings& settings,
                                       const std::string& query) {
  AddrRecordArray found;
  // A failed query returns nothing and shows no message; only an answer that holds no person shows
  // one.
  if (CDataProvider(settings).Query(query, &found) == 0) {
    return std::nullopt;
  }
  AddrRecordArray hits;
  for (AddrRecord& record : found) {
    if (!record.USID.empty()) {
      hits.push_back(std::move(record));
    }
  }
  if (hits.empty()) {
    plat::MessageBoxA(owner->hwnd(), "没有符合条件的记录!", "Ossen地址本", plat::MB_ICONWARNING);
    return std::nullopt;
  }
  if (hits.size() == 1) {
    return hits.front();
  }
  // The rows are built in the order of hits, so the index the dialog selects points straight into
  // hits.
  std::vector<SearchRow> rows;
  for (const AddrRecord& hit : hits) {
    rows.push_back({hit.TEXT, hit.GPNM});
  }
  CSearchResultDlg dialog(owner->resources(), rows, owner);
  if (dialog.DoModal() == plat::IDOK && dialog.m_nSelected >= 0) {
    return hits[static_cast<std::size_t>(dialog.m_nSelected)];
  }
  return std::nullopt;
}

bool AsksForSearch(const SearchField&, int id, plat::UINT code) {
  return id == IDC_SEARCH && code == plat::BN_CLICKED;
}

bool AsksForSearch(const SearchField& field, const plat::MSG& msg) {
  plat::Window* edit = field.dialog->GetDlgItem(IDC_SEARCH_KEY);
  return msg.message == plat::WM_KEYDOWN && msg.wParam == plat::VK_RETURN && edit != nullptr &&
         msg.hwnd == edit->hwnd();
}

bool SelectsKeyOnFocus(const SearchField& field, int id, plat::UINT code) {
  if (id != IDC_SEARCH_KEY || code != plat::EN_SETFOCUS) {
    return false;
  }
  if (plat::EditControl* edit = field.dialog->GetEdit(IDC_SEARCH_KEY)) {
    edit->SetSel(0, -1);
  }
  return true;
}

void RunSearch(const SearchField& field, const ConnectionSettings& settings,
               const std::function<std::string(std::string& key)>& query,
               const std::function<void(const AddrRecord& hit)>& add) {
  // Reads the field into *field.key. An empty key returns before the fields are written back.
  field.dialog->UpdateData(plat::kTrue);
  *field.key = plat::GbkTrim(*field.key);
  if (field.key->empty()) {
    return;
  }
  const std::optional<AddrRecord> hit = SearchPerson(field.dialog, settings, query(*field.key));
  if (hit) {
    add(*hit);
  }
  // Writes the key back, so a key that the query callback shortened shows as it was searched. The
  // whole text is then selected for the next key.
  field.dialog->UpdateData(plat::kFalse);
  if (plat::EditControl* edit = field.dialog->GetEdit(IDC_SEARCH_KEY)) {
    edit->SetSel(0, -1);
  }
}

}  // namespace addressbook
