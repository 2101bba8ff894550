/*
 * A test fixture that starts a fake machine trusting the test CA and an HTTPS directory server
 * over a small generated organisation, and fills m_inputs.settings so the pickers talk to that
 * server. UseCannedAnswers can later repoint those settings at a plain HTTP server. The remaining
 * helpers build expected values from the same organisation the server serves: units found by child
 * index, user names, the raw strings with their paths, and a text dump of the front end's events.
 */
#include "addressbook/second/testing/picker_fixture.h"

namespace tivaddress {
namespace testing {

// Members start in declaration order, so m_front_end and m_certificates already exist when m_temp
// takes the front end's address through Services() and reads the CA file's path.
PickerTest::PickerTest()
    : m_temp(Services(), "[inet]\nca_bundle=" + m_certificates.ca_file() + "\n"),
      m_server(Organisation::Generate(SmallShape()), addressbook::testing::DirectoryLogin{},
               m_certificates.server_cert(), m_certificates.server_key()) {
  // EXPECT_TRUE does not stop the test, so a server that fails to start shows up as later request
  // failures as well.
  EXPECT_TRUE(m_server.Start());
  m_inputs.settings = ServerSettingsFromPage(m_server.Url(), m_server.CookieArgument());
}

addressbook::testing::OrganisationShape PickerTest::SmallShape() {
  addressbook::testing::OrganisationShape shape;
  shape.depth = 2;
  shape.breadth = 2;
  shape.users_per_unit = 3;
  return shape;
}

plat::MachineServices PickerTest::Services() {
  plat::MachineServices services;
  services.front_end = &m_front_end;
  return services;
}

// The request line's first four characters, as in "GET ", are dropped and then everything from the
// last space on, so "GET /dir/page.aspx?a=1 HTTP/1.1" gives body the target "/dir/page.aspx?a=1".
void PickerTest::UseCannedAnswers(std::function<std::string(const std::string& target)> body) {
  m_canned = std::make_unique<plat::testing::RawHttpServer>(
      [body](const plat::testing::RecordedRequest& request) {
        std::string target = request.request_line.substr(4);
        target = target.substr(0, target.rfind(' '));
        return plat::testing::CannedReply{plat::testing::HttpResponse(200, body(target))};
      });
  // This overwrites the settings the constructor made, so it must run before the picker is
  // started; the cookie argument is a fixed string.
  m_inputs.settings = ServerSettingsFromPage(
      "http://127.0.0.1:" + std::to_string(m_canned->port()) + "/dir/page.aspx", "u*s|v");
}

// Each index picks a child of the unit reached so far, with at() throwing when it is out of range;
// {1, 0} is the first child of the root's second child, and {} is the root.
const DirectoryUnit& PickerTest::UnitAt(std::vector<int> indexes) const {
  const DirectoryUnit* unit = organisation().Unit(Organisation::kRootId);
  for (int index : indexes) {
    unit = organisation().Unit(unit->children.at(index));
  }
  return *unit;
}

std::string PickerTest::UserName(const DirectoryUnit& unit, int index) const {
  return organisation().users[unit.users.at(index)].name;
}

// Walks up through parent ids and stops at the unit with an empty parent_id, so the root's name is
// never included: the root gives "", and a grandchild of the root gives "Child/Grandchild".
std::string PickerTest::PathOf(const DirectoryUnit& unit) const {
  std::string path;
  for (const DirectoryUnit* u = &unit; u != nullptr && !u->parent_id.empty();
       u = organisation().Unit(u->parent_id)) {
    path = path.empty() ? u->name : u->name + "/" + path;
  }
  return path;
}

// Only a unit that reports leaf() gets ":LEAF=1".
std::string PickerTest::UnitRaw(const DirectoryUnit& unit) const {
  return "TEXT=" + unit.name + ":NAME=" + unit.name + ":ORGID=" + unit.id + ":PATH=" +
         PathOf(unit) + (unit.leaf() ? ":LEAF=1" : "");
}

std::string PickerTest::UserRaw(const DirectoryUnit& unit, int index) const {
  const DirectoryUser& user = organisation().users[unit.users.at(index)];
  return "TEXT=" + user.name + ":USID=" + user.id + ":EMAIL=" + user.email + ":ORGID=" +
         user.unit_id + ":PATH=" + PathOf(unit);
}

// One line per event, with its kind, caption, text and answer separated by " | ".
std::string PickerTest::Events() const {
  std::string text;
  for (const auto& event : m_front_end.events) {
    text += event.kind + " | " + event.caption + " | " + event.text + " | " + event.answer + "\n";
  }
  return text;
}

}  // namespace testing
}  // namespace tivaddress
