/*
 * Implements the hub's dispatch object, whose methods forward to a shared EngineHost after turning
 * each BSTR argument into an EngineText. Each object holds one CExeModule lock from construction
 * to destruction, so the hub stays alive while clients keep objects. ExitKestrin asks the engine
 * to exit and then requests the hub's shutdown. Most methods return S_OK whatever happens, while
 * SetUserInfo, SetParameters and SendMsg pass on the host's HRESULT.
 */
#include "hub/jabber_main_dll.h"

#include "hub/kestrin_class_factory.h"
#include "interfaces/kestrin_interfaces.h"

namespace kestrin {
namespace {

using plat::BSTR;
using plat::HRESULT;
using plat::S_OK;

// Each null BSTR becomes an absent text, which reaches the export as a null pointer. The password
// is copied only into wiping memory.
EngineLogin LoginOf(BSTR user_name, BSTR password, BSTR server, BSTR nick_name) {
  EngineLogin login;
  login.user_name = EngineText::FromBstr(user_name);
  login.password = EngineText::FromBstr(password);
  login.server = EngineText::FromBstr(server);
  login.nick_name = EngineText::FromBstr(nick_name);
  return login;
}

class CJabberMainDll : public plat::DispatchImpl<IJabberMainDll> {
 public:
  CJabberMainDll(CExeModule& module, EngineHost& engine)
      : plat::DispatchImpl<IJabberMainDll>(JabberMainDllDispatchTable()),
        m_module(module),
        m_engine(engine),
        m_era(module.Lock()) {}
  ~CJabberMainDll() override { m_module.Unlock(m_era); }

  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    const plat::InterfaceEntry entries[] = {{&plat::IID_IUnknown, this},
                                            {&plat::IID_IDispatch, this},
                                            {&IID_IJabberMainDll, this}};
    // All three interface IDs map to this object itself.
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  HRESULT LoadJabberMainDll() override {
    (void)m_engine.Load();
    return S_OK;
  }
  HRESULT Logout() override {
    m_engine.Logout();
    return S_OK;
  }
  HRESULT InitInstance() override {
    m_engine.InitInstance();
    return S_OK;
  }
  HRESULT ExitKestrin() override {
    m_engine.ExitInstance();
    // The engine is asked to exit first, then every lock is dropped. Both calls return at once,
    // and the monitor ends the hub only after the quiet period.
    m_module.RequestShutdown();
    return S_OK;
  }
  HRESULT SetUserInfo(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                      BSTR bstrUserNickName) override {
    return m_engine.SetUserInfo(LoginOf(bstrUserName, bstrPassword, bstrServer, bstrUserNickName));
  }
  HRESULT Login(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                BSTR bstrUserNickName) override {
    m_engine.Login(LoginOf(bstrUserName, bstrPassword, bstrServer, bstrUserNickName));
    return S_OK;
  }
  HRESULT InitAndAutoLogin(BSTR bstrUserName, BSTR bstrPassword, BSTR bstrServer,
                           BSTR bstrUserNickName) override {
    m_engine.InitAndAutoLogin(LoginOf(bstrUserName, bstrPassword, bstrServer, bstrUserNickName));
    return S_OK;
  }
  HRESULT SetParameters(BSTR strAddrServerURL, BSTR strPort, BSTR strHttpSSL,
                        BSTR strCookieName, BSTR strCookieValue) override {
    return m_engine.SetParameters(
        EngineText::FromBstr(strAddrServerURL), EngineText::FromBstr(strPort),
        EngineText::FromBstr(strHttpSSL), EngineText::FromBstr(strCookieName),
        EngineText::FromBstr(strCookieValue));
  }
  HRESULT SendMsg(BSTR bstrUser) override { return m_engine.SendMsg(EngineText::FromBstr(bstrUser)); }

 private:
  CExeModule& m_module;
  EngineHost& m_engine;
  const LockEra m_era;
};

}  // namespace

HRESULT CreateJabberMainDll(CExeModule& module, EngineHost& engine, plat::IUnknown* outer,
                            plat::REFIID iid, void** object) {
  // The module and engine references are passed on to the CJabberMainDll constructor, which takes
  // one module lock.
  return CreateHubObject<CJabberMainDll>(outer, iid, object, module, engine);
}

}  // namespace kestrin
