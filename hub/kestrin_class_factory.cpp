/*
 * Makes the hub's class objects. Each one holds a module and a creator, and hands every
 * CreateInstance to that creator unchanged. It turns LockServer calls into module locks, which it
 * keeps until the matching unlocks.
 */
#include "hub/kestrin_class_factory.h"

#include <utility>
#include <vector>

namespace kestrin {
namespace {

class KestrinClassFactory : public plat::IClassFactory {
 public:
  KestrinClassFactory(CExeModule& module, KestrinCreator creator)
      : m_module(module), m_creator(std::move(creator)) {}

  plat::HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    const plat::InterfaceEntry entries[] = {{&plat::IID_IUnknown, this},
                                            {&plat::IID_IClassFactory, this}};
    return plat::QueryInterfaceFromTable(entries, 2, iid, object);
  }
  plat::HRESULT CreateInstance(plat::IUnknown* outer, plat::REFIID iid, void** object) override {
    return m_creator(outer, iid, object);
  }
  // Each lock keeps the LockEra the module returned, and each unlock hands back the most recent
  // one, last in first out. An unlock with none held is ignored and still answers S_OK. For
  // example, lock, lock, unlock leaves one era held.
  plat::HRESULT LockServer(plat::BOOL lock) override {
    if (lock) {
      m_locks.push_back(m_module.Lock());
    } else if (!m_locks.empty()) {
      m_module.Unlock(m_locks.back());
      m_locks.pop_back();
    }
    return plat::S_OK;
  }

 private:
  CExeModule& m_module;
  KestrinCreator m_creator;
  std::vector<LockEra> m_locks;
};

}  // namespace

plat::HRESULT CreateKestrinClassFactory(CExeModule& module, KestrinCreator creator,
                                        plat::REFIID iid, void** object) {
  return plat::ComObject<KestrinClassFactory>::Create(nullptr, iid, object, module,
                                                      std::move(creator));
}

}  // namespace kestrin
