#include "addressbook/second/testing/tiv_directory.h"

#include <cstdlib>
#include <functional>

namespace tivaddress {
namespace testing {
namespace {

// Only '&', '<' and '"' are replaced, which is enough for text placed in a double-quoted
// attribute; '>' and '\'' pass through unchanged.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Element(const std::string& raw, const std::string& text) {
  return "<i RAW=\"" + Escape(raw) + "\" TEXT=\"" + Escape(text) + "\"/>";
}

// ":LEAF=Y" is added exactly when the unit has no child units, whether or not it holds users.
std::string UnitElement(const TivUnit& unit, const std::string& path) {
  std::string raw = "ORGID=" + unit.org_id + ":NAME=" + unit.name + ":TEXT=" + unit.name +
                    ":PATH=" + path + (unit.units.empty() ? ":LEAF=Y" : "");
  return Element(raw, unit.name);
}

std::string UserElement(const TivUser& user, const std::string& path) {
  std::string raw = "USID=" + user.usid + ":TEXT=" + user.name + ":EMAIL=" + user.email +
                    ":PATH=" + path;
  return Element(raw, user.name);
}

// The unit with org_id and its path of names ("A/B/C"), or nullptr.
const TivUnit* FindUnit(const TivUnit& unit, const std::string& org_id, const std::string& path,
                        std::string* found_path) {
  std::string here = path.empty() ? unit.name : path + "/" + unit.name;
  if (unit.org_id == org_id) {
    *found_path = here;
    return &unit;
  }
  for (const TivUnit& child : unit.units) {
    if (const TivUnit* found = FindUnit(child, org_id, here, found_path)) {
      return found;
    }
  }
  return nullptr;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// A '%' counts as an escape only when two hex digits follow it; "%2F" becomes "/", while a lone
// "%" or "%G1" is copied as it stands. '+' is not turned into a space.
std::string Decode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() + 0 && HexValue(text[i + 1]) >= 0 &&
        HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

// Names are not decoded, only values; a pair without '=' maps to "", and a later repeat of a name
// overwrites the earlier one. A trailing '&' adds the empty name with an empty value.
std::map<std::string, std::string> QueryValues(const std::string& target) {
  std::map<std::string, std::string> values;
  std::size_t question = target.find('?');
  if (question == std::string::npos) {
    return values;
  }
  std::string query = target.substr(question + 1);
  std::size_t begin = 0;
  // The test is <= so that an empty piece after a final '&' is still read; the break on a missing
  // '&' ends the loop.
  while (begin <= query.size()) {
    std::size_t end = query.find('&', begin);
    std::string pair = query.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    std::size_t equals = pair.find('=');
    values[pair.substr(0, equals)] = equals == std::string::npos ? "" : Decode(pair.substr(equals + 1));
    if (end == std::string::npos) {
      break;
    }
    begin = end + 1;
  }
  return values;
}

TivAnswer AnswerTivRequest(const TivUnit& root, const TivLogin& login, const std::string& target) {
  std::map<std::string, std::string> values = QueryValues(target);
  // operator[] inserts "" for a missing name, so a request that leaves out any login value fails
  // the comparison unless that login value is itself empty.
  if (values["OA.USID"] != login.usid || values["OA.SNID"] != login.snid ||
      values["VERIFY"] != login.verify) {
    return {403, "login required"};
  }
  const std::string function = values["FuncName"];
  // "OrgId" wins when both spellings are present; when neither is, the search looks for a unit
  // whose org_id is empty.
  std::string org = values.count("OrgId") != 0 ? values["OrgId"] : values["OrgID"];
  std::string path;
  const TivUnit* unit = FindUnit(root, org, "", &path);
  if (unit == nullptr) {
    return {404, "no such organisation"};
  }
  std::string body = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<list>\r\n";
  // Child units get path + "/" + name, while users get the path of the unit that holds them.
  auto units = [&] {
    for (const TivUnit& child : unit->units) {
      body += UnitElement(child, path + "/" + child.name) + "\r\n";
    }
  };
  auto users = [&] {
    for (const TivUser& user : unit->users) {
      body += UserElement(user, path) + "\r\n";
    }
  };
  if (function == "GetSubGroupOfOrgGroup") {
    units();
  } else if (function == "GetOrgUserOfOrgGroup") {
    units();
    users();
  } else if (function == "GetUserOfOrgGroup") {
    users();
  } else if (function == "SearchQRNUserByKey") {
    const std::string key = values["key"];
    const std::string type = values["type"];
    std::function<void(const TivUnit&, const std::string&)> search =
        [&](const TivUnit& here, const std::string& here_path) {
          for (const TivUser& user : here.users) {
            const std::string& field = type == "1" ? user.email : type == "2" ? user.usid : user.name;
            bool hit = type == "1" ? field.compare(0, key.size(), key) == 0
                                   : field.find(key) != std::string::npos;
            if (hit) {
              body += UserElement(user, here_path) + "\r\n";
            }
          }
          for (const TivUnit& child : here.units) {
            search(child, here_path + "/" + child.name);
          }
        };
    search(*unit, path);
  } else {
    return {404, "no such function"};
  }
  body += "</list>\r\n";
  return {200, body};
}

// Units are held by value, so each one is completed before it is copied into its parent; dev is
// filled before it goes into it_unit, and all three top units are complete when assigned to root.
// "D-ops" and a "D-big" with zero big_users have no child units and therefore come out as leaves.
TivUnit GeneratedOrganisation(int big_users) {
  // GBK names: 总行 (head office), 办公室 (office), 信息部 (IT), 张三, 李四, 王五.
  const std::string head = "\xd7\xdc\xd0\xd0";
  const std::string office = "\xb0\xec\xb9\xab\xca\xd2";
  const std::string it = "\xd0\xc5\xcf\xa2\xb2\xbf";
  TivUnit root{"100001", head, {}, {}};
  TivUnit office_unit{"D-office", office, {}, {{"u001", "\xd5\xc5\xc8\xfd", "zhangsan@qrn.example"},
                                               {"u002", "\xc0\xee\xcb\xc4", "lisi@qrn.example"}}};
  TivUnit it_unit{"D-it", it, {}, {{"u003", "\xcd\xf5\xce\xe5", "wangwu@qrn.example"}}};
  TivUnit dev{"D-dev", "dev", {}, {}};
  for (int i = 0; i < 5; ++i) {
    dev.users.push_back({"dev" + std::to_string(i), "dev user " + std::to_string(i),
                         "dev" + std::to_string(i) + "@qrn.example"});
  }
  it_unit.units.push_back(dev);
  it_unit.units.push_back({"D-ops", "ops", {}, {}});
  TivUnit big{"D-big", "big", {}, {}};
  for (int i = 0; i < big_users; ++i) {
    big.users.push_back({"b" + std::to_string(i), "big user " + std::to_string(i),
                         "b" + std::to_string(i) + "@qrn.example"});
  }
  root.units = {office_unit, it_unit, big};
  return root;
}

}  // namespace testing
}  // namespace tivaddress
