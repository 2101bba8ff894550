// CVexa in this process over a recording CertAdmin: the forwarding rule, the initialisation
// counter, the answers without a CertAdmin and InvokeFunc, with callers' variables of any type.
#include "hub/vexa.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "interfaces/kestrin_interfaces.h"
#include "platform/testing/fake_clock.h"

namespace kestrin {
namespace {

using plat::HRESULT;
using plat::S_FALSE;
using plat::S_OK;
using plat::VARIANT;
using plat::Variant;

// Records each call by name; VEXAInitialize answers the code the test set.
class RecordingCertAdmin : public plat::DispatchImpl<vexa::ICertAdmin> {
 public:
  // Built on CertAdmin's dispatch table, so it can be stored in VexaShared's m_pCertAdmin in place
  // of the hub's CertAdmin.
  RecordingCertAdmin() : plat::DispatchImpl<vexa::ICertAdmin>(vexa::CertAdminDispatchTable()) {}
  HRESULT QueryInterface(plat::REFIID iid, void** object) override {
    const plat::InterfaceEntry entries[] = {{&vexa::IID_ICertAdmin, this},
                                            {&plat::IID_IDispatch, this},
                                            {&plat::IID_IUnknown, this}};
    return plat::QueryInterfaceFromTable(entries, 3, iid, object);
  }

  // Writes "init" into the message only when the call actually reaches the admin. This lets a test
  // tell a forwarded call from one the hub answered itself, which leaves the caller's message
  // alone.
  HRESULT VEXAInitialize(VARIANT* sErrMsg, VARIANT* nRet) override {
    Answer("VEXAInitialize", nRet);
    Text(sErrMsg, "init");
    return S_OK;
  }
  HRESULT VEXAUninitialize(VARIANT*, VARIANT* nRet) override { return Answer("VEXAUninitialize", nRet); }
  HRESULT Login(VARIANT* sName, VARIANT*, VARIANT* nRet) override {
    // Records the name's type as it arrives, which shows the hub passes the caller's VARIANT
    // through without converting it.
    seen_name_type = sName->vt;
    Answer("Login", nRet);
    // The failing HRESULT is returned after nRet is set, so the test can check that the hub
    // answers S_OK anyway.
    return plat::E_FAIL;  // a failing HRESULT still gives the client S_OK
  }
  HRESULT Logout() override { return Answer("Logout", nullptr); }
  HRESULT CreateLoginUserInfo(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT* nRet) override {
    return Answer("CreateLoginUserInfo", nRet);
  }
  HRESULT Signature(VARIANT*, VARIANT*, VARIANT*, VARIANT* nRet) override {
    return Answer("Signature", nRet);
  }
  HRESULT CertImport(VARIANT*, VARIANT* nRet) override { return Answer("CertImport", nRet); }
  HRESULT CertExport(VARIANT*, VARIANT* nRet) override { return Answer("CertExport", nRet); }
  HRESULT ChangePasswd(VARIANT*, VARIANT* nRet) override { return Answer("ChangePasswd", nRet); }
  HRESULT CertQuery(VARIANT*, VARIANT* nRet) override { return Answer("CertQuery", nRet); }
  HRESULT Test() override { return Answer("Test", nullptr); }
  HRESULT GetUsersString(VARIANT*, VARIANT* nRet) override { return Answer("GetUsersString", nRet); }
  HRESULT DeleteUser(VARIANT*, VARIANT* nRet) override { return Answer("DeleteUser", nRet); }
  HRESULT PrepairForEntry(VARIANT*, VARIANT* nRet) override {
    return Answer("PrepairForEntry", nRet);
  }
  HRESULT GetUserID(VARIANT*, VARIANT*, VARIANT* nRet) override { return Answer("GetUserID", nRet); }

  std::vector<std::string> calls;
  // Every recorded call writes this code into nRet as VT_I2, not only VEXAInitialize, so a test
  // sets it before the call it wants to steer.
  int init_code = 0;
  // Stays VT_EMPTY until Login runs.
  plat::VARTYPE seen_name_type = plat::VT_EMPTY;

 private:
  // Methods without an nRet pass null here, so they are only recorded.
  HRESULT Answer(const char* name, VARIANT* nRet) {
    calls.push_back(name);
    if (nRet != nullptr) {
      plat::VariantClear(nRet);
      nRet->vt = plat::VT_I2;
      nRet->iVal = static_cast<plat::SHORT>(init_code);
    }
    return S_OK;
  }
  // Requires text to be non-null, since it is cleared without a check.
  static void Text(VARIANT* text, const char* value) {
    plat::VariantClear(text);
    text->vt = plat::VT_BSTR;
    text->bstrVal = plat::BstrFromGbk(value);
  }
};

class VexaTest : public ::testing::Test {
 protected:
  // A 5000 ms quiet period and a shutdown callback that does nothing; the tests only read the
  // module's lock count.
  VexaTest() : m_module(m_clock, 5000, [] {}) {}

