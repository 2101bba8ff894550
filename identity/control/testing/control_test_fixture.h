// Test fixture of VEXA.dll through the real COM path: a fresh temporary machine on a fake clock
// (2024-06-01 10:00:00 UTC) whose front-end is the scripted one and whose verification anchor is
// the test root, with the library copied to C:\WINDOWS\system32, registered with its own export
// and its classes created by ProgID and called through IDispatch by name. Users are restored
// from the backups of testdata/make_certs.sh by the test program's own copy of the service, which
// lets go of the state before the library's copy is used.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/com/dispatch_impl.h"
#include "platform/com/unknown.h"
#include "platform/com/variant.h"
#include "platform/testing/fake_clock.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace testing {

// A script variable passed by reference, as script engines pass them.
class Arg {
 public:
  explicit Arg(plat::Variant value = plat::Variant()) : m_value(std::move(value)) {}
  static Arg Text(const std::string& gbk) { return Arg(plat::Variant::FromGbk(gbk)); }
  plat::VARIANT Reference() {
    plat::VARIANT reference;
    plat::VariantInit(&reference);
    reference.vt = plat::VT_BYREF | plat::VT_VARIANT;
    reference.pvarVal = m_value.get();
    return reference;
  }
  plat::Variant& value() { return m_value; }
  const plat::Variant& value() const { return m_value; }
  // The text held (GBK); "<vt N>" when it is not a BSTR.
  std::string text() const;

 private:
  plat::Variant m_value;
};

class ControlFixture : public ::testing::Test {
 protected:
  static constexpr char kLibrary[] = "C:\\WINDOWS\\system32\\VEXA.dll";
  static constexpr char kAnchor[] = "C:\\anchors\\root.der";

  ControlFixture();
  ~ControlFixture() override;

  // Appends lines (GBK) to the front-end script.
  void Script(const std::vector<std::string>& lines);
  // Only the message boxes of the transcript: "<caption>: <text> -> <answer>".
  std::vector<std::string> MessageBoxes();

  // Restores the generated user of file ("wang.p12") with its backup password as name with a
  // new login password, through the test program's own copy of the service.
  void Restore(const std::string& file, const std::string& backup_password,
               const std::string& user_name, const std::string& new_password);
  // 王小明 (Wang1234) and 李雷 (Li567890).
  void RestoreWangAndLi();
  // Puts the test root where the machine's verification anchor setting points.
  void TrustTestRoot();

  // A new object of the class of prog_id (the test fails when it cannot be made).
  plat::ComPtr<plat::IDispatch> Create(const char16_t* prog_id);
  // Invokes name with args given in declaration order (each passed by reference); the result
  // (nRet, when the method has one) goes to *result.
  plat::HRESULT Call(plat::IDispatch* object, const char16_t* name, std::vector<Arg*> args,
                     plat::VARIANT* result = nullptr);
  // Call for a method with a [retval] nRet: the last of args receives the call's result.
  plat::HRESULT CallRet(plat::IDispatch* object, const char16_t* name, std::vector<Arg*> args);

  plat::testing::FakeClock m_clock;
  plat::testing::TempMachine m_temp;
};

}  // namespace testing
}  // namespace vexa
