// A first-generation directory entry as the pickers keep it, the tree images they draw it
// with and the two placeholder texts that stand in their trees.
#pragma once

#include <string>
#include <vector>

namespace addressbook {

constexpr int KIND_ORG = 0;
constexpr int KIND_BUSINESS = 1;
constexpr int KIND_PERSONAL = 2;

// Put under every unit or group that may be expanded, and kept when it has no children.
constexpr char kPlaceholderNoChildren[] = "[没有任何下级机构或用户信息]";
// Replaces the children of an item whose query failed.
constexpr char kPlaceholderNetworkError[] = "[网络出错无法连接服务器]";

// Tree image numbers and the icon resources loaded for them, in this order.
constexpr int kImageBlank = 0;   // icon 204
constexpr int kImageGroupMail = 1;  // icon 206
constexpr int kImageUnit = 2;    // icon 202
constexpr int kImageUser = 3;    // icon 203
constexpr int kTreeIconResources[] = {204, 206, 202, 203};

// Field names follow the answer's attributes. A record with an empty USNM is a unit or group.
struct AddrRecord {
  std::string TEXT;
  std::string GPNM;
  std::string GPID;
  std::string LEAF;
  std::string UNTP;
  std::string USNM;
  std::string USID;
  std::string EMAD;
  std::string CTID;
  std::string MOBL;
  int kind = KIND_ORG;
  std::string icon;  // tree image number as decimal text; "" when not set

  // Empties the ten attribute fields and icon; kind stays.
  void Clear();
  // Removes leading and trailing white space from every text field.
  void Trim();
};

using AddrRecordArray = std::vector<AddrRecord>;

// icon's value when set, else kImageUnit for a unit or group and kImageUser for a user.
int ImageForRecord(const AddrRecord& record);

// Whether a tree item's text is a real entry rather than one of the placeholders.
bool IsRealItemText(const std::string& text);

}  // namespace addressbook