  plat::ComPtr<IVexa> Create() {
    plat::ComPtr<IVexa> vexa;
    // No outer object and IID_IVexa, so S_OK is expected. EXPECT_EQ is not fatal, so on failure
    // the test goes on with a null pointer.
    EXPECT_EQ(CreateVexa(m_module, m_shared, nullptr, IID_IVexa, vexa.ReceiveVoid()), S_OK);
    return vexa;
  }
  RecordingCertAdmin* Install() {
    // Made with a null outer and handed to m_shared. The raw pointer returned is for reading the
    // records while m_shared holds the object.
    auto* admin = new plat::ComObject<RecordingCertAdmin>(nullptr);
    m_shared.m_pCertAdmin = plat::ComPtr<vexa::ICertAdmin>(admin);
    return admin;
  }

  // Must stay declared above m_module, which is built from it, because members are constructed in
  // declaration order.
  plat::testing::FakeClock m_clock;
  CExeModule m_module;
  VexaShared m_shared;
};

TEST_F(VexaTest, OnlyASuccessfulInitialisationIsCounted) {
  RecordingCertAdmin* admin = Install();
  plat::ComPtr<IVexa> first = Create();
  plat::ComPtr<IVexa> second = Create();
  Variant message;
  Variant code;

  // Trace: the first call reaches the admin and gets 3, so the count stays 0. The second call
  // reaches it again, gets S_OK with 0, and the count becomes 1.
  admin->init_code = 3;  // the identity service could not initialise
  EXPECT_EQ(first->VEXAInitialize(message.get(), code.get()), S_OK);
  EXPECT_EQ(code->iVal, 3);
  admin->init_code = 0;
  EXPECT_EQ(second->VEXAInitialize(message.get(), code.get()), S_OK);
  EXPECT_EQ(admin->calls.size(), 2u);  // the failure did not stop the next call

  // Counted now: later initialisations are answered here, the caller's message left alone.
  Variant caller_message = Variant::FromGbk("caller");
  // A VT_I4 77 in code shows that the hub's own answer replaces both the caller's value and its
  // type with VT_I2 0.
  code.SetI4(77);
  EXPECT_EQ(first->VEXAInitialize(caller_message.get(), code.get()), S_OK);
  // Still two records, because the count of 1 answered this call without reaching the admin.
  EXPECT_EQ(admin->calls.size(), 2u);
  EXPECT_EQ(code.vt(), plat::VT_I2);
  EXPECT_EQ(code->iVal, 0);
  EXPECT_EQ(plat::ReadGbk(*caller_message), "caller");

  // Any window's VEXAUninitialize lets the next initialisation through again.
  EXPECT_EQ(second->VEXAUninitialize(message.get(), code.get()), S_OK);
  // VEXAUninitialize set the count back to 0, so this call reaches the admin again and makes the
  // fourth record.
  EXPECT_EQ(first->VEXAInitialize(message.get(), code.get()), S_OK);
  EXPECT_EQ(admin->calls,
            (std::vector<std::string>{"VEXAInitialize", "VEXAInitialize", "VEXAUninitialize",
                                      "VEXAInitialize"}));
}

TEST_F(VexaTest, ForwardsTheCallersVariablesAndAnswersSOkWhateverCertAdminReturned) {
  RecordingCertAdmin* admin = Install();
  plat::ComPtr<IVexa> vexa = Create();
  // A VT_I4 name must reach the admin as VT_I4.
  Variant name(static_cast<plat::LONG>(5));  // a page may pass a number for a name
  Variant message;
  Variant code;
  EXPECT_EQ(vexa->Login(name.get(), message.get(), code.get()), S_OK);
  EXPECT_EQ(admin->seen_name_type, plat::VT_I4);
  // Test and Logout have no nRet; they are forwarded and recorded all the same.
  EXPECT_EQ(vexa->Test(), S_OK);
  EXPECT_EQ(vexa->Logout(), S_OK);
  EXPECT_EQ(admin->calls, (std::vector<std::string>{"Login", "Test", "Logout"}));
}

TEST_F(VexaTest, WithoutCertAdminEveryMethodAnswersSFalse) {
  // No admin is installed here, so m_pCertAdmin stays null for every call.
  plat::ComPtr<IVexa> vexa = Create();
  // Callers' variables of other types: a text in nRet is freed, not overwritten by a retype.
  auto text = [] { return Variant::FromGbk("old"); };
  struct Case {
    const char* name;
    std::function<HRESULT(IVexa*, VARIANT*, VARIANT*)> call;
  };
  // Each case passes the one "other" variable in every input slot, so a write to any input would
  // show in the check that it still reads "old".
  const Case cases[] = {
      {"PrepairForEntry", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->PrepairForEntry(a, n); }},
      {"DeleteUser", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->DeleteUser(a, n); }},
      {"GetUsersString", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->GetUsersString(a, n); }},
      {"CertQuery", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->CertQuery(a, n); }},
      {"ChangePasswd", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->ChangePasswd(a, n); }},
      {"CertExport", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->CertExport(a, n); }},
      {"CertImport", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->CertImport(a, n); }},
      {"Signature", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->Signature(a, a, a, n); }},
      {"CreateLoginUserInfo",
       [](IVexa* v, VARIANT* a, VARIANT* n) { return v->CreateLoginUserInfo(a, a, a, a, n); }},
      {"Login", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->Login(a, a, n); }},
      {"VEXAUninitialize", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->VEXAUninitialize(a, n); }},
      {"VEXAInitialize", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->VEXAInitialize(a, n); }},
      {"GetUserID", [](IVexa* v, VARIANT* a, VARIANT* n) { return v->GetUserID(a, a, n); }},
  };
  for (const Case& c : cases) {
    // Fresh variables for each case, so one case's answer cannot make the next case pass.
    Variant other = text();
    Variant code = text();
    EXPECT_EQ(c.call(vexa.get(), other.get(), code.get()), S_FALSE) << c.name;
    EXPECT_EQ(code.vt(), plat::VT_I2) << c.name;
    EXPECT_EQ(code->iVal, -1) << c.name;
    EXPECT_EQ(plat::ReadGbk(*other), "old") << c.name;
  }
  // Test and Logout have no nRet, so only their S_FALSE is checked.
  EXPECT_EQ(vexa->Test(), S_FALSE);
  EXPECT_EQ(vexa->Logout(), S_FALSE);
  // Without an admin, VEXAInitialize never counts, so the shared count is still 0 after every
  // case.
  EXPECT_EQ(m_shared.m_nInitCount, 0);
}

