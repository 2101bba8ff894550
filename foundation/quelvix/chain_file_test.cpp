// Tests of the chain file: the exact bytes of its records, a round trip through the disk,
// damaged records, the expiry by end date and the byte sums.
#include "foundation/quelvix/chain_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/app_exception.h"
#include "foundation/quelvix/testing/cert_files_fixture.h"
#include "platform/testing/temp_machine.h"

namespace vexa {
namespace {

using plat::testing::TempMachine;

constexpr char kPath[] = "C:\\WINDOWS\\chain.db";

std::string Der(const std::string& name) { return testing::CertFile("chain/" + name + ".der"); }

std::string RecordAt(RecordFile& file, int index) {
  std::string record(kChainRecordBytes, '\0');
  EXPECT_EQ(0, file.GetAt(index, &record[0]));
  return record;
}

std::string Record(const std::string& der, const std::string& tail) {
  std::string record = der;
  record.resize(kChainRecordDerBytes, '\0');
  return record + tail;
}

class ChainFileTest : public ::testing::Test {
 protected:
  TempMachine m_temp;
};

TEST_F(ChainFileTest, RecordsHoldTheStoredLayoutAndReadBack) {
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("root")));
  ASSERT_EQ(2, chain.AddCert(Der("inter")));
  ASSERT_EQ(3, chain.AddCert(Der("leaf")));
  CertChainEntry pointing(Der("leaf_0615"));
  pointing.SetValid(true);
  pointing.SetIssuerIndex(3);
  pointing.SetKind(CertChainEntry::kKindEndEntity);
  ASSERT_EQ(4, chain.Add(pointing));
  ASSERT_EQ(5, chain.Add(CertChainEntry(Der("self_plain"))));  // not in use

  {
    RecordFile file(kPath, kChainRecordBytes);
    ASSERT_EQ(0, file.Add(std::string(kChainRecordBytes, 'x').data()));  // replaced
    WriteChainFile(&chain, &file);
    ASSERT_EQ(5, file.GetCount());
    EXPECT_EQ(Record(Der("root"), std::string("\x00\x00\x00\x00\x01\xff\x00\x00", 8)),
              RecordAt(file, 0));
    EXPECT_EQ(Record(Der("inter"), std::string("\x00\x00\x00\x00\x01\x01\x00\x00", 8)),
              RecordAt(file, 1));
    EXPECT_EQ(Record(Der("leaf"), std::string("\x00\x00\x00\x01\x01\x00\x00\x00", 8)),
              RecordAt(file, 2));
    EXPECT_EQ(Record(Der("leaf_0615"), std::string("\x00\x00\x00\x03\x01\x00\x10\x00", 8)),
              RecordAt(file, 3));
    EXPECT_EQ(Record(Der("self_plain"), std::string("\xff\xff\xff\xff\x00\x00\x00\x00", 8)),
              RecordAt(file, 4));
    ASSERT_EQ(0, file.WriteFile());
  }

  RecordFile file(kPath, kChainRecordBytes);
  ASSERT_EQ(0, file.ReadFile());
  CertChain read(0);
  EXPECT_EQ(4, ReadChainFile(&file, &read));  // the record not in use is skipped
  ASSERT_EQ(4, read.GetCount());
  for (int i = 0; i < 4; ++i) {
    const CertChainEntry* expected = chain.GetAt(i);
    const CertChainEntry* got = read.GetAt(i);
    ASSERT_NE(nullptr, got);
    EXPECT_TRUE(got->Cert().Compare(expected->Cert())) << i;
    EXPECT_EQ(expected->GetIssuerIndex(), got->GetIssuerIndex()) << i;
    EXPECT_EQ(expected->GetStatus(), got->GetStatus()) << i;
    EXPECT_EQ(expected->GetKind(), got->GetKind()) << i;
    EXPECT_TRUE(got->IsValid()) << i;
  }
}

struct DamageCase {
  const char* label;
  std::string der;   // "" for the root's DER
  std::string tail;  // bytes 2048 to 2055
};

class ChainFileDamageTest : public ChainFileTest,
                            public ::testing::WithParamInterface<DamageCase> {};

TEST_P(ChainFileDamageTest, DamagedRecordRaisesAndKeepsWhatCameBefore) {
  RecordFile file(kPath, kChainRecordBytes);
  ASSERT_EQ(
      0, file.Add(Record(Der("root"), std::string("\x00\x00\x00\x00\x01\xff\x00\x00", 8)).data()));
  const std::string der = GetParam().der.empty() ? Der("root") : GetParam().der;
  ASSERT_EQ(0, file.Add(Record(der, GetParam().tail).data()));
  CertChain chain(0);
  try {
    ReadChainFile(&file, &chain);
    ADD_FAILURE() << "no exception";
  } catch (const CAppException& e) {
    EXPECT_EQ("error load certchain file", e.GetMsg());
  }
  EXPECT_EQ(1, chain.GetCount());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChainFileDamageTest,
    ::testing::Values(
        DamageCase{"NotACertificate", "garbage",
                   std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8)},
        // A DER length that claims more than the record holds.
        DamageCase{"OversizedLength", std::string("\x30\x82\x7f\xff\x30\x82", 6),
                   std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8)},
        DamageCase{"IssuerPastTheFile", "", std::string("\x00\x00\x00\x02\x01\x00\x00\x00", 8)},
        DamageCase{"IssuerLargest", "", std::string("\x7f\xff\xff\xff\x01\x00\x00\x00", 8)},
        DamageCase{"IssuerBelowMinusOne", "", std::string("\xff\xff\xff\xfe\x01\x00\x00\x00", 8)}),
    [](const ::testing::TestParamInfo<DamageCase>& param_info) { return param_info.param.label; });

