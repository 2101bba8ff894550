// Tests of the certificate chain and its lock over a chain the OpenSSL command line makes at test
// time (testdata/make_certs.sh, folder chain/): a root, an intermediate and servers under it, a
// branch under a certificate that is not a CA, and self-signed certificates with and without
// basic constraints.
#include "foundation/quelvix/cert_chain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "foundation/app_exception.h"
#include "foundation/quelvix/chain_mutex.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

std::string Der(const std::string& name) { return testing::CertFile("chain/" + name + ".der"); }

// Each entry's certificate name, issuer index and status, in chain order.
struct Link {
  std::string name;
  int issuer;
  int status;
  bool operator==(const Link& other) const {
    return name == other.name && issuer == other.issuer && status == other.status;
  }
};

std::ostream& operator<<(std::ostream& out, const Link& link) {
  return out << "{" << link.name << " -> " << link.issuer << ", status " << link.status << "}";
}

std::vector<Link> Links(CertChain& chain) {
  static const char* const kNames[] = {"root",        "inter",      "leaf",         "leaf_0615",
                                       "leaf_0616",   "server_us",  "not_ca",       "under_not_ca",
                                       "self_not_ca", "self_plain", "server_kind_a"};
  std::vector<Link> links;
  for (int i = 0; i < chain.GetCount(); ++i) {
    CertChainEntry* entry = chain.GetAt(i);
    std::string name = "?";
    for (const char* candidate : kNames) {
      if (entry != nullptr && entry->Cert().GetDer() == Der(candidate)) {
        name = candidate;
      }
    }
    links.push_back({name, entry == nullptr ? -9 : entry->GetIssuerIndex(),
                     entry == nullptr ? -9 : entry->GetStatus()});
  }
  return links;
}

std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const CAppException& e) {
    return e.GetMsg();
  }
  return "";
}

class CertChainTest : public ::testing::Test {
 protected:
  TempMachine m_temp;
};

// Whatever the order in which root, intermediate and leaf arrive, each ends linked to its issuer
// and each issuer is marked as one.
class CertChainOrderTest : public CertChainTest,
                           public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(CertChainOrderTest, LinksEachCertificateToItsIssuer) {
  CertChain chain(0);
  for (const std::string& name : GetParam()) {
    ASSERT_GT(chain.AddCert(Der(name)), 0) << name;
  }
  std::map<std::string, int> position;
  for (int i = 0; i < chain.GetCount(); ++i) {
    position[GetParam()[static_cast<std::size_t>(i)]] = i;
  }
  std::vector<Link> expected;
  for (const std::string& name : GetParam()) {
    if (name == "root") {
      expected.push_back({name, position["root"], CertChainEntry::kStatusRoot});
    } else if (name == "inter") {
      expected.push_back({name, position["root"], CertChainEntry::kStatusIssuer});
    } else {
      expected.push_back({name, position["inter"], CertChainEntry::kStatusNone});
    }
  }
  EXPECT_EQ(expected, Links(chain));
  for (int i = 0; i < chain.GetCount(); ++i) {
    EXPECT_TRUE(chain.GetAt(i)->IsValid());
  }
}

std::vector<std::vector<std::string>> AllOrders() {
  std::vector<std::string> names = {"inter", "leaf", "root"};
  std::vector<std::vector<std::string>> orders;
  do {
    orders.push_back(names);
  } while (std::next_permutation(names.begin(), names.end()));
  return orders;
}

INSTANTIATE_TEST_SUITE_P(Orders, CertChainOrderTest, ::testing::ValuesIn(AllOrders()));

TEST_F(CertChainTest, AddFirstMovesTheStoredIndicesUp) {
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("root")));
  ASSERT_EQ(2, chain.AddCert(Der("inter")));
  ASSERT_EQ(3, chain.AddFirst(Der("leaf")));
  EXPECT_EQ((std::vector<Link>{{"leaf", 2, 0}, {"root", 1, 255}, {"inter", 1, 1}}), Links(chain));
}

TEST_F(CertChainTest, DuplicatesAndNonCertificatesAreNotAdded) {
  CertChain chain(0);
  EXPECT_EQ(1, chain.AddCert(Der("root")));
  EXPECT_EQ(0, chain.AddCert(Der("root")));
  EXPECT_EQ(0, chain.AddFirst(Der("root")));
  EXPECT_EQ(-1, chain.AddCert("not a certificate"));
  EXPECT_EQ(-1, chain.AddCert(""));
  EXPECT_EQ(1, chain.GetCount());
}

