// Tests of DNObject over names built entry by entry with OpenSSL's name encoder, so that string
// types, multi-valued RDNs and exact bytes are under the test's control.
#include "foundation/quelvix/dn_object.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <openssl/x509.h>

namespace vexa {
namespace {

struct Entry {
  const char* type;  // a short name or a dotted OID
  int string_type;   // V_ASN1_PRINTABLESTRING, V_ASN1_BMPSTRING, ...
  std::string value;
  bool same_rdn = false;  // joins the previous entry's RDN (a multi-valued RDN)
};

std::string NameDer(const std::vector<Entry>& entries) {
  X509_NAME* name = X509_NAME_new();
  for (const Entry& entry : entries) {
    ASN1_OBJECT* type = OBJ_txt2obj(entry.type, 0);
    EXPECT_NE(type, nullptr) << entry.type;
    EXPECT_EQ(1, X509_NAME_add_entry_by_OBJ(
                     name, type, entry.string_type,
                     reinterpret_cast<const unsigned char*>(entry.value.data()),
                     static_cast<int>(entry.value.size()), -1, entry.same_rdn ? -1 : 0));
    ASN1_OBJECT_free(type);
  }
  unsigned char* der = nullptr;
  const int length = i2d_X509_NAME(name, &der);
  std::string bytes(reinterpret_cast<char*>(der), static_cast<std::size_t>(length));
  OPENSSL_free(der);
  X509_NAME_free(name);
  return bytes;
}

DNObject Decoded(const std::vector<Entry>& entries) {
  DNObject name;
  EXPECT_GT(name.SetDer(NameDer(entries)), 0);
  return name;
}

// The UCS-2 big-endian bytes of 中文.
const std::string kChineseBmp("\x4E\x2D\x65\x87", 4);

// C=CN as a PrintableString: 30 0D 31 0B 30 09 06 03 55 04 06 13 02 43 4E.
const std::string kCountryCn("\x30\x0D\x31\x0B\x30\x09\x06\x03\x55\x04\x06\x13\x02\x43\x4E", 15);

TEST(DNObjectTest, DecodesCountryNameAndKeepsTrailingBytes) {
  DNObject name;
  EXPECT_EQ(15, name.SetDer(kCountryCn));
  EXPECT_EQ("CN", name.GetEntry("C"));
  EXPECT_EQ("CN", name.GetEntry("countryName"));
  EXPECT_EQ("", name.GetEntryType("C", -1));
  EXPECT_EQ(1, name.GetEntryCount());
  EXPECT_EQ(kCountryCn, name.GetDer());

  const std::string with_tail = kCountryCn + "tail";
  EXPECT_EQ(15, name.SetDer(with_tail));
  EXPECT_EQ(with_tail, name.GetDer());
}

TEST(DNObjectTest, BadInputLeavesObjectEmpty) {
  const std::string cases[] = {
      std::string(),
      kCountryCn.substr(0, 14),                       // truncated
      kCountryCn.substr(0, 1),                        // a tag alone
      std::string("\x31\x0B", 2) + kCountryCn.substr(4),  // a SET where a SEQUENCE belongs
      std::string("\x30\x84\xFF\xFF\xFF\xFF", 6),     // a length far beyond the input
      std::string(100000, '\x30'),                    // oversized nesting
  };
  for (const std::string& der : cases) {
    DNObject name;
    ASSERT_EQ(15, name.SetDer(kCountryCn));
    EXPECT_EQ(-1, name.SetDer(der));
    EXPECT_EQ(nullptr, name.GetName());
    EXPECT_EQ("", name.GetDer());
    EXPECT_EQ("", name.GetEntry("C"));
    EXPECT_EQ(0, name.GetEntryCount());
    EXPECT_FALSE(name.LastError().empty());
    std::string out_name = "kept";
    std::string out_value = "kept";
    EXPECT_EQ(-1, name.EnumEntry(&out_name, &out_value, -1));
    EXPECT_EQ("kept", out_name);
  }
}

// OpenSSL names 2.5.4.4 (surname) "SN"; the system's certificates mean 2.5.4.5 by it.
TEST(DNObjectTest, LooksNamesUpThroughTheToolkitsTableFirst) {
  const DNObject name = Decoded({
      {"CN", V_ASN1_UTF8STRING, "Zhang"},
      {"2.5.4.4", V_ASN1_UTF8STRING, "surname value"},
      {"2.5.4.5", V_ASN1_PRINTABLESTRING, "123456.01.0000000000000001"},
      {"emailAddress", V_ASN1_IA5STRING, "a@example.com"},
  });
  struct Case {
    const char* lookup;
    const char* expected;
  };
  const Case cases[] = {
      {"SN", "123456.01.0000000000000001"},
      {"serialNumber", "123456.01.0000000000000001"},
      {"surname", "surname value"},
      {"CN", "Zhang"},
      {"commonName", "Zhang"},
      {"emailAddress", "a@example.com"},
      {"cn", ""},  // names are compared exactly
      {"sn", ""},
      {"O", ""},   // a known attribute the name does not hold
      {"NoSuchAttribute", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, name.GetEntry(c.lookup)) << c.lookup;
  }
  EXPECT_EQ("", name.GetEntry(std::string("CN\0x", 4)));
}

TEST(DNObjectTest, ReportsStringTypesAndFindsLaterEntries) {
  const DNObject name = Decoded({
      {"C", V_ASN1_PRINTABLESTRING, "CN"},
      {"OU", V_ASN1_UTF8STRING, "First"},
      {"OU", V_ASN1_BMPSTRING, kChineseBmp},
      {"CN", V_ASN1_BMPSTRING, kChineseBmp},
  });
  EXPECT_EQ(kChineseBmp, name.GetEntry("CN"));
  EXPECT_EQ("BMP", name.GetEntryType("CN", -1));
  EXPECT_EQ("First", name.GetEntry("OU"));
  EXPECT_EQ("UTF8", name.GetEntryType("OU", -1));
  EXPECT_EQ("BMP", name.GetEntryType("OU", 1));  // after the first OU, at position 1
  EXPECT_EQ("", name.GetEntryType("OU", 2));
  EXPECT_EQ("UTF8", name.GetEntryType("OU", -7));  // any position before the first
  EXPECT_EQ("", name.GetEntryType("C", -1));
  EXPECT_EQ("", name.GetEntryType("NoSuchAttribute", -1));
  EXPECT_EQ("", DNObject().GetEntryType("CN", -1));
}

TEST(DNObjectTest, EnumeratesEveryEntryThenStops) {
  const DNObject name = Decoded({
      {"C", V_ASN1_PRINTABLESTRING, "CN"},
      {"O", V_ASN1_UTF8STRING, "Org"},
      {"OU", V_ASN1_UTF8STRING, "Unit"},
      {"CN", V_ASN1_BMPSTRING, kChineseBmp},
      {"2.5.4.5", V_ASN1_PRINTABLESTRING, "123456"},
      {"2.5.4.4", V_ASN1_UTF8STRING, "Family"},
  });
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"C", "CN"}, {"O", "Org"}, {"OU", "Unit"}, {"CN", kChineseBmp},
      {"SN", "123456"}, {"surname", "Family"},
  };
  int index = -1;
  for (const auto& entry : expected) {
    std::string entry_name;
    std::string value;
    index = name.EnumEntry(&entry_name, &value, index);
    EXPECT_EQ(entry.first, entry_name);
    EXPECT_EQ(entry.second, value);
    // Each reported name finds its value again.
    EXPECT_EQ(value, name.GetEntry(entry_name));
  }
  EXPECT_EQ(5, index);
  std::string entry_name = "kept";
  std::string value = "kept";
  for (int past : {5, 6, -2, INT_MIN, INT_MAX}) {
    EXPECT_EQ(-1, name.EnumEntry(&entry_name, &value, past)) << past;
  }
  EXPECT_EQ("kept", entry_name);
  EXPECT_EQ("kept", value);
}