TEST_F(ChainFileTest, TruncatedCertificateAndUnusedRecords) {
  RecordFile file(kPath, kChainRecordBytes);
  // A record not in use is never decoded, whatever it holds.
  ASSERT_EQ(0,
            file.Add(Record("garbage", std::string("\x7f\xff\xff\xff\x00\x00\x00\x00", 8)).data()));
  CertChain chain(0);
  EXPECT_EQ(0, ReadChainFile(&file, &chain));

  const std::string root = Der("root");
  ASSERT_EQ(
      0,
      file.Add(
          Record(root.substr(0, 100), std::string("\xff\xff\xff\xff\x01\x00\x00\x00", 8)).data()));
  EXPECT_THROW(ReadChainFile(&file, &chain), CAppException);
  EXPECT_EQ(0, chain.GetCount());
}

TEST_F(ChainFileTest, FileOfAnotherRecordSizeReadsAsNoRecords) {
  {
    RecordFile other(kPath, 100);
    ASSERT_EQ(0, other.Add(std::string(100, 'r').data()));
    ASSERT_EQ(0, other.WriteFile());
  }
  RecordFile file(kPath, kChainRecordBytes);
  EXPECT_EQ(RecordFile::kOtherRecordSize, file.ReadFile());
  CertChain chain(0);
  EXPECT_EQ(0, ReadChainFile(&file, &chain));
}

TEST_F(ChainFileTest, WriteWithoutFileOrCertificate) {
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("root")));
  WriteChainFile(&chain, nullptr);  // nothing to do

  CertChainEntry unloaded("not a certificate");
  unloaded.SetValid(true);
  unloaded.SetIssuerIndex(0);
  ASSERT_EQ(2, chain.Add(unloaded));
  RecordFile file(kPath, kChainRecordBytes);
  WriteChainFile(&chain, &file);
  ASSERT_EQ(2, file.GetCount());
  EXPECT_EQ(Record("", std::string("\xff\xff\xff\xff\x00\x00\x00\x00", 8)), RecordAt(file, 1));
}

struct ExpiryCase {
  const char* date;
  int marked;
};

class ChainExpiryTest : public ChainFileTest, public ::testing::WithParamInterface<ExpiryCase> {};

TEST_P(ChainExpiryTest, MarksEntriesEndingOnOrBeforeTheDate) {
  CertChain chain(0);
  ASSERT_EQ(1, chain.AddCert(Der("leaf_0615")));
  ASSERT_EQ(2, chain.AddCert(Der("leaf_0616")));
  ASSERT_EQ(3, chain.AddCert(Der("root")));  // ten years from the day it was made
  EXPECT_EQ(GetParam().marked, ExpireEntries(&chain, GetParam().date));
  int invalid = 0;
  for (int i = 0; i < chain.GetCount(); ++i) {
    invalid += chain.GetAt(i)->IsValid() ? 0 : 1;
  }
  EXPECT_EQ(GetParam().marked, invalid);
  // Entries already invalid are not counted again.
  EXPECT_EQ(0, ExpireEntries(&chain, GetParam().date));
}

INSTANTIATE_TEST_SUITE_P(Dates, ChainExpiryTest,
                         ::testing::Values(ExpiryCase{"20300614", 0}, ExpiryCase{"20300615", 1},
                                           ExpiryCase{"20300616", 2}, ExpiryCase{"2030061", 0},
                                           ExpiryCase{"203006150", 0}));

TEST_F(ChainFileTest, ByteSumsTakeBytesAsUnsigned) {
  EXPECT_EQ(0, CertByteSum(""));
  EXPECT_EQ(3, CertByteSum(std::string("\x01\x02", 2)));
  EXPECT_EQ(510 + 0x80, CertByteSum(std::string("\xff\xff\x80\x00", 4)));

  CertChain chain(0);
  EXPECT_EQ(0, ChainByteSum(&chain));
  ASSERT_EQ(1, chain.AddCert(Der("root")));
  ASSERT_EQ(2, chain.AddCert(Der("inter")));
  EXPECT_EQ(CertByteSum(Der("root")) + CertByteSum(Der("inter")), ChainByteSum(&chain));
}

}  // namespace
}  // namespace vexa
