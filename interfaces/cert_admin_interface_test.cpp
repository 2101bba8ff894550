// ICertAdmin's table: names, DISPIDs in slot order, directions, and a call by DISPID reaching the
// right slot with its out parameters.
#include "interfaces/cert_admin_interface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vexa {
namespace {

using plat::HRESULT;
using plat::S_OK;
using plat::VARIANT;

// Records which slot ran; each method sets nRet to its DISPID.
class RecordingCertAdmin : public plat::DispatchImpl<ICertAdmin> {
 public:
  // The shared table supplies the invokers that turn an Invoke by DISPID into a call on the
  // matching slot.
  RecordingCertAdmin() : plat::DispatchImpl<ICertAdmin>(CertAdminDispatchTable()) {}
  HRESULT QueryInterface(const plat::IID& iid, void** object) override {
    // ICertAdmin and IDispatch are both answered with this same pointer.
    plat::InterfaceEntry entries[] = {{&IID_ICertAdmin, this}, {&plat::IID_IDispatch, this}};
    return plat::QueryInterfaceFromTable(entries, 2, iid, object);
  }
  // Fixed counts: the object lives on the stack and Release never deletes it.
  plat::ULONG AddRef() override { return 1; }
  plat::ULONG Release() override { return 1; }

  HRESULT VEXAInitialize(VARIANT*, VARIANT* r) override { return Ran(1, r); }
  HRESULT VEXAUninitialize(VARIANT*, VARIANT* r) override { return Ran(2, r); }
  HRESULT Login(VARIANT*, VARIANT*, VARIANT* r) override { return Ran(3, r); }
  HRESULT Logout() override { return Ran(4, nullptr); }
  HRESULT CreateLoginUserInfo(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT* r) override {
    return Ran(5, r);
  }
  HRESULT Signature(VARIANT* text, VARIANT*, VARIANT*, VARIANT* r) override {
    // Records the in-out text read as GBK so a test can see what arrived.
    seen_text = plat::ReadGbk(*text);
    return Ran(6, r);
  }
  HRESULT CertImport(VARIANT*, VARIANT* r) override { return Ran(7, r); }
  HRESULT CertExport(VARIANT*, VARIANT* r) override { return Ran(8, r); }
  HRESULT ChangePasswd(VARIANT*, VARIANT* r) override { return Ran(9, r); }
  HRESULT CertQuery(VARIANT*, VARIANT* r) override { return Ran(10, r); }
  HRESULT Test() override { return Ran(11, nullptr); }
  HRESULT GetUsersString(VARIANT*, VARIANT* r) override { return Ran(12, r); }
  HRESULT DeleteUser(VARIANT*, VARIANT* r) override { return Ran(13, r); }
  HRESULT PrepairForEntry(VARIANT* url, VARIANT* r) override {
    seen_text = plat::ReadGbk(*url);
    return Ran(14, r);
  }
  HRESULT GetUserID(VARIANT*, VARIANT*, VARIANT* r) override { return Ran(15, r); }

  std::vector<int> slots;
  std::string seen_text;

