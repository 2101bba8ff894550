#include "addressbook/first/picker_list.h"

#include "platform/text/gbk.h"

namespace addressbook {

std::vector<AddrRecord> ParsePickerList(const std::string& text) {
  std::vector<AddrRecord> records;
  if (text.empty()) {
    return records;
  }
  std::vector<std::string> entries = plat::GbkSplit(text + "|", '|');
  entries.pop_back();  // what follows the last "|"
  for (const std::string& entry : entries) {
    std::vector<std::string> fields = plat::GbkSplit(entry, ':');
    fields.resize(8);
    AddrRecord record;
    std::string* targets[] = {&record.USNM, &record.USID, &record.GPNM, &record.GPID,
                              &record.EMAD, &record.MOBL, &record.CTID, &record.icon};
    for (int i = 0; i < 8; ++i) {
      *targets[i] = fields[i];
    }
    if (record.icon.empty()) {
      record.icon = "3";
    }
    record.Trim();
    records.push_back(record);
  }
  return records;
}

std::string PickerListEntry(const AddrRecord& r, int image) {
  return r.USNM + ":" + r.USID + ":" + r.GPNM + ":" + r.GPID + ":" + r.EMAD + ":" + r.MOBL + ":" +
         r.CTID + ":" + std::to_string(image);
}

std::string JoinPickerList(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += entry + "|";
  }
  while (!text.empty() && text.back() == '|') {
    text.pop_back();
  }
  return text;
}

std::string BuildPickerList(const plat::TreeViewControl& tree, plat::HTREEITEM root) {
  std::vector<std::string> entries;
  for (plat::HTREEITEM c = tree.GetChildItem(root); c != nullptr; c = tree.GetNextSiblingItem(c)) {
    int image = 0;
    int selected = 0;
    tree.GetItemImage(c, &image, &selected);
    entries.push_back(
        PickerListEntry(*reinterpret_cast<const AddrRecord*>(tree.GetItemData(c)), image));
  }
  return JoinPickerList(entries);
}

}  // namespace addressbook
