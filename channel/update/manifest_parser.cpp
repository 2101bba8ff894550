#include "channel/update/manifest_parser.h"

#include "platform/text/gbk.h"

namespace vexaclient {
namespace {

constexpr const char* kElements[] = {
    "DownloadFileName",           "DownloadFileVersion",  "DownloadFileURL",
    "DownloadFileSize",           "DownloadFileLowwestVersion", "DownloadFileZipFlag",
    "DownloadFileRegFlag",
};

}  // namespace

void CManifestParser::Parse(const std::string& text, CUpdateList* list) const {
  list->items().clear();
  if (text.size() > kMaxManifestBytes) {
    return;
  }
  const std::string first_tag = std::string("<") + kElements[0] + ">";
  std::size_t position = 0;
  while (list->items().size() < kMaxManifestEntries) {
    // The entry ends where the one after it begins.
    const std::size_t start = text.find(first_tag, position);
    if (start == std::string::npos) {
      return;
    }
    std::size_t end = text.find(first_tag, start + first_tag.size());
    end = end == std::string::npos ? text.size() : end;
    std::string values[7];
    std::size_t at = start;
    for (int i = 0; i < 7; ++i) {
      const std::string open = std::string("<") + kElements[i] + ">";
      const std::string close = std::string("</") + kElements[i] + ">";
      const std::size_t opened = text.find(open, at);
      if (opened == std::string::npos || opened >= end) {
        return;
      }
      const std::size_t value_at = opened + open.size();
      const std::size_t closed = text.find(close, value_at);
      if (closed == std::string::npos || closed + close.size() > end) {
        return;
      }
      values[i] = plat::GbkTrim(text.substr(value_at, closed - value_at));
      at = closed + close.size();
    }
    CUpdateItem item;
    item.name = values[0];
    item.version = values[1];
    item.url = values[2];
    item.size = values[3];
    item.lowest_version = values[4];
    item.zip_flag = values[5];
    item.reg_flag = values[6];
    list->items().push_back(item);
    position = at;
  }
}

}  // namespace vexaclient
