// A second-generation directory entry: the raw string the directory service wrote (KEY=value
// pairs joined by ":") kept beside a display text, with single values read out of it by key.
// The raw string travels back to the page unchanged, so the picker never rebuilds it.
#pragma once

#include <string>
#include <vector>

namespace tivaddress {

class CRawItem {
 public:
  CRawItem() = default;
  CRawItem(std::string text, std::string raw) : m_text(std::move(text)), m_raw(std::move(raw)) {
    m_usid = Get("USID");
  }

  const std::string& GetText() const { return m_text; }
  const std::string& GetRaw() const { return m_raw; }
  void SetText(std::string text) { m_text = std::move(text); }

  // Keeps raw as it is; the display text is trimmed and, when that leaves it empty, taken from
  // the raw string's first "TEXT=" up to the next ":" (untrimmed).
  void SetRaw(std::string raw);

  // The value after the first "key=" in the raw string, found as a plain substring (so "NAME"
  // also matches inside "USERNAME="), cut before the next ":" and trimmed; "" when absent.
  std::string Get(const std::string& key) const;
  std::string GetName() const { return Get("NAME"); }
  std::string GetPath() const { return Get("PATH"); }
  std::string GetOrgId() const { return Get("ORGID"); }
  // Read once per raw string: the pickers ask for it at every step of a bulk add.
  const std::string& GetUsid() const { return m_usid; }
  // LEAF exactly "1" or "Y".
  bool IsLeaf() const;

  void Clear();
  void Trim();

 private:
  std::string m_text;
  std::string m_raw;
  std::string m_usid;  // Get("USID") of m_raw
};

using CRawItemArray = std::vector<CRawItem>;

// The pickers' tree image of an item: 3 (user) when it has a USID, 0 when its raw string is
// empty, else 2 (organisation).
int ImageForRecord(const CRawItem& item);

// The text of an entry in the selection tree: display text, a space, the PATH value.
std::string SelectionLabel(const CRawItem& item);

}  // namespace tivaddress
