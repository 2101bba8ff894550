// Type descriptions: lookups, ITypeInfo and the process's table of known
// descriptions.
#include "platform/com/type_description.h"

#include <map>
#include <mutex>
#include <new>

namespace plat {
namespace {

char16_t FoldAscii(char16_t c) {
  return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool NameEquals(const std::string& ascii, std::u16string_view name) {
  if (ascii.size() != name.size()) {
    return false;
  }
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (FoldAscii(static_cast<char16_t>(static_cast<unsigned char>(ascii[i]))) !=
        FoldAscii(name[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

int MemberDescription::RetvalIndex() const {
  for (std::size_t i = 0; i < params.size(); ++i) {
    if (params[i].direction == ParamDirection::Retval) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

std::size_t MemberDescription::ArgumentCount() const {
  return params.size() - (RetvalIndex() >= 0 ? 1 : 0);
}

const MemberDescription* TypeDescription::Find(DISPID dispid, MemberKind kind) const {
  for (const MemberDescription& member : members) {
    if (member.dispid == dispid && member.kind == kind) {
      return &member;
    }
  }
  return nullptr;
}

bool TypeDescription::HasDispid(DISPID dispid) const {
  for (const MemberDescription& member : members) {
    if (member.dispid == dispid) {
      return true;
    }
  }
  return false;
}

DISPID TypeDescription::FindName(std::u16string_view member_name) const {
  for (const MemberDescription& member : members) {
    if (NameEquals(member.name, member_name)) {
      return member.dispid;
    }
  }
  return DISPID_UNKNOWN;
}

DISPID TypeDescription::FindName(std::string_view member_name) const {
  return FindName(std::u16string(member_name.begin(), member_name.end()));
}

int TypeDescription::FindParamName(DISPID dispid, std::u16string_view param_name) const {
  for (const MemberDescription& member : members) {
    if (member.dispid != dispid) {
      continue;
    }
    for (std::size_t i = 0; i < member.params.size(); ++i) {
      if (NameEquals(member.params[i].name, param_name)) {
        return static_cast<int>(i);
      }
    }
  }
  return -1;
}

namespace {

class TypeInfo final : public ITypeInfo {
 public:
  explicit TypeInfo(const TypeDescription& description) : m_description(description) {}

  HRESULT QueryInterface(REFIID iid, void** object) override {
    InterfaceEntry entries[] = {{&IID_ITypeInfo, this}};
    return QueryInterfaceFromTable(entries, 1, iid, object);
  }
  ULONG AddRef() override { return ++m_references; }
  ULONG Release() override {
    ULONG count = --m_references;
    if (count == 0) {
      delete this;
    }
    return count;
  }
  const TypeDescription& GetTypeDescription() override { return m_description; }

 private:
  ~TypeInfo() override = default;
  std::atomic<ULONG> m_references{1};
  TypeDescription m_description;
};

struct KnownDescriptions {
  std::mutex mutex;
  std::map<GUID, TypeDescription> by_iid;
};

KnownDescriptions& Known() {
  static KnownDescriptions* known = new KnownDescriptions;  // never destroyed: used at exit
  return *known;
}

}  // namespace

ITypeInfo* CreateTypeInfo(const TypeDescription& description) {
  try {
    return new TypeInfo(description);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

void RegisterTypeDescription(const TypeDescription& description) {
  KnownDescriptions& known = Known();
  std::lock_guard<std::mutex> lock(known.mutex);
  known.by_iid[description.iid] = description;
}

bool FindTypeDescription(REFIID iid, TypeDescription* description) {
  KnownDescriptions& known = Known();
  std::lock_guard<std::mutex> lock(known.mutex);
  auto found = known.by_iid.find(iid);
  if (found == known.by_iid.end()) {
    return false;
  }
  if (description != nullptr) {
    *description = found->second;
  }
  return true;
}

}  // namespace plat
