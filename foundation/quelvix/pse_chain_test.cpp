// Tests of the personal security environment's chain side: which offered chains it accepts and
// installs, the servers it remembers, and the chain file across environments (reading, reset,
// expiry, damaged and unreadable files). The chain's root, chain/root.der, is the trust anchor.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/app_exception.h"
#include "foundation/quelvix/chain_file.h"
#include "foundation/quelvix/pse.h"
#include "foundation/quelvix/testing/pse_test_fixture.h"
#include "foundation/server_list.h"

namespace vexa {
namespace {

using testing::ChainDer;

constexpr char kPath[] = "C:\\WINDOWS\\chain.db";

std::string ExceptionText(const std::function<void()>& action) {
  try {
    action();
  } catch (const CAppException& e) {
    return e.GetMsg();
  }
  return "";
}

std::unique_ptr<CertChain> Offer(const std::vector<std::string>& names) {
  auto chain = std::make_unique<CertChain>(0);
  for (const std::string& name : names) {
    EXPECT_GT(chain->AddCert(ChainDer(name)), 0) << name;
  }
  return chain;
}

// The registry's servers list; empty when it cannot be opened.
ServerMap StoredServers() {
  ServerMap servers;
  LoadServerList(servers);
  return servers;
}

class PseChainTest : public testing::PseFixture {
 protected:
  void SetUp() override { UseAnchorFile(ChainDer("root")); }

  // The names of the installed certificates, in chain order.
  std::vector<std::string> Installed(PSE& pse) {
    std::vector<std::string> names;
    for (int i = 0; i < pse.InstalledChains().GetCount(); ++i) {
      const CertChainEntry* entry = pse.InstalledChains().GetAt(i);
      std::string name = "?";
      for (const char* candidate : {"leaf", "leaf_0615", "leaf_0616", "inter", "root"}) {
        if (entry != nullptr && entry->Cert().GetDer() == ChainDer(candidate)) {
          name = candidate;
        }
      }
      names.push_back(name);
    }
    return names;
  }

