// Interface tables: adding a row, and the checks of what a row's compilation cannot see.
#include "platform/com/interface_table.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

namespace plat {
namespace {

// Names are looked up without regard to ASCII case, so they must differ in more than case.
bool SameName(const std::string& a, const std::string& b) {
  // Only the bytes 'A' to 'Z' are folded to lower case; every other byte, including non-ASCII
  // ones, must match exactly, so "Text" and "TEXT" both fold to "text" and count as one name.
  auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  // The sizes are compared first so that std::equal never reads past the end of b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return fold(x) == fold(y); });
}

// Every message starts with "interface table of <interface>: member <name> (DISPID n) " and ends
// with the fault. Being [[noreturn]], a call to it ends the branch it is in.
[[noreturn]] void Refuse(const TypeDescription& description, const MemberDescription& member,
                         const std::string& fault) {
  throw std::logic_error("interface table of " + description.name + ": member " + member.name +
                         " (DISPID " + std::to_string(member.dispid) + ") " + fault);
}

// RetvalIndex is read once. Whichever index it reports, a Retval found at any other index means
// the member has two retvals. The loop stops at the first fault, because Refuse throws.
void CheckParameters(const TypeDescription& description, const MemberDescription& member) {
  const int retval = member.RetvalIndex();
  for (std::size_t i = 0; i < member.params.size(); ++i) {
    const ParamDescription& param = member.params[i];
    if (param.name.empty()) {
      Refuse(description, member, "has a parameter without a name");
    }
    if (param.direction == ParamDirection::Retval && static_cast<int>(i) != retval) {
      Refuse(description, member, "has two retval parameters");
    }
    // Each parameter is compared only with the ones before it, so each pair is checked once.
    for (std::size_t j = 0; j < i; ++j) {
      if (SameName(member.params[j].name, param.name)) {
        Refuse(description, member, "has two parameters named " + param.name);
      }
    }
  }
  // This catches a single retval that is not last: with Retval("a") then Out("b"), retval is 0 and
  // the size is 2, and 0 + 1 != 2, so the member is refused.
  if (retval >= 0 && static_cast<std::size_t>(retval) + 1 != member.params.size()) {
    Refuse(description, member, "has a retval parameter that is not the last");
  }
}

// The type of a property's value: a get's retval, a put's last parameter.
VARTYPE PropertyType(const MemberDescription& member) {
  // back() needs at least one parameter. It is only reached for get and put rows, which always add
  // exactly one. Masking VT_BYREF lets a get's VT_BSTR|VT_BYREF compare equal to a put's VT_BSTR.
  return static_cast<VARTYPE>(member.params.back().type & ~VT_BYREF);
}

// A member is compared with every earlier member. Two members may share a DISPID only if they
// differ in kind, have the same name and, when both are properties, have the same value type.
void CheckAgainstEarlier(const TypeDescription& description, std::size_t index) {
  const MemberDescription& member = description.members[index];
  for (std::size_t i = 0; i < index; ++i) {
    const MemberDescription& earlier = description.members[i];
    if (earlier.dispid == member.dispid) {
      if (earlier.kind == member.kind) {
        Refuse(description, member, "has the DISPID of an earlier member of its kind");
      }
      if (!SameName(earlier.name, member.name)) {
        Refuse(description, member, "shares its DISPID with " + earlier.name);
      }
      if (earlier.kind != MemberKind::Method && member.kind != MemberKind::Method &&
          PropertyType(earlier) != PropertyType(member)) {
        Refuse(description, member, "has a get and a put of different types");
      }
    } else if (SameName(earlier.name, member.name)) {
      Refuse(description, member, "has the name of DISPID " + std::to_string(earlier.dispid));
    }
  }
}

}  // namespace

InterfaceTableRows::InterfaceTableRows(const IID& iid, const char* name) {
  m_table.description.iid = iid;
  m_table.description.name = name;
}

void InterfaceTableRows::Add(DISPID dispid, const char* name, MemberKind kind,
                             std::vector<ParamDescription> params, MemberInvoker invoker) {
  MemberDescription member;
  member.dispid = dispid;
  member.name = name;
  member.kind = kind;
  member.params = std::move(params);
  // Add checks nothing; every fault waits for Build, so rows can be added in any order.
  const int retval = member.RetvalIndex();
  // The result type is the retval's type without VT_BYREF, so Retval<VT_BSTR|VT_BYREF> gives
  // VT_BSTR; it is VT_EMPTY when there is no retval.
  member.result_type =
      retval >= 0 ? static_cast<VARTYPE>(member.params[retval].type & ~VT_BYREF) : VT_EMPTY;
  // Members and invokers are pushed together, so index i in one pairs with index i in the other.
  m_table.description.members.push_back(std::move(member));
  m_table.invokers.push_back(invoker);
}

DispatchTable InterfaceTableRows::Build() const {
  const TypeDescription& description = m_table.description;
  // For each member, the checks run in this order: its name, its parameters, then the members
  // before it. The first fault throws.
  for (std::size_t i = 0; i < description.members.size(); ++i) {
    if (description.members[i].name.empty()) {
      Refuse(description, description.members[i], "has no name");
    }
    CheckParameters(description, description.members[i]);
    CheckAgainstEarlier(description, i);
  }
  // It returns a copy, so the rows stay usable and can be built again.
  return m_table;
}

DispatchTable InterfaceTableRows::BuildAndRegister() const {
  DispatchTable table = Build();
  // Registration happens only after Build returned, so a table that throws is never registered.
  RegisterTypeDescription(table.description);
  return table;
}

}  // namespace plat