// Three ids: a VT_I2 number, a text and VT_EMPTY. Each one must get the same answer.
TEST_F(VexaTest, InvokeFuncAnswersAnEmptyTextAndLeavesTheRest) {
  plat::ComPtr<IVexa> vexa = Create();
  Variant ids[3];
  ids[0].SetI2(1002);
  ids[1] = Variant::FromGbk("not a number");
  // ids[2] stays VT_EMPTY
  for (Variant& id : ids) {
    Variant parameter = Variant::FromGbk("x");
    // result starts as VT_I4 9 and must come back as VT_BSTR with a null string. message and code,
    // preset to "kept" and 4, must come back untouched.
    Variant result(static_cast<plat::LONG>(9));
    Variant message = Variant::FromGbk("kept");
    Variant code(static_cast<plat::SHORT>(4));
    EXPECT_EQ(vexa->InvokeFunc(id.get(), parameter.get(), result.get(), message.get(), code.get()),
              S_OK);
    EXPECT_EQ(result.vt(), plat::VT_BSTR);
    EXPECT_EQ(result->bstrVal, nullptr);
    EXPECT_EQ(plat::ReadGbk(*message), "kept");
    EXPECT_EQ(code->iVal, 4);
  }
}

TEST_F(VexaTest, ObjectsCountInTheModuleLock) {
  plat::ComPtr<IVexa> vexa = Create();
  // One live object holds one lock, and releasing it brings the count back to 0.
  EXPECT_EQ(m_module.lock_count(), 1);
  vexa.Reset();
  EXPECT_EQ(m_module.lock_count(), 0);
  plat::ComPtr<IVexa> aggregated;
  // Any non-null pointer will do as outer, because the refusal comes before the pointer is used.
  plat::IUnknown* outer = reinterpret_cast<plat::IUnknown*>(&m_shared);
  EXPECT_EQ(CreateVexa(m_module, m_shared, outer, IID_IVexa, aggregated.ReceiveVoid()),
            plat::CLASS_E_NOAGGREGATION);
}

}  // namespace
}  // namespace kestrin
