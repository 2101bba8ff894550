/*
 * Reads and writes the bar-separated list texts that the pickers exchange. ParsePickerList and
 * ParseMailList split a text into AddrRecords, while BuildPickerList and BuildMailList walk a
 * tree's children and write one entry per item through the shared BuildList loop. Splitting uses
 * the GBK-aware split, so a bar or colon that is the trail byte of a character stays inside its
 * field.
 */
#include "addressbook/first/picker_list.h"

#include "platform/text/gbk.h"

namespace addressbook {

namespace {

// Every entry followed by "|", the bars at the end taken off.
std::string TrimPickerList(std::string text) {
  while (!text.empty() && text.back() == '|') {
    text.pop_back();
  }
  return text;
}

// The "|"-ended entries of text + "|"; none for an empty text.
std::vector<std::string> ListEntries(const std::string& text) {
  if (text.empty()) {
    return {};
  }
  // The added bar makes the last entry end like the others. For example, "a||b" becomes "a||b|",
  // which splits as "a", "", "b", ""; the empty tail is dropped, and the empty entry between the
  // bars is kept.
  std::vector<std::string> entries = plat::GbkSplit(text + "|", '|');
  entries.pop_back();  // what follows the last "|"
  return entries;
}

// Entries are written straight onto the list, which a whole department would otherwise build
// and copy once more as one string per entry.
template <typename AppendEntry>
std::string BuildList(const plat::TreeViewControl& tree, plat::HTREEITEM root,
                      AppendEntry append) {
  std::string text;
  for (plat::HTREEITEM c = tree.GetChildItem(root); c != nullptr; c = tree.GetNextSiblingItem(c)) {
    int image = 0;
    int selected = 0;
    tree.GetItemImage(c, &image, &selected);
    // Each item's data is read as a pointer to the AddrRecord attached to it, and the image number
    // comes from the item's normal image.
    append(*reinterpret_cast<const AddrRecord*>(tree.GetItemData(c)), image, &text);
    text += '|';
  }
  return TrimPickerList(std::move(text));
}

void AppendPickerListEntry(const AddrRecord& r, int image, std::string* text) {
  for (const std::string* field : {&r.USNM, &r.USID, &r.GPNM, &r.GPID, &r.EMAD, &r.MOBL, &r.CTID}) {
    *text += *field;
    *text += ':';
  }
  *text += std::to_string(image);
}

}  // namespace

std::vector<AddrRecord> ParsePickerList(const std::string& text) {
  std::vector<AddrRecord> records;
  for (const std::string& entry : ListEntries(text)) {
    std::vector<std::string> fields = plat::GbkSplit(entry, ':');
    // Pads a short entry with empty fields and drops any fields past the eighth, so "a:b" fills
    // only USNM and USID.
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
  std::string entry;
  AppendPickerListEntry(r, image, &entry);
  return entry;
}

std::string JoinPickerList(const std::vector<std::string>& entries) {
  std::string text;
  for (const std::string& entry : entries) {
    text += entry;
    text += '|';
  }
  return TrimPickerList(std::move(text));
}

std::string BuildPickerList(const plat::TreeViewControl& tree, plat::HTREEITEM root) {
  return BuildList(tree, root, AppendPickerListEntry);
}

std::vector<AddrRecord> ParseMailList(const std::string& text) {
  std::vector<AddrRecord> records;
  for (const std::string& entry : ListEntries(text)) {
    std::vector<std::string> fields = plat::GbkSplit(entry, ':');
    // Fields past the fourth are glued back with ":" into the icon, so "t:e:g:1:2" keeps "1:2".
    // The resize pads shorter entries.
    for (std::size_t i = 4; i < fields.size(); ++i) {
      fields[3] += ":" + fields[i];
    }
    fields.resize(4);
    AddrRecord record;
    record.TEXT = fields[0];
    record.EMAD = fields[1];
    record.GPNM = fields[2];
    record.icon = fields[3];
    records.push_back(record);
  }
  return records;
}

std::string BuildMailList(const plat::TreeViewControl& tree, plat::HTREEITEM root) {
  return BuildList(tree, root, [](const AddrRecord& r, int image, std::string* text) {
    *text += r.TEXT + ":" + r.EMAD + ":" + r.GPNM + ":" + std::to_string(image);
  });
}

}  // namespace addressbook
