// The portal's update host for updater tests and the benchmark: a real HTTPS server on
// 127.0.0.1 (a test CA the machine trusts through its [inet] CA bundle) serving what a test
// publishes, packages signed at test time by a test publisher the machine trusts, and zip
// packages made with minizip, well-formed or hostile.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "platform/testing/raw_http_server.h"
#include "platform/testing/test_certificates.h"
#include "platform/testing/test_publishers.h"

namespace vexaclient {
namespace testing {

// How a zip package is built.
struct ZipOptions {
  std::string entry_name;  // the archive's name for the entry; "" means the file's own name
  int method = 8;          // 0 stored, 8 deflate; anything else is written raw with that method
  const char* password = nullptr;  // encrypts the entry
  // Written raw (stored) with these in the headers instead of the true values.
  bool lie = false;
  std::uint64_t claimed_size = 0;
  unsigned long claimed_crc = 0;
};

class UpdatePortal {
 public:
  UpdatePortal();
  UpdatePortal(const UpdatePortal&) = delete;
  UpdatePortal& operator=(const UpdatePortal&) = delete;

  // "127.0.0.1:<port>", the portal host of the machine settings.
  std::string HostAndPort() const;
  // machine.ini text: the CA bundle, the trusted publisher, the portal host.
  std::string MachineSettings() const;

  // Serves bytes at object ("/update/AutoUpdate.xml"); replaces what was there.
  void Publish(const std::string& object, const std::string& bytes);
  // Serves this reply (a hang, an early close, a status) at object.
  void PublishReply(const std::string& object, const plat::testing::CannedReply& reply);
  void Unpublish(const std::string& object);
  int RequestCount(const std::string& object);

  // content with a signature of the trusted (or the untrusted) publisher appended.
  std::string Signed(const std::string& content) const;
  std::string SignedByStranger(const std::string& content) const;
  // A zip archive of one entry holding content.
  static std::string Zip(const std::string& file_name, const std::string& content,
                         const ZipOptions& options = {});

  const plat::testing::TestPublishers& publishers() const { return m_publishers; }

 private:
  plat::testing::CannedReply Answer(const plat::testing::RecordedRequest& request);

  plat::testing::TestCertificates m_certificates;
  plat::testing::TestPublishers m_publishers;
  std::mutex m_mutex;
  std::map<std::string, plat::testing::CannedReply> m_replies;
  std::map<std::string, int> m_counts;
  plat::testing::RawHttpServer m_server;
};

// One manifest entry's seven elements.
std::string ManifestEntry(const std::string& name, const std::string& version,
                          const std::string& url, const std::string& size_kb,
                          const std::string& zip_flag, const std::string& reg_flag);

}  // namespace testing
}  // namespace vexaclient
