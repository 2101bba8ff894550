// The directory test server through the pickers' own query object over TLS: answers of both
// generations, the login check and the faults.
#include "addressbook/testing/directory_server.h"

#include <gtest/gtest.h>

#include <set>

#include "addressbook/common/data_provider.h"
#include "addressbook/common/url_escaper.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"

namespace addressbook {
namespace testing {
namespace {

// Members are built in order of declaration: the certificates first, then a machine whose
// ca_bundle names the test CA, then the server using the certificate and key. The settings point
// at the server's loopback port, and the cookie value matches the default DirectoryLogin.
class DirectoryServerTest : public ::testing::Test {
 protected:
  DirectoryServerTest()
      : m_machine({}, "[inet]\nca_bundle=" + m_certificates.ca_file() + "\n"),
        m_server(Organisation::Generate(OrganisationShape{}), DirectoryLogin{},
                 m_certificates.server_cert(), m_certificates.server_key()) {
    EXPECT_TRUE(m_server.Start());
    m_settings.server = "127.0.0.1";
    m_settings.port = std::to_string(m_server.port());
    m_settings.cookie_value = "u000001*S-7f3a";
  }

  // Each call makes a new provider from the current settings, so a test may change m_settings
  // between queries. The tests treat 1 as success and 0 as failure.
  int Query(const std::string& tail, AddrRecordArray* records) {
    CDataProvider provider(m_settings);
    return provider.Query(m_settings.object + "?FuncName=" + tail, records);
  }

