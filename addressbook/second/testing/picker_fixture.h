// A picker test: a temporary machine whose person is a FakeFrontEnd and which trusts the test
// CA, and the directory test server over HTTPS answering the second-generation functions over a
// small generated organisation. A test that needs answers the organisation cannot give (hostile
// or odd entries) points the pickers at a server of canned answers instead.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/server_settings.h"
#include "addressbook/testing/directory_server.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/test_certificates.h"

namespace tivaddress {
namespace testing {

using addressbook::testing::DirectoryRequest;
using addressbook::testing::DirectoryUnit;
using addressbook::testing::DirectoryUser;
using addressbook::testing::Organisation;

class PickerTest : public ::testing::Test {
 protected:
  PickerTest();

  // Two levels of two units below the whole organisation, three users in each unit of the
  // second level.
  static addressbook::testing::OrganisationShape SmallShape();

  // From now on the pickers ask a plain HTTP server that answers every request with body
  // (status 200).
  void UseCannedAnswers(std::function<std::string(const std::string& target)> body);

  const Organisation& organisation() const { return m_server.organisation(); }
  // The unit at the path of child indexes from the whole organisation.
  const DirectoryUnit& UnitAt(std::vector<int> indexes) const;
  std::string UserName(const DirectoryUnit& unit, int index) const;
  // The raw string the server gives a unit or a user.
  std::string UnitRaw(const DirectoryUnit& unit) const;
  std::string UserRaw(const DirectoryUnit& unit, int index) const;

  // What the person saw and did, for failure messages.
  std::string Events() const;
  std::vector<DirectoryRequest> Requests() const { return m_server.Requests(); }

  plat::testing::FakeFrontEnd m_front_end;
  plat::testing::TestCertificates m_certificates;
  plat::testing::TempMachine m_temp;
  addressbook::testing::DirectoryServer m_server;
  std::unique_ptr<plat::testing::RawHttpServer> m_canned;
  PickerInputs m_inputs;
  std::string m_result = "untouched";

 private:
  plat::MachineServices Services();
  std::string PathOf(const DirectoryUnit& unit) const;
};

}  // namespace testing
}  // namespace tivaddress
