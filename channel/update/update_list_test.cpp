/*
 * Checks version parsing and comparison, then Analyse's filtering against a temporary machine
 * whose system32 folder is filled per test. Kept parses a manifest text, runs Analyse on that
 * folder and returns the remaining names joined by commas, in list order.
 */
#include "channel/update/update_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "channel/update/manifest_parser.h"
#include "channel/update/testing/update_portal.h"
#include "channel/update/version_compare.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"

namespace vexaclient {
namespace {

using plat::testing::ElfWithVersion;
using plat::testing::TempMachine;
using testing::ManifestEntry;

TEST(VersionCompareTest, ComparesNumberByNumber) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  };
  const Case cases[] = {
      {"1, 0, 1, 3", "1.0.1.3", 0},  {"1, 0, 1, 3", "1.0.1.4", -1}, {"1.0.10.0", "1.0.9.0", 1},
      {"1.0.9.0", "1.0.10.0", -1},   {"2", "1.9.9.9", 1},           {"1.0", "1.0.0.0", 0},
      {"10.0.0.0", "9.9.9.9", 1},
  };
  for (const Case& c : cases) {
    const int compared = CompareVersions(*ParseVersion(c.a), *ParseVersion(c.b));
    // The comparison's result is reduced to -1, 0 or 1, since only its sign is specified.
    EXPECT_EQ((compared > 0) - (compared < 0), c.expected) << c.a << " against " << c.b;
  }
  // Each of these texts must be refused by ParseVersion, among them an empty text, an empty part,
  // letters, a sign and a trailing dot.
  for (const char* bad : {"", "1..2", "1.a", "v1", "1.-2", "1.2.", "1234567890", "1.2.3.4.5.6.7.8.9"}) {
    EXPECT_FALSE(ParseVersion(bad)) << bad;
  }
}

class AnalyseTest : public ::testing::Test {
 protected:
  void Install(const std::string& name, const std::string& bytes) {
    // The file is written through the machine's host path for the Windows system folder.
    std::ofstream(m_machine.Host("C:\\WINDOWS\\system32\\" + name), std::ios::binary) << bytes;
  }
  std::string Kept(const std::string& manifest) {
    CUpdateList list;
    CManifestParser().Parse(manifest, &list);
    list.Analyse("C:\\WINDOWS\\system32");
    std::string names;
    for (const CUpdateItem& item : list.items()) {
      names += (names.empty() ? "" : ",") + item.name;
    }
    return names;
  }
  TempMachine m_machine;
};

TEST_F(AnalyseTest, KeepsWhatIsNewerOrMissing) {
  Install("Old.dll", ElfWithVersion("1, 0, 1, 3"));
  Install("Same.dll", ElfWithVersion("1, 0, 1, 3"));
  Install("Ten.dll", ElfWithVersion("1, 0, 9, 0"));
  Install("Newer.dll", ElfWithVersion("1, 0, 10, 0"));
  Install("NoNote.dll", "not a program with a version");
  Install("Nuvabe.mdb", "data");
  Install("Lower.DLL", ElfWithVersion("1"));
  auto entry = [](const std::string& name, const std::string& version) {
    return ManifestEntry(name, version, "h/", "1", "n", "n");
  };
  EXPECT_EQ(Kept(entry("Old.dll", "1.0.1.4") + entry("Same.dll", "1.0.1.3") +
                 entry("Ten.dll", "1.0.10.0") + entry("Newer.dll", "1.0.9.0") +
                 entry("NoNote.dll", "99.0") + entry("Nuvabe.mdb", "9") +
                 entry("Lower.DLL", "2") + entry("Fresh.txt", "1") + entry("old.DLL", "1.0.1.4")),
            "Old.dll,Ten.dll,Fresh.txt");
}

TEST_F(AnalyseTest, RefusesHostileEntries) {
  auto entry = [](const std::string& name, const std::string& version, const char* zip = "n") {
    return ManifestEntry(name, version, "h/", "1", zip, "y");
  };
  // The two names with path parts or blanks fail the plain-name check, "1.x" and "latest" fail
  // ParseVersion, C.zip would unpack over itself, and d.DLL repeats D.dll; D and E are absent, so
  // both are kept.
  EXPECT_EQ(Kept(entry("..\\..\\evil.dll", "1") + entry("x.dll /s", "1") + entry("A.dll", "1.x") +
                 entry("B.dll", "latest") + entry("C.zip", "1", "y") + entry("D.dll", "1") +
                 entry("d.DLL", "2") + entry("E.dll", "1")),
            "D.dll,E.dll");
}

}  // namespace
}  // namespace vexaclient