struct RequireCaCase {
  const char* label;
  int require_ca;
  std::vector<std::string> held;
  std::string added;
  bool first;  // AddFirst instead of AddCert
  bool refused;
};

class CertChainRequireCaTest : public CertChainTest,
                               public ::testing::WithParamInterface<RequireCaCase> {};

TEST_P(CertChainRequireCaTest, RefusesOnlyIssuersThatAreNotCAsAndChangesNothing) {
  const RequireCaCase& c = GetParam();
  CertChain chain(c.require_ca);
  for (const std::string& name : c.held) {
    ASSERT_GT(chain.AddCert(Der(name)), 0) << name;
  }
  const std::vector<Link> before = Links(chain);
  auto add = [&] { c.first ? chain.AddFirst(Der(c.added)) : chain.AddCert(Der(c.added)); };
  if (!c.refused) {
    EXPECT_EQ("", ExceptionText(add));
    EXPECT_EQ(before.size() + 1, static_cast<std::size_t>(chain.GetCount()));
    return;
  }
  EXPECT_EQ("Error CA cert: basicConstraint is not true", ExceptionText(add));
  EXPECT_EQ(before, Links(chain));
  // A refused certificate is not left behind, so a retry is refused again, not "already held".
  EXPECT_EQ("Error CA cert: basicConstraint is not true", ExceptionText(add));
  EXPECT_EQ(before, Links(chain));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CertChainRequireCaTest,
    ::testing::Values(
        RequireCaCase{"SelfSignedNotCA", 1, {}, "self_not_ca", false, true},
        RequireCaCase{"SelfSignedWithoutConstraints", 1, {}, "self_plain", false, false},
        RequireCaCase{"NewIssuerNotCA", 1, {"root", "under_not_ca"}, "not_ca", false, true},
        RequireCaCase{"NewIssuerNotCAFirst", 1, {"root", "under_not_ca"}, "not_ca", true, true},
        RequireCaCase{"HeldIssuerNotCA", 1, {"root", "not_ca"}, "under_not_ca", false, true},
        RequireCaCase{"CaIssuers", 1, {"leaf", "root"}, "inter", false, false},
        RequireCaCase{
            "FlagOff", 0, {"root", "under_not_ca", "self_not_ca"}, "not_ca", false, false}),
    [](const ::testing::TestParamInfo<RequireCaCase>& param_info) {
      return param_info.param.label;
    });

struct FromDerCase {
  const char* label;
  std::vector<std::string> parts;  // certificate names, or "#" + raw bytes
  int result;
  int count;
};

class CertChainFromDerTest : public CertChainTest,
                             public ::testing::WithParamInterface<FromDerCase> {};

TEST_P(CertChainFromDerTest, WalksConcatenatedCertificates) {
  std::string der;
  for (const std::string& part : GetParam().parts) {
    der += part[0] == '#' ? part.substr(1) : Der(part);
  }
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("self_plain")));
  // SetFromDer starts from an empty chain.
  EXPECT_EQ(GetParam().result, chain.SetFromDer(der));
  EXPECT_EQ(GetParam().count, chain.GetCount());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CertChainFromDerTest,
    ::testing::Values(FromDerCase{"Empty", {}, -1, 0},
                      FromDerCase{"ThreeCertificates", {"leaf", "inter", "root"}, 3, 3},
                      FromDerCase{"EndsWithADuplicate", {"root", "inter", "root"}, 0, 2},
                      FromDerCase{"TrailingBytes", {"leaf", "inter", "#\x30\x03zz"}, -1, 2},
                      FromDerCase{"GarbageFirst", {"#garbage", "root"}, -1, 0}),
    [](const ::testing::TestParamInfo<FromDerCase>& param_info) { return param_info.param.label; });