 private:
  // Records the slot that ran and sets nRet to that slot as VT_I2; Logout and Test pass nullptr
  // since they have no nRet.
  HRESULT Ran(int slot, VARIANT* result) {
    slots.push_back(slot);
    if (result != nullptr) {
      // Cleared first so any earlier content of the result is released before it is overwritten.
      plat::VariantClear(result);
      result->vt = plat::VT_I2;
      result->iVal = static_cast<plat::SHORT>(slot);
    }
    return S_OK;
  }
};

TEST(CertAdminInterfaceTest, FixesNamesDispidsAndDirections) {
  const plat::TypeDescription& description = CertAdminDescription();
  EXPECT_EQ(plat::FormatGuid(description.iid), "{C314F0A9-CAA9-4329-9F38-C382DA32B827}");
  const char* names[] = {"VEXAInitialize", "VEXAUninitialize", "Login", "Logout",
                         "CreateLoginUserInfo", "Signature", "CertImport", "CertExport",
                         "ChangePasswd", "CertQuery", "Test", "GetUsersString", "DeleteUser",
                         "PrepairForEntry", "GetUserID"};
  ASSERT_EQ(description.members.size(), 15u);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(description.members[i].name, names[i]);
    // Member i holds DISPID i + 1, and looking up its name gives that number back.
    EXPECT_EQ(description.members[i].dispid, i + 1);
    EXPECT_EQ(description.FindName(std::string(names[i])), i + 1);
    for (const plat::ParamDescription& param : description.members[i].params) {
      // Every parameter, whatever its direction, is a VARIANT by reference.
      EXPECT_EQ(param.type, plat::VT_VARIANT | plat::VT_BYREF) << names[i];
    }
  }
  // Signature sits at index 5: its text in-out first, nRet as the Retval fourth.
  const plat::MemberDescription& signature = description.members[5];
  ASSERT_EQ(signature.params.size(), 4u);
  EXPECT_EQ(signature.params[0].direction, plat::ParamDirection::InOut);
  EXPECT_EQ(signature.params[3].direction, plat::ParamDirection::Retval);
  // Login's sName is In, and Logout has no parameters.
  EXPECT_EQ(description.members[2].params[0].direction, plat::ParamDirection::In);
  EXPECT_EQ(description.members[3].params.size(), 0u);
  plat::TypeDescription known;
  // The description is found in the process's table, put there when the dispatch table was built.
  EXPECT_TRUE(plat::FindTypeDescription(IID_ICertAdmin, &known));
  EXPECT_EQ(VexaTypeLibrary().interfaces.size(), 1u);
}

TEST(CertAdminInterfaceTest, DispatchesByDispidToTheSlotOfThatOrder) {
  RecordingCertAdmin admin;
  for (int dispid = 1; dispid <= 15; ++dispid) {
    // Each call passes as many empty Variants as the member's ArgumentCount.
    std::size_t arguments = CertAdminDescription().members[dispid - 1].ArgumentCount();
    std::vector<plat::Variant> values(arguments);
    std::vector<VARIANT> params;
    for (auto& value : values) {
      // Copies of the VARIANT structs; the Variants in values keep ownership.
      params.push_back(*value);
    }
    // No named arguments, so both the name array and its count are empty.
    plat::DISPPARAMS dispparams{params.data(), nullptr, static_cast<plat::UINT>(params.size()), 0};
    plat::Variant result;
    ASSERT_EQ(admin.Invoke(dispid, plat::GUID_NULL, 0, plat::DISPATCH_METHOD, &dispparams,
                           result.get(), nullptr, nullptr),
              S_OK);
    // The last slot recorded must be the one whose DISPID was invoked.
    EXPECT_EQ(admin.slots.back(), dispid);
  }
  // PrepairForEntry from a page: the URL in, nRet as the call's result.
  plat::Variant url = plat::Variant::FromGbk("http://portal.vexa.example/");
  // One argument, the URL; nRet is not passed and comes back through the result.
  plat::DISPPARAMS one{url.get(), nullptr, 1, 0};
  plat::Variant result;
  ASSERT_EQ(admin.Invoke(14, plat::GUID_NULL, 0, plat::DISPATCH_METHOD, &one, result.get(),
                         nullptr, nullptr),
            S_OK);
  EXPECT_EQ(admin.seen_text, "http://portal.vexa.example/");
  // The Retval nRet reaches the caller as the call's result: VT_I2 holding 14.
  EXPECT_EQ(result.vt(), plat::VT_I2);
  EXPECT_EQ(result->iVal, 14);
  // The In argument is still a BSTR after the call, so the call left it in place.
  EXPECT_EQ(url.vt(), plat::VT_BSTR);
}

}  // namespace
}  // namespace vexa