  // The number of records of the chain file on disk, or -1 when it cannot be read.
  int RecordsOnDisk() {
    RecordFile file(kPath, kChainRecordBytes);
    return file.ReadFile() == 0 ? file.GetCount() : -1;
  }
};

struct InstallCase {
  const char* label;
  std::vector<std::string> offered;  // entry 0 is the server
  const char* expiry_date;
  bool accepted;
  std::vector<std::string> installed;
};

class PseInstallTest : public PseChainTest, public ::testing::WithParamInterface<InstallCase> {};

TEST_P(PseInstallTest, InstallsOnlyTrustedEndEntityChains) {
  const InstallCase& c = GetParam();
  PSE pse(kPath);
  pse.SetExpiryDate(c.expiry_date);
  std::unique_ptr<CertChain> offered = Offer(c.offered);
  ServerMap expected_servers;
  if (c.accepted) {
    AddServerEntry(expected_servers, "server.example",
                   static_cast<std::uint32_t>(ChainByteSum(offered.get())),
                   static_cast<std::uint32_t>(CertByteSum(ChainDer(c.offered[0]))));
  }

  EXPECT_EQ(c.accepted, pse.InstallChain(offered.get(), "server.example"));
  EXPECT_EQ(c.installed, Installed(pse));
  EXPECT_EQ(static_cast<int>(c.installed.size()), RecordsOnDisk());
  EXPECT_EQ(expected_servers, pse.Servers());
  EXPECT_EQ(expected_servers, StoredServers());
  if (!c.installed.empty()) {
    EXPECT_EQ(CertChainEntry::kKindEndEntity, pse.InstalledChains().GetAt(0)->GetKind());
    EXPECT_EQ(0, pse.InstalledChains().GetAt(1)->GetKind());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PseInstallTest,
    ::testing::Values(
        InstallCase{"Server", {"leaf", "inter", "root"}, "", true, {"leaf", "inter", "root"}},
        InstallCase{"RootBeforeIntermediate",
                    {"leaf", "root", "inter"},
                    "",
                    true,
                    {"leaf", "root", "inter"}},
        InstallCase{"NotYetExpired",
                    {"leaf_0615", "inter", "root"},
                    "20300614",
                    true,
                    {"leaf_0615", "inter", "root"}},
        // A CA is not installed, but its server is remembered.
        InstallCase{"CaServer", {"inter", "root"}, "", true, {}},
        InstallCase{"Expired", {"leaf_0615", "inter", "root"}, "20300615", false, {}},
        InstallCase{"NoRoot", {"leaf", "inter"}, "", false, {}},
        InstallCase{"RootNotAnAnchor", {"self_plain"}, "", false, {}},
        InstallCase{"OtherCountry", {"server_us", "inter", "root"}, "", false, {}},
        InstallCase{"PrivateValueOfKindA", {"server_kind_a", "inter", "root"}, "", false, {}},
        InstallCase{"NoPrivateValue", {"under_not_ca", "not_ca", "root"}, "", false, {}}),
    [](const ::testing::TestParamInfo<InstallCase>& param_info) { return param_info.param.label; });

TEST_F(PseChainTest, InstalledServerIsAcceptedAgainOnlyWithTheSameCertificate) {
  PSE pse(kPath);
  std::unique_ptr<CertChain> offered = Offer({"leaf", "inter", "root"});
  ASSERT_TRUE(pse.InstallChain(offered.get(), "a.example"));
  EXPECT_TRUE(pse.InstallChain(Offer({"leaf", "inter", "root"}).get(), "b.example"));
  EXPECT_FALSE(pse.InstallChain(Offer({"leaf_0616", "inter", "root"}).get(), "c.example"));
  EXPECT_TRUE(pse.InstallChain(Offer({"leaf", "inter", "root"}).get(), "d"));  // not remembered
  EXPECT_EQ((std::vector<std::string>{"leaf", "inter", "root"}), Installed(pse));

  ServerMap expected;
  for (const char* name : {"a.example", "b.example"}) {
    AddServerEntry(expected, name, static_cast<std::uint32_t>(ChainByteSum(offered.get())),
                   static_cast<std::uint32_t>(CertByteSum(ChainDer("leaf"))));
  }
  EXPECT_EQ(expected, pse.Servers());
  EXPECT_EQ(expected, StoredServers());
}

TEST_F(PseChainTest, ChainsThatLeadNowhereAreRefused) {
  PSE pse(kPath);
  // A one-entry chain of type 2 is accepted as it is: nothing installed, written or remembered.
  std::unique_ptr<CertChain> alone = Offer({"self_plain"});
  alone->SetType(CertChain::kTypeAcceptedAlone);
  EXPECT_TRUE(pse.InstallChain(alone.get(), "alone.example"));

  auto linked = [](std::vector<int> issuers) {
    auto chain = std::make_unique<CertChain>(0);
    const char* names[] = {"leaf", "inter", "root"};
    for (std::size_t i = 0; i < issuers.size(); ++i) {
      CertChainEntry entry(ChainDer(names[i]));
      entry.SetValid(true);
      entry.SetIssuerIndex(issuers[i]);
      chain->Add(entry);
    }
    return chain;
  };
  EXPECT_FALSE(pse.InstallChain(linked({1, 0}).get(), "loop.example"));
  EXPECT_FALSE(pse.InstallChain(linked({1, 2, 3}).get(), "outside.example"));
  EXPECT_FALSE(pse.InstallChain(linked({1, 2, -1}).get(), "unlinked.example"));
  EXPECT_TRUE(pse.InstallChain(linked({1, 2, 2}).get(), "linked.example"));

  CertChain empty(0);
  EXPECT_FALSE(pse.InstallChain(&empty, "empty.example"));
  EXPECT_FALSE(pse.InstallChain(nullptr, "null.example"));
  CertChain unloaded(0);
  unloaded.Add(CertChainEntry("not a certificate"));
  EXPECT_FALSE(pse.InstallChain(&unloaded, "unloaded.example"));

  const ServerMap servers = StoredServers();
  EXPECT_EQ(1u, servers.size());
  EXPECT_EQ(1u, servers.count("linked.example"));
}

TEST_F(PseChainTest, ChainFileCarriesInstalledChainsAcrossEnvironments) {
  ASSERT_EQ(0, SaveServerEntry("stale.example", 1u, 2u));
  {
    // Nothing installed yet: the file is made empty and the stale servers are forgotten.
    PSE pse(kPath);
    EXPECT_EQ(0, RecordsOnDisk());
    EXPECT_TRUE(StoredServers().empty());
    ASSERT_TRUE(pse.InstallChain(Offer({"leaf", "inter", "root"}).get(), "a.example"));
  }
  {
    PSE pse(kPath);
    EXPECT_EQ((std::vector<std::string>{"leaf", "inter", "root"}), Installed(pse));
    CertChain& installed = pse.InstalledChains();
    EXPECT_EQ(CertChainEntry::kKindEndEntity, installed.GetAt(0)->GetKind());
    EXPECT_EQ(1, installed.GetAt(0)->GetIssuerIndex());
    EXPECT_EQ(2, installed.GetAt(1)->GetIssuerIndex());
    EXPECT_EQ(CertChainEntry::kStatusRoot, installed.GetAt(2)->GetStatus());
    EXPECT_EQ(1u, pse.Servers().count("a.example"));
    // On the way out every entry ends on or before this date and is written back as expired.
    pse.SetExpiryDate("20991231");
  }
  ASSERT_EQ(3, RecordsOnDisk());
  {
    // Every record is out of use, so the environment starts again from nothing.
    PSE pse(kPath);
    EXPECT_EQ(0, pse.InstalledChains().GetCount());
    EXPECT_EQ(0, RecordsOnDisk());
    EXPECT_TRUE(StoredServers().empty());
    ASSERT_TRUE(pse.InstallChain(Offer({"leaf", "inter", "root"}).get(), "b.example"));
    EXPECT_FALSE(StoredServers().empty());
    pse.Reset();
    EXPECT_EQ(0, pse.InstalledChains().GetCount());
    EXPECT_TRUE(pse.Servers().empty());
    EXPECT_TRUE(StoredServers().empty());
    EXPECT_EQ(0, RecordsOnDisk());
  }
}

TEST_F(PseChainTest, DamagedRecordLeavesTheConstructor) {
  {
    RecordFile file(kPath, kChainRecordBytes);
    std::string record(kChainRecordBytes, '\0');
    record.replace(0, 7, "garbage");
    record[2052] = 1;
    ASSERT_EQ(0, file.Add(record.data()));
    ASSERT_EQ(0, file.WriteFile());
  }
  ASSERT_EQ(0, SaveServerEntry("kept.example", 1u, 2u));
  EXPECT_EQ("error load certchain file", ExceptionText([] { PSE pse(kPath); }));
  EXPECT_EQ(1, RecordsOnDisk());
  EXPECT_EQ(1u, StoredServers().count("kept.example"));
}

TEST_F(PseChainTest, UnreadableChainFileIsKeptBeforeTheReset) {
  {
    RecordFile other(kPath, 100);
    ASSERT_EQ(0, other.Add(std::string(100, 'r').data()));
    ASSERT_EQ(0, other.WriteFile());
  }
  const std::string main_copy = FileAt(kPath);
  const std::string mirror_copy = FileAt(std::string(kPath) + "~");
  ASSERT_NE("<missing>", main_copy);
  ASSERT_NE("<missing>", mirror_copy);

  PSE pse(kPath);
  EXPECT_EQ(0, RecordsOnDisk());
  EXPECT_EQ(main_copy, FileAt(std::string(kPath) + ".20240601000000"));
  EXPECT_EQ(mirror_copy, FileAt(std::string(kPath) + "~.20240601000000"));
  EXPECT_NE(std::string::npos,
            FileAt("C:\\WINDOWS\\system32\\VEXALog.txt").find("cannot be read; kept as"));
}

TEST_F(PseChainTest, PathTooLongForARecordFileIsRefused) {
  const std::string path = "C:\\" + std::string(RecordFile::kMaxPathChars, 'p');
  EXPECT_EQ("PSE RecordFile new fail", ExceptionText([&] { PSE pse(path); }));
}

}  // namespace
}  // namespace vexa