  plat::testing::TestCertificates m_certificates;
  plat::testing::TempMachine m_machine;
  DirectoryServer m_server;
  ConnectionSettings m_settings;
};

// The first generation addresses the root by a ten-character GPID. The walk follows first children
// down to a leaf, whose users are the ones returned with their unit's GPID.
TEST_F(DirectoryServerTest, AnswersTheFirstGenerationFunctions) {
  const Organisation& org = m_server.organisation();
  const DirectoryUnit& root = *org.Unit(Organisation::kRootId);
  AddrRecordArray units;
  ASSERT_EQ(1, Query("GetSubGroupOfOrgGroup&GPID=0000000000", &units));
  ASSERT_EQ(root.children.size(), units.size());
  EXPECT_EQ(org.Unit(root.children[0])->name, units[0].TEXT);
  EXPECT_EQ("0", units[0].LEAF);

  // Down to a unit of the last level, whose users come with their unit.
  const DirectoryUnit* unit = &root;
  while (!unit->leaf()) {
    unit = org.Unit(unit->children[0]);
  }
  AddrRecordArray users;
  ASSERT_EQ(1, Query("GetUserOfOrgGroup&GPID=" + unit->id, &users));
  ASSERT_EQ(unit->users.size(), users.size());
  EXPECT_EQ(org.users[unit->users[0]].name, users[0].USNM);
  EXPECT_EQ(unit->id, users[0].GPID);

  AddrRecordArray groups;
  ASSERT_EQ(1, Query("BusinessGroup_ListChilds&GPID=1", &groups));
  EXPECT_EQ(2u, groups.size());
  AddrRecordArray personal;
  ASSERT_EQ(1, Query("GetPsnGroupOfCurrentUser", &personal));
  ASSERT_EQ(2u, personal.size());
  AddrRecordArray members;
  ASSERT_EQ(1, Query("GetUserOfPsnGroup&GPID=" + personal[0].GPID, &members));
  EXPECT_EQ(3u, members.size());

  // A GBK search key arrives as the bytes the user typed.
  const std::string surname = org.users[0].name.substr(0, 2);
  AddrRecordArray hits;
  ASSERT_EQ(1, Query("SearchQRNUserByKey&key=" + CUrlEscaper().Escape(surname), &hits));
  EXPECT_FALSE(hits.empty());
  EXPECT_EQ(surname, m_server.Requests().back().params.at("key"));
}

// Calls Answer directly, without the network. VERIFY "" matches the default login's empty verify.
TEST_F(DirectoryServerTest, SecondGenerationAsksByOrgIdAndGetsRawItems) {
  DirectoryRequest request;
  request.function = "GetOrgUserOfOrgGroup";
  request.params = {{"OrgID", "100001"}, {"OA.USID", "u000001"}, {"OA.SNID", "S-7f3a"},
                    {"VERIFY", ""}};
  request.cookie_header = "OA.USID=u000001; OA.SNID=S-7f3a";
  int status = 0;
  const std::string answer = m_server.Answer(request, &status);
  EXPECT_EQ(200, status);
  EXPECT_NE(std::string::npos, answer.find("RAW=\"TEXT="));
  EXPECT_NE(std::string::npos, answer.find(":ORGID="));
}

// A wrong SNID, a wrong USID and an empty cookie value are each refused with 0, and each request
// is recorded as not accepted.
TEST_F(DirectoryServerTest, RefusesRequestsWithoutTheLogin) {
  const char* cookies[] = {"u000001*wrong", "u000002*S-7f3a", ""};
  for (const char* cookie : cookies) {
    m_settings.cookie_value = cookie;
    AddrRecordArray records;
    EXPECT_EQ(0, Query("GetPsnGroupOfCurrentUser", &records)) << cookie;
    EXPECT_FALSE(m_server.Requests().back().accepted);
  }
  // The query parameters alone are not enough: the Cookie header must agree.
  m_settings.cookie_value = "u000001*S-7f3a";
  m_settings.cookie_name = "X*Y";
  AddrRecordArray records;
  EXPECT_EQ(0, Query("GetPsnGroupOfCurrentUser", &records));
}

// The fault stays set from case to case, each one replacing the last. Only ServerError makes the
// query fail; the other faults must yield no records that show a read file or an expanded entity.
TEST_F(DirectoryServerTest, FaultsGiveFailureOrNoRecords) {
  const struct {
    DirectoryFault fault;
    int result;
  } cases[] = {
      {DirectoryFault::ServerError, 0},
      {DirectoryFault::NotXml, 1},
      {DirectoryFault::Truncated, 1},
      {DirectoryFault::Hostile, 1},
      {DirectoryFault::DeeplyNested, 1},
  };
  for (const auto& c : cases) {
    m_server.SetFault("GetSubGroupOfOrgGroup", c.fault);
    AddrRecordArray records;
    EXPECT_EQ(c.result, Query("GetSubGroupOfOrgGroup&GPID=0000000000", &records));
    for (const AddrRecord& record : records) {
      EXPECT_EQ(std::string::npos, record.USNM.find("root:")) << "an external entity was read";
      EXPECT_LT(record.USNM.size(), 1000u) << "an entity was expanded";
    }
  }
  // Other functions still answer.
  AddrRecordArray records;
  EXPECT_EQ(1, Query("GetPsnGroupOfCurrentUser", &records));
  EXPECT_EQ(2u, records.size());
}

// Depth 2 with breadth 2 gives the root, 2 units and 4 leaves, plus the big unit: 8 units. Users
// are 4 leaves × 3 plus 10000. Every user id is distinct, and every unit id has ten characters.
TEST(OrganisationTest, ShapeGivesDepthUsersAndABigUnit) {
  OrganisationShape shape;
  shape.depth = 2;
  shape.breadth = 2;
  shape.users_per_unit = 3;
  shape.big_unit_users = 10000;
  Organisation org = Organisation::Generate(shape);
  EXPECT_EQ(1u + 2 + 4 + 1, org.units.size());
  EXPECT_EQ(4u * 3 + 10000, org.users.size());
  ASSERT_NE(nullptr, org.BigUnit());
  EXPECT_EQ(10000u, org.BigUnit()->users.size());
  std::set<std::string> ids;
  for (const DirectoryUser& user : org.users) {
    ids.insert(user.id);
    EXPECT_FALSE(user.name.empty());
  }
  EXPECT_EQ(org.users.size(), ids.size());
  for (const auto& entry : org.units) {
    EXPECT_EQ(10u, entry.first.size());
  }
}

}  // namespace
}  // namespace testing
}  // namespace addressbook