TEST(DNObjectTest, EnumerationStopsAtAnUnnamedAttributeType) {
  const DNObject name = Decoded({
      {"C", V_ASN1_PRINTABLESTRING, "CN"},
      {"1.2.3.4.5.6.7", V_ASN1_UTF8STRING, "private"},
  });
  std::string entry_name;
  std::string value;
  EXPECT_EQ(0, name.EnumEntry(&entry_name, &value, -1));
  EXPECT_EQ(-1, name.EnumEntry(&entry_name, &value, 0));
  EXPECT_EQ("C", entry_name);
}

TEST(DNObjectTest, CutsLongValues) {
  struct Case {
    std::size_t length;
    std::size_t get_entry;
    std::size_t enum_entry;
  };
  // EnumEntry gives 512 bytes whole but cuts 513 to 511, as its callers' buffers expect.
  const Case cases[] = {{511, 511, 511}, {512, 511, 512}, {513, 511, 511}, {4000, 511, 511}};
  for (const Case& c : cases) {
    std::string long_value(c.length, 'x');
    long_value[0] = 'a';
    const DNObject name = Decoded({{"CN", V_ASN1_UTF8STRING, long_value}});
    EXPECT_EQ(long_value.substr(0, c.get_entry), name.GetEntry("CN")) << c.length;
    std::string entry_name;
    std::string value;
    ASSERT_EQ(0, name.EnumEntry(&entry_name, &value, -1));
    EXPECT_EQ(long_value.substr(0, c.enum_entry), value) << c.length;
  }
}

