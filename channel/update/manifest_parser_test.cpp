/*
 * Tests that the manifest parser keeps entries in document order with their values trimmed. It
 * also checks that a malformed, cut, oversized or overlong manifest yields only the entries read
 * before the fault. Names parses a text and joins the item names with commas. Entry builds one
 * well-formed entry with fixed values, so that only the name varies.
 */
#include "channel/update/manifest_parser.h"

#include <gtest/gtest.h>

#include "channel/update/testing/update_portal.h"

namespace vexaclient {
namespace {

using testing::ManifestEntry;

// Gives "" when nothing was parsed; a comma goes only before the second and later names, so
// entries A.dll and C.dll give "A.dll,C.dll".
std::string Names(const std::string& text) {
  CUpdateList list;
  CManifestParser().Parse(text, &list);
  std::string names;
  for (const CUpdateItem& item : list.items()) {
    names += (names.empty() ? "" : ",") + item.name;
  }
  return names;
}

std::string Entry(const std::string& name) {
  return ManifestEntry(name, "1.0.0.2", "host/update/", "10", "n", "y");
}

TEST(ManifestParserTest, ReadsEntriesInOrderWithTrimmedValues) {
  CUpdateList list;
  CManifestParser().Parse(
      "<?xml version=\"1.0\"?><Update>\r\n" +
          ManifestEntry("  VEXA.dll\r\n", " 1, 0, 1, 4 ", "portal/update/", "123.5", "Y", "y") +
          "<!-- between entries -->" + Entry("Kestrin.exe") + "</Update>",
      &list);
  ASSERT_EQ(list.GetCount(), 2);
  const CUpdateItem& first = list.items()[0];
  EXPECT_EQ(first.name, "VEXA.dll");
  EXPECT_EQ(first.version, "1, 0, 1, 4");
  EXPECT_EQ(first.url, "portal/update/");
  EXPECT_EQ(first.size, "123.5");
  EXPECT_EQ(first.lowest_version, "1.0.0.0");
  EXPECT_TRUE(first.IsZipped());
  EXPECT_TRUE(first.IsRegistered());
  EXPECT_EQ(first.installed, "0");
  // The zipped entry is expected to be downloaded under its name with the extension replaced:
  // "VEXA.dll" becomes "VEXA.zip".
  EXPECT_EQ(first.DownloadName(), "VEXA.zip");
  EXPECT_DOUBLE_EQ(first.SizeKilobytes(), 123.5);
  EXPECT_EQ(list.items()[1].name, "Kestrin.exe");
}

TEST(ManifestParserTest, HostileManifestsNeverMixEntries) {
  // Keeps everything of B.dll's entry before its seventh element, so that entry ends after the zip
  // flag.
  const std::string without_reg_flag =
      Entry("B.dll").substr(0, Entry("B.dll").find("<DownloadFileRegFlag>"));
  const std::string stray_close = "</DownloadFileVersion>" + Entry("A.dll");
  struct Case {
    const char* name;
    std::string text;
    const char* expected;
  };
  // Each case lists the names that must come out; the size case pads one valid entry with
  // kMaxManifestBytes spaces, so the text is over the limit by the entry's length and even A.dll
  // is dropped.
  const Case cases[] = {
      {"an entry without its last element ends the parsing",
       Entry("A.dll") + without_reg_flag + Entry("C.dll"), "A.dll"},
      {"elements in the wrong order",
       Entry("A.dll") +
           "<DownloadFileName>B.dll</DownloadFileName><DownloadFileURL>x/</DownloadFileURL>"
           "<DownloadFileVersion>1</DownloadFileVersion>" +
           Entry("C.dll").substr(Entry("C.dll").find("<DownloadFileSize>")),
       "A.dll"},
      {"cut in the middle of a value", Entry("A.dll") + Entry("B.dll").substr(0, 60), "A.dll"},
      {"a stray closing tag before its opening tag", stray_close, "A.dll"},
      {"closing tag missing", "<DownloadFileName>A.dll" + Entry("B.dll"), ""},
      {"element names compare with letter case", "<downloadfilename>A.dll</downloadfilename>", ""},
      {"nothing at all", "", ""},
      {"not a manifest", std::string(1000, '\xff'), ""},
      {"over the size limit", Entry("A.dll") + std::string(kMaxManifestBytes, ' '), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Names(c.text), c.expected) << c.name;
  }
  std::string many;
  // Five entries past the cap (F0.dll, F1.dll, ...); the list must stop at exactly
  // kMaxManifestEntries.
  for (std::size_t i = 0; i < kMaxManifestEntries + 5; ++i) {
    many += Entry("F" + std::to_string(i) + ".dll");
  }
  CUpdateList list;
  CManifestParser().Parse(many, &list);
  EXPECT_EQ(list.items().size(), kMaxManifestEntries);
}

}  // namespace
}  // namespace vexaclient
