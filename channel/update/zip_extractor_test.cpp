/*
 * Drives CZipExtractor::Extract over packages built by UpdatePortal::Zip on a temporary machine.
 * Each package is written with trailing bytes after the archive and unpacked with package_bytes
 * equal to the archive's size. The tests cover success with stored and deflated entries, and
 * refusal of every hostile shape with no target left behind. A final test checks that reading
 * stops at the signature boundary.
 */
#include "channel/update/zip_extractor.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "channel/update/testing/update_portal.h"
#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace {

using plat::testing::TempMachine;
using testing::UpdatePortal;
using testing::ZipOptions;

class ZipExtractorTest : public ::testing::Test {
 protected:
  // Unpacks package (with trailing bytes after the archive, as a signature would be) into
  // target.dll; the status, and the target's content in *out.
  plat::Status Unpack(const std::string& package, std::uint64_t max_bytes, std::string* out,
                      const std::string& trailing = "SIGNATURE-BYTES") {
    const std::string path = m_machine.Host("C:\\package.zip");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << package << trailing;
    const std::string target = m_machine.Host("C:\\target.dll");
    // package.size() excludes trailing, so the extractor's limit falls exactly where the appended
    // bytes begin.
    plat::Status status = CZipExtractor::Extract(target, path, package.size(), max_bytes);
    std::ifstream in(target, std::ios::binary);
    *out = in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>())
              : "<none>";
    return status;
  }
  TempMachine m_machine;
};

TEST_F(ZipExtractorTest, UnpacksTheFirstEntryStoredOrDeflated) {
  const std::string content = std::string(100000, 'a') + "end";
  // Method 0 is stored and 8 is deflate. The 100003-byte content spans seven 16384-byte chunks,
  // which exercises the chunk offsets.
  for (int method : {0, 8}) {
    ZipOptions options;
    options.method = method;
    std::string out;
    plat::Status status = Unpack(UpdatePortal::Zip("VEXA.dll", content, options), 1 << 20, &out);
    EXPECT_TRUE(status.ok()) << method << ": " << status.ToString();
    EXPECT_EQ(out, content) << method;
  }
}

// Each case must fail with kErrorInvalidData and leave no target, including cases refused only
// after writing has begun.
TEST_F(ZipExtractorTest, RefusesHostilePackagesAndLeavesNoTarget) {
  const std::string content(4096, 'c');
  auto zip = [&](ZipOptions options, const std::string& body) {
    return UpdatePortal::Zip("VEXA.dll", body, options);
  };
  ZipOptions slip;
  slip.entry_name = "../../WINDOWS/system32/VEXA.dll";
  ZipOptions absolute;
  absolute.entry_name = "/etc/VEXA.dll";
  ZipOptions drive;
  drive.entry_name = "C:\\WINDOWS\\VEXA.dll";
  ZipOptions encrypted;
  encrypted.password = "secret";
  ZipOptions stored_encrypted = encrypted;
  stored_encrypted.method = 0;
  ZipOptions bzip2;
  // Method 12 is neither stored nor deflate.
  bzip2.method = 12;
  ZipOptions wrong_crc;
  wrong_crc.lie = true;
  wrong_crc.claimed_size = content.size();
  wrong_crc.claimed_crc = 12345;
  ZipOptions claims_less;  // a bomb whose header claims a small size
  claims_less.lie = true;
  claims_less.claimed_size = 100;
  struct Case {
    const char* name;
    std::string package;
    std::uint64_t max_bytes;
  };
  // Three MiB of zeros compress to a small package but announce more than the 1 MiB limit.
  const std::string zeros(3 << 20, '\0');
  const Case cases[] = {
      {"zip-slip", zip(slip, content), 1 << 20},
      {"absolute name", zip(absolute, content), 1 << 20},
      {"drive name", zip(drive, content), 1 << 20},
      {"encrypted, deflated", zip(encrypted, content), 1 << 20},
      {"encrypted, stored", zip(stored_encrypted, content), 1 << 20},
      {"bzip2", zip(bzip2, content), 1 << 20},
      {"CRC error", zip(wrong_crc, content), 1 << 20},
      {"more than announced", zip(claims_less, content), 1 << 20},
      {"over the unpacking limit", zip({}, zeros), 1 << 20},
      {"not a zip", "MZ this is no archive at all", 1 << 20},
      {"empty", "", 1 << 20},
      {"truncated archive", [&] {
         const std::string whole = zip({}, content);
         return whole.substr(0, whole.size() - 10);
       }(), 1 << 20},
  };
  for (const Case& c : cases) {
    std::string out;
    plat::Status status = Unpack(c.package, c.max_bytes, &out);
    EXPECT_TRUE(status.Is(plat::kErrorInvalidData)) << c.name << ": " << status.ToString();
    EXPECT_EQ(out, "<none>") << c.name;
  }
}

TEST_F(ZipExtractorTest, SignatureBytesAfterTheArchiveAreNeverRead) {
  // A package is read only up to its signature: an archive directory placed after it is unseen.
  const std::string real = UpdatePortal::Zip("VEXA.dll", "good");
  const std::string other = UpdatePortal::Zip("VEXA.dll", "evil");
  std::string out;
  // The trailing bytes here are a whole second archive. Reading past the limit would find its end
  // record and unpack "evil" instead of "good".
  ASSERT_TRUE(Unpack(real, 1 << 20, &out, other).ok());
  EXPECT_EQ(out, "good");
}

}  // namespace
}  // namespace vexaclient
