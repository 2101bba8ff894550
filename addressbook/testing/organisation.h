// A generated organisation directory for the test server: units several levels deep (units of
// the last level hold users), one unit of the first level that may hold a great many users,
// business groups with members, and personal groups of the signed-on user. Names are GBK.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace addressbook {
namespace testing {

struct DirectoryUser {
  std::string name;    // GBK
  std::string id;      // USID
  std::string email;   // may be empty
  std::string mobile;
  std::string ctid;
  std::string unit_id;  // the unit the user belongs to
};

struct DirectoryUnit {
  std::string id;    // ten characters; "0000000000" is the whole organisation
  std::string name;  // GBK; may hold "/"
  std::string type;  // UNTP
  std::string parent_id;
  std::vector<std::string> children;    // unit ids, in order
  std::vector<std::size_t> users;       // indexes into Organisation::users
  bool leaf() const { return children.empty(); }
};

struct DirectoryGroup {
  std::string id;
  std::string name;
  std::string email;                   // a group mailbox, may be empty
  std::vector<std::string> children;   // group ids
  std::vector<std::size_t> members;    // indexes into Organisation::users
};

struct OrganisationShape {
  int depth = 3;              // levels of units below the whole organisation
  int breadth = 3;            // sub-units of each unit
  int users_per_unit = 4;     // users of each unit of the last level
  int big_unit_users = 0;     // > 0: one more first-level unit, a leaf holding this many users
  int business_groups = 2;    // top-level business groups, each with two sub-groups
  int personal_groups = 2;    // personal groups of the signed-on user
  bool users_without_mail = true;  // every seventh user has no mail address
};

class Organisation {
 public:
  static Organisation Generate(const OrganisationShape& shape);

  static constexpr const char* kRootId = "0000000000";
  static constexpr const char* kBusinessRootId = "1";

  const DirectoryUnit* Unit(const std::string& id) const;
  const DirectoryGroup* BusinessGroup(const std::string& id) const;
  const DirectoryGroup* PersonalGroup(const std::string& id) const;
  // The first-level unit that holds big_unit_users users; nullptr when the shape has none.
  const DirectoryUnit* BigUnit() const { return Unit(m_big_unit_id); }

  std::vector<DirectoryUser> users;
  std::map<std::string, DirectoryUnit> units;
  std::map<std::string, DirectoryGroup> business_groups;  // "1" is the top, with no members
  std::vector<DirectoryGroup> personal_groups;

 private:
  std::string m_big_unit_id;
};

}  // namespace testing
}  // namespace addressbook
