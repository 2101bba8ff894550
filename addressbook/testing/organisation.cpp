// Generating the test organisation. Everything is derived from counters, so two runs with one
// shape give the same directory.
#include "addressbook/testing/organisation.h"

#include <cstdio>

namespace addressbook {
namespace testing {
namespace {

const char* const kSurnames[] = {"张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴"};
const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇",
                              "军", "杰", "娟", "涛", "明", "超"};
const char* const kUnitWords[] = {"分行", "办公室", "信贷部", "科技处", "营业部", "会计部"};
// Types by level: first-level units are branches ("G") or head-office departments ("A"),
// below them a mix, so the department picker's type rules all have something to act on.
const char* const kLevelTypes[][4] = {{"G", "A", "G", "H"},
                                      {"M", "D", "C", "M"},
                                      {"M", "E", "F", "B"},
                                      {"T", "N", "M", "D"}};

// Writes into a 64-byte buffer, so longer output is cut short; both numbers are always passed, and
// formats with a single conversion ignore the second.
std::string Format(const char* format, long a, long b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Builds an Organisation in place from counters only, so one shape always gives the same ids and
// names; Groups must run after the users exist, because members are indexes into users.
class Generator {
 public:
  Generator(const OrganisationShape& shape, Organisation* org) : m_shape(shape), m_org(org) {}

  void Units() {
    DirectoryUnit root;
    root.id = Organisation::kRootId;
    root.name = "QRN机构";
    m_org->units[root.id] = root;
    // The root is stored first so that Children can append first-level ids to its children list.
    Children(Organisation::kRootId, 1);
  }

  // Returns an empty id when the shape asks for no big unit; Organisation::BigUnit then finds no
  // unit and yields nullptr.
  std::string BigUnit() {
    if (m_shape.big_unit_users <= 0) {
      return "";
    }
    // NewUnit is used for its fresh counter and id; its name and type are replaced below. The unit
    // is appended after the regular first-level units.
    DirectoryUnit unit = NewUnit(Organisation::kRootId, 1);
    unit.name = "大部门/" + Format("%ld", m_shape.big_unit_users);
    unit.type = "D";
    for (int i = 0; i < m_shape.big_unit_users; ++i) {
      unit.users.push_back(NewUser(unit.id));
    }
    m_org->units[unit.id] = unit;
    m_org->units[Organisation::kRootId].children.push_back(unit.id);
    return unit.id;
  }

  void Groups() {
    DirectoryGroup top;
    top.id = Organisation::kBusinessRootId;
    top.name = "业务群组";
    for (int g = 0; g < m_shape.business_groups; ++g) {
      DirectoryGroup group = NewGroup("B", g);
      for (int s = 0; s < 2; ++s) {
        // Sub-group numbers start at 100 so their ids differ from the top groups': group 1 has
        // sub-groups 110 and 111, giving ids B1110 and B1111 beside B1001.
        DirectoryGroup sub = NewGroup("B", g * 10 + s + 100);
        AddMembers(&sub, 3);
        group.children.push_back(sub.id);
        m_org->business_groups[sub.id] = sub;
      }
      top.children.push_back(group.id);
      m_org->business_groups[group.id] = group;
    }
    m_org->business_groups[top.id] = top;
    for (int p = 0; p < m_shape.personal_groups; ++p) {
      DirectoryGroup group = NewGroup("P", p);
      group.email.clear();
      AddMembers(&group, 3);
      m_org->personal_groups.push_back(group);
    }
  }

 private:
  // Depth-first: units above the last level get only sub-units, and units at the last level get
  // only users. Depth 3 and breadth 3 give 3 + 9 + 27 units, and with four users each 108 users.
  void Children(const std::string& parent, int level) {
    for (int i = 0; i < m_shape.breadth; ++i) {
      DirectoryUnit unit = NewUnit(parent, level);
      if (level < m_shape.depth) {
        // Stored before the recursive call, which appends to this entry's children; storing
        // afterwards would overwrite those children with the local copy's empty list.
        m_org->units[unit.id] = unit;
        m_org->units[parent].children.push_back(unit.id);
        Children(unit.id, level + 1);
        continue;
      }
      for (int u = 0; u < m_shape.users_per_unit; ++u) {
        unit.users.push_back(NewUser(unit.id));
      }
      m_org->units[unit.id] = unit;
      m_org->units[parent].children.push_back(unit.id);
    }
  }

  DirectoryUnit NewUnit(const std::string& parent, int level) {
    const long n = ++m_units;
    // The row comes from the level and the column from the counter: unit 1 at level 1 is "A", and
    // unit 2 is "G".
    const std::string& type = kLevelTypes[(level - 1) % 4][n % 4];
    DirectoryUnit unit;
    // Branches end in "000" at characters 7 to 9, as the directory numbers them; the others
    // carry their number there.
    unit.id = type == "G" ? Format("%05ld00000", n) : Format("%05ld0%04ld", n, n % 10000);
    unit.name = std::string(kSurnames[n % 10]) + kUnitWords[n % 6] + Format("%ld", n);
    if (n % 5 == 0) {
      unit.name += "/总部";  // a name holding "/", as some department names do
    }
    unit.type = type;
    unit.parent_id = parent;
    return unit;
  }

  std::size_t NewUser(const std::string& unit_id) {
    // n is one-based, so the returned index is n - 1.
    const long n = static_cast<long>(m_org->users.size()) + 1;
    DirectoryUser user;
    user.name = std::string(kSurnames[n % 10]) + kGiven[(n / 10) % 16] + kGiven[n % 16];
    // Up to 160, n % 10 and n / 10 fix n, so the three-part names differ; only then is a number
    // appended.
    if (n > 160) {
      user.name += Format("%ld", n);  // every name stays unique
    }
    user.id = Format("u%06ld", n);
    // When the shape asks for it, users 7, 14, 21 and so on get no address.
    if (!(m_shape.users_without_mail && n % 7 == 0)) {
      user.email = user.id + "@qrn.example";
    }
    user.mobile = Format("139%08ld", n);
    user.ctid = Format("CT%ld", n);
    user.unit_id = unit_id;
    m_org->users.push_back(user);
    return m_org->users.size() - 1;
  }

  DirectoryGroup NewGroup(const char* prefix, int n) {
    DirectoryGroup group;
    group.id = prefix + Format("%ld", 1000 + n);
    group.name = std::string(*prefix == 'B' ? "业务组" : "个人组") + Format("%ld", n);
    group.email = group.id + "@groups.qrn.example";
    return group;
  }

  // Members are taken round-robin from one cursor shared by every group: with four users the first
  // group gets 0, 1, 2 and the next gets 3, 0, 1. With no users, a group gets no members.
  void AddMembers(DirectoryGroup* group, int count) {
    for (int i = 0; i < count && !m_org->users.empty(); ++i) {
      group->members.push_back((m_next_member++) % m_org->users.size());
    }
  }

  // A reference, so the shape must outlive the Generator, as it does in Generate.
  const OrganisationShape& m_shape;
  Organisation* m_org;
  long m_units = 0;
  std::size_t m_next_member = 0;
};

}  // namespace

Organisation Organisation::Generate(const OrganisationShape& shape) {
  Organisation org;
  Generator generator(shape, &org);
  generator.Units();
  org.m_big_unit_id = generator.BigUnit();
  generator.Groups();
  return org;
}

const DirectoryUnit* Organisation::Unit(const std::string& id) const {
  auto it = units.find(id);
  return it == units.end() ? nullptr : &it->second;
}

const DirectoryGroup* Organisation::BusinessGroup(const std::string& id) const {
  auto it = business_groups.find(id);
  return it == business_groups.end() ? nullptr : &it->second;
}

// A linear search. The pointer refers into the vector, so it stays valid only while
// personal_groups is not resized.
const DirectoryGroup* Organisation::PersonalGroup(const std::string& id) const {
  for (const DirectoryGroup& group : personal_groups) {
    if (group.id == id) {
      return &group;
    }
  }
  return nullptr;
}

}  // namespace testing
}  // namespace addressbook