TEST(DNObjectTest, EqualsComparesTypesSetsAndExactBytes) {
  const std::vector<Entry> base = {
      {"C", V_ASN1_PRINTABLESTRING, "CN"},
      {"O", V_ASN1_PRINTABLESTRING, "Bank"},
      {"CN", V_ASN1_PRINTABLESTRING, "User"},
  };
  struct Case {
    const char* what;
    std::vector<Entry> other;
    bool equal;
  };
  const Case cases[] = {
      {"the same name", base, true},
      {"UTF8String instead of PrintableString",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"O", V_ASN1_UTF8STRING, "Bank"},
        {"CN", V_ASN1_UTF8STRING, "User"}},
       true},
      // X509_NAME_cmp folds case and spaces; the toolkit compares bytes.
      {"different case",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"O", V_ASN1_PRINTABLESTRING, "bank"},
        {"CN", V_ASN1_PRINTABLESTRING, "User"}},
       false},
      {"extra spaces",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"O", V_ASN1_PRINTABLESTRING, "Bank  "},
        {"CN", V_ASN1_PRINTABLESTRING, "User"}},
       false},
      {"other order",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"CN", V_ASN1_PRINTABLESTRING, "User"},
        {"O", V_ASN1_PRINTABLESTRING, "Bank"}},
       false},
      {"one entry fewer",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"O", V_ASN1_PRINTABLESTRING, "Bank"}}, false},
      {"another attribute type",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"OU", V_ASN1_PRINTABLESTRING, "Bank"},
        {"CN", V_ASN1_PRINTABLESTRING, "User"}},
       false},
      {"two entries in one RDN",
       {{"C", V_ASN1_PRINTABLESTRING, "CN"}, {"O", V_ASN1_PRINTABLESTRING, "Bank"},
        {"CN", V_ASN1_PRINTABLESTRING, "User", true}},
       false},
  };
  const DNObject mine = Decoded(base);
  for (const Case& c : cases) {
    const DNObject other = Decoded(c.other);
    EXPECT_EQ(c.equal, mine.Equals(other)) << c.what;
    EXPECT_EQ(c.equal, other.Equals(mine)) << c.what;
    EXPECT_EQ(!c.equal, mine.NotEquals(other)) << c.what;
  }
  EXPECT_TRUE(DNObject().Equals(DNObject()));
  EXPECT_FALSE(DNObject().Equals(mine));
  EXPECT_FALSE(mine.Equals(DNObject()));
  EXPECT_TRUE(mine.NotEquals(DNObject()));
}

TEST(DNObjectTest, AssignmentCopiesTheBytes) {
  const std::string der = kCountryCn + "tail";
  DNObject original;
  ASSERT_EQ(15, original.SetDer(der));

  DNObject assigned;
  assigned.Assign(original);
  EXPECT_EQ(der, assigned.GetDer());
  EXPECT_TRUE(assigned.Equals(original));

  DNObject copied(original);
  EXPECT_EQ("CN", copied.GetEntry("C"));
  copied = DNObject();
  EXPECT_EQ(0, copied.GetEntryCount());
  EXPECT_EQ("", copied.GetDer());

  DNObject& self = original;
  original = self;
  EXPECT_EQ(der, original.GetDer());

  original.Clear();
  EXPECT_EQ("", original.GetDer());
  EXPECT_EQ("CN", assigned.GetEntry("C"));
}

}  // namespace
}  // namespace vexa