TEST_F(CertChainTest, GetAtAndFindBySubjectSeeOnlyWhatIsThere) {
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("leaf_0615")));
  ASSERT_EQ(2, chain.AddCert(Der("leaf")));  // the same subject
  CertChainEntry unloaded("not a certificate");
  unloaded.SetValid(true);
  EXPECT_FALSE(unloaded.IsValid());
  ASSERT_EQ(3, chain.Add(unloaded));

  EXPECT_EQ(nullptr, chain.GetAt(2));
  EXPECT_EQ("invalid index of certchain", ExceptionText([&] { chain.GetAt(3); }));
  EXPECT_EQ("invalid index of certchain", ExceptionText([&] { chain.GetAt(-1); }));

  CertObject leaf(Der("leaf"));
  EXPECT_EQ(0, chain.FindBySubject(leaf.Subject()));
  chain.GetAt(0)->SetValid(false);
  EXPECT_EQ(1, chain.FindBySubject(leaf.Subject()));
  CertObject root(Der("root"));
  EXPECT_EQ(-1, chain.FindBySubject(root.Subject()));

  // Add copies every field as it is.
  CertChainEntry entry(Der("root"));
  entry.SetIssuerIndex(7);
  entry.SetKind(CertChainEntry::kKindEndEntity);
  entry.MarkRoot();
  entry.MarkIssuer();  // a root stays a root
  ASSERT_EQ(4, chain.Add(entry));
  const CertChainEntry* copy = chain.GetAt(3);
  EXPECT_EQ(7, copy->GetIssuerIndex());
  EXPECT_EQ(CertChainEntry::kKindEndEntity, copy->GetKind());
  EXPECT_EQ(CertChainEntry::kStatusRoot, copy->GetStatus());
  EXPECT_FALSE(copy->IsValid());
  EXPECT_TRUE(copy->Cert().Compare(root));
}

TEST_F(CertChainTest, ConcurrentAddsKeepTheChainWhole) {
  CertChain chain(0);
  const std::vector<std::string> names = {"root", "inter", "leaf", "server_us", "server_kind_a"};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& name = names[(i + static_cast<std::size_t>(t)) % names.size()];
        t % 2 == 0 ? chain.AddCert(Der(name)) : chain.AddFirst(Der(name));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  ASSERT_EQ(5, chain.GetCount());
  std::map<std::string, int> position;
  int at = 0;
  for (const Link& link : Links(chain)) {
    position[link.name] = at++;
  }
  for (const Link& link : Links(chain)) {
    const int expected = link.name == "root"    ? position["root"]
                         : link.name == "inter" ? position["root"]
                                                : position["inter"];
    EXPECT_EQ(expected, link.issuer) << link;
  }
}

class ChainMutexTest : public ::testing::Test {
 protected:
  // What Lock(0) or Unlock raises on another thread.
  std::string OnOtherThread(bool unlock) {
    std::string text;
    std::thread other(
        [&] { text = ExceptionText([&] { unlock ? m_mutex.Unlock() : m_mutex.Lock(0); }); });
    other.join();
    return text;
  }

  TempMachine m_temp;
  ChainMutex m_mutex;
};

TEST_F(ChainMutexTest, IsReentrantAndOwnedByOneThread) {
  ASSERT_TRUE(m_mutex.IsCreated());
  EXPECT_EQ("mutex error", ExceptionText([&] { m_mutex.Unlock(); }));
  m_mutex.Lock(ChainMutex::kNoTimeLimit);
  m_mutex.Lock(0);
  EXPECT_EQ("wait time out", OnOtherThread(false));
  EXPECT_EQ("mutex error", OnOtherThread(true));
  m_mutex.Unlock();
  EXPECT_EQ("wait time out", OnOtherThread(false));  // still held once
  m_mutex.Unlock();
  EXPECT_EQ("", OnOtherThread(false));  // the other thread took it and ended holding it
  EXPECT_EQ("mutex error", ExceptionText([&] { m_mutex.Unlock(); }));
}

TEST_F(ChainMutexTest, ClosedMutexRaisesItsOwnTexts) {
  {
    ChainLock lock(m_mutex);
    EXPECT_EQ("wait time out", OnOtherThread(false));
  }
  EXPECT_EQ("", ExceptionText([&] { ChainLock lock(m_mutex); }));
  m_mutex.Close();
  EXPECT_FALSE(m_mutex.IsCreated());
  EXPECT_EQ("mutex internal error", ExceptionText([&] { m_mutex.Lock(0); }));
  EXPECT_EQ("mutex handle error", ExceptionText([&] { m_mutex.Unlock(); }));
  EXPECT_EQ("mutex internal error", ExceptionText([&] { ChainLock lock(m_mutex); }));
}

}  // namespace
}  // namespace vexa
