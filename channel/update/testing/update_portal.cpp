// Test files are host files here: the portal is the publisher's side, outside the machine.
#include "channel/update/testing/update_portal.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/testing/temp_machine.h"

namespace vexaclient {
namespace testing {
namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// failed stream yields no characters.
std::string ReadHost(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The content is written to a fresh temporary folder and signed in place there, then read back;
// the folder is removed only after the read, so each call has its own file.
std::string SignWith(const std::string& content, const std::string& cert, const std::string& key) {
  const std::string folder = plat::testing::MakeTempFolder("vexa-sign");
  const std::string path = folder + "/file";
  std::ofstream(path, std::ios::binary) << content;
  plat::testing::TestPublishers::Sign(path, cert, key);
  std::string bytes = ReadHost(path);
  plat::testing::RemoveTree(folder);
  return bytes;
}

}  // namespace

// The server takes the certificate and key in this initializer, and its handler reaches the reply
// maps through this; m_server is declared last, so everything it uses is constructed before it.
UpdatePortal::UpdatePortal()
    : m_server([this](const plat::testing::RecordedRequest& request) { return Answer(request); },
               m_certificates.server_cert(), m_certificates.server_key()) {}

std::string UpdatePortal::HostAndPort() const {
  return "127.0.0.1:" + std::to_string(m_server.port());
}

std::string UpdatePortal::MachineSettings() const {
  // The [inet] section carries the test CA bundle, a 3000 ms stall timeout and the publisher trust
  // line; [vexa] server_host points the update check at this portal.
  return "[inet]\nca_bundle=" + m_certificates.ca_file() + "\nstall_timeout_ms=3000\n" +
         m_publishers.TrustSetting() + "[vexa]\nserver_host=" + HostAndPort() + "\n";
}

void UpdatePortal::Publish(const std::string& object, const std::string& bytes) {
  // A plain publish is a 200 reply carrying the bytes, with the connection kept alive.
  PublishReply(object, {plat::testing::HttpResponse(200, bytes), plat::testing::Ending::KeepAlive});
}

void UpdatePortal::PublishReply(const std::string& object,
                                const plat::testing::CannedReply& reply) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies[object] = reply;
}

void UpdatePortal::Unpublish(const std::string& object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_replies.erase(object);
}

int UpdatePortal::RequestCount(const std::string& object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // operator[] inserts a zero count for an object never asked for, so such an object reads as 0.
  return m_counts[object];
}

// For a request line such as "GET /update/AutoUpdate.xml HTTP/1.1", the object is the text between
// the first and second spaces: "/update/AutoUpdate.xml".
plat::testing::CannedReply UpdatePortal::Answer(const plat::testing::RecordedRequest& request) {
  const std::size_t space = request.request_line.find(' ');
  const std::size_t end = request.request_line.find(' ', space + 1);
  const std::string object = request.request_line.substr(space + 1, end - space - 1);
  std::lock_guard<std::mutex> lock(m_mutex);
  // Counted before the lookup, so requests for unpublished objects that get the 404 still show in
  // RequestCount.
  ++m_counts[object];
  auto found = m_replies.find(object);
  if (found == m_replies.end()) {
    return {plat::testing::HttpResponse(404, "not found"), plat::testing::Ending::KeepAlive};
  }
  return found->second;
}

std::string UpdatePortal::Signed(const std::string& content) const {
  return SignWith(content, m_publishers.trusted_cert(), m_publishers.trusted_key());
}

std::string UpdatePortal::SignedByStranger(const std::string& content) const {
  return SignWith(content, m_publishers.untrusted_cert(), m_publishers.untrusted_key());
}

std::string UpdatePortal::Zip(const std::string& file_name, const std::string& content,
                              const ZipOptions& options) {
  const std::string folder = plat::testing::MakeTempFolder("vexa-zip");
  const std::string path = folder + "/package.zip";
  zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  if (zip == nullptr) {
    std::fprintf(stderr, "zip: cannot create %s\n", path.c_str());
    std::abort();
  }
  const std::string name = options.entry_name.empty() ? file_name : options.entry_name;
  zip_fileinfo info{};
  // A lying entry, or one with a method other than stored or deflate, is written raw with method
  // 0: minizip copies the bytes unchanged, and the sizes and CRC come from the close call.
  const bool raw = options.lie || (options.method != 0 && options.method != 8);
  // The true CRC is used for an honest raw close. When a password is set, it is also passed to
  // minizip for the encryption header.
  unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                            static_cast<uInt>(content.size()));
  // The window bits, memory level and strategy apply only to a deflated entry; raw ? 1 : 0 is
  // minizip's raw flag.
  int opened = zipOpenNewFileInZip3_64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                       raw ? 0 : options.method,
                                       Z_DEFAULT_COMPRESSION, raw ? 1 : 0, -MAX_WBITS, 8,
                                       Z_DEFAULT_STRATEGY, options.password,
                                       options.password != nullptr ? crc : 0, 1);
  if (opened != ZIP_OK) {
    std::fprintf(stderr, "zip: cannot open an entry (%d)\n", opened);
    std::abort();
  }
  if (zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size())) != ZIP_OK) {
    std::fprintf(stderr, "zip: cannot write the entry\n");
    std::abort();
  }
  if (raw) {
    // When lying, the headers receive the claimed size and CRC rather than the true ones.
    zipCloseFileInZipRaw64(zip, options.lie ? options.claimed_size : content.size(),
                           options.lie ? options.claimed_crc : crc);
  } else {
    zipCloseFileInZip(zip);
  }
  zipClose(zip, nullptr);
  std::string bytes = ReadHost(path);
  plat::testing::RemoveTree(folder);
  if (options.method != 0 && options.method != 8) {
    // minizip writes only stored and deflate entries: the method field of the local and the
    // central header is changed afterwards.
    const std::size_t local = bytes.find("PK\x03\x04");
    const std::size_t central = bytes.find("PK\x01\x02");
    // The method is at offset 8 of the local header (after signature, version and flags) and at
    // offset 10 of the central header (which also has version made by). It is little-endian, so
    // method 12 writes the bytes 0x0C, 0x00. Only the first header of each kind is patched.
    for (std::size_t at : {local + 8, central + 10}) {
      bytes[at] = static_cast<char>(options.method & 0xFF);
      bytes[at + 1] = static_cast<char>(options.method >> 8);
    }
  }
  return bytes;
}

// Each element is followed by a newline; the element names and their spelling are kept exactly as
// they stand here.
std::string ManifestEntry(const std::string& name, const std::string& version,
                          const std::string& url, const std::string& size_kb,
                          const std::string& zip_flag, const std::string& reg_flag) {
  return "<DownloadFileName>" + name + "</DownloadFileName>\n<DownloadFileVersion>" + version +
         "</DownloadFileVersion>\n<DownloadFileURL>" + url + "</DownloadFileURL>\n<DownloadFileSize>" +
         size_kb + "</DownloadFileSize>\n<DownloadFileLowwestVersion>1.0.0.0</DownloadFileLowwestVersion>\n" +
         "<DownloadFileZipFlag>" + zip_flag + "</DownloadFileZipFlag>\n<DownloadFileRegFlag>" + reg_flag +
         "</DownloadFileRegFlag>\n";
}

}  // namespace testing
}  // namespace vexaclient
