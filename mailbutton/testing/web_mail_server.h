// The web-mail server of the tests, the demo and the benchmark: HTTP or HTTPS (cpp-httplib) on
// 127.0.0.1. It keeps a mail's attachments: a multipart POST with Request "Add" stores the
// UploadFileName part, "Delete" removes the attachment CurAttachment names, and both answer with
// the list page of hidden inputs the control reads. GET /download/<alias> serves a stored
// attachment, and any path added with AddDownload serves its bytes with the headers given.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace dorvik {
namespace testing {

struct StoredAttachment {
  std::string file_name;  // as the upload named it (the client's full local path), GBK
  std::string alias;
  int index = 0;
  std::string bytes;
};

// What one exchange posted, as the server read it.
struct PostedForm {
  std::string request;         // "Add" or "Delete"
  std::vector<std::string> file_names;  // the FileName fields, in order
  std::vector<std::string> aliases;     // the FileAlias fields
  std::string cur_attachment;
  std::string upload_name;     // the file part's filename
  std::string content_type;    // the request's header
  std::string cookie;          // the request's Cookie header
};

class WebMailServer {
 public:
  // tls: serve HTTPS with this certificate and key (host paths, PEM); empty: plain HTTP.
  WebMailServer(const std::string& certificate_file = "", const std::string& key_file = "");
  ~WebMailServer();
  WebMailServer(const WebMailServer&) = delete;
  WebMailServer& operator=(const WebMailServer&) = delete;

  // Binds a free port of 127.0.0.1 and serves on a thread of its own; false when it cannot.
  bool Start();
  int port() const { return m_port; }
  // "http(s)://127.0.0.1:<port>/" + path.
  std::string Url(const std::string& path) const;

  // The attachment list the server holds now, and an attachment put there directly.
  std::vector<StoredAttachment> Attachments() const;
  void Store(const std::string& file_name, const std::string& bytes);
  std::vector<PostedForm> Posts() const;

  // path (with its leading "/") answers a GET with size bytes of a fixed pattern made as they
  // are sent (so a large download costs the server no memory) and these header lines.
  void AddDownload(const std::string& path, std::uint64_t size,
                   const std::vector<std::pair<std::string, std::string>>& headers);
  // The same with the given bytes.
  void AddDownload(const std::string& path, const std::string& bytes,
                   const std::vector<std::pair<std::string, std::string>>& headers);
  // path answers a GET with a page (text/html).
  void AddPage(const std::string& path, const std::string& html);
  // The byte at offset of the pattern AddDownload serves.
  static char PatternByte(std::uint64_t offset);
  int download_count() const;

  // The answer page: the hidden inputs of every attachment held.
  std::string ListPage() const;

 private:
  struct Download {
    std::uint64_t size = 0;
    bool pattern = true;
    std::string bytes;
    std::string content_type;
    std::vector<std::pair<std::string, std::string>> headers;
  };
  void Route();

  std::unique_ptr<httplib::Server> m_server;
  std::thread m_thread;
  int m_port = 0;
  bool m_tls = false;
  mutable std::mutex m_mutex;
  std::vector<StoredAttachment> m_attachments;
  std::vector<PostedForm> m_posts;
  std::map<std::string, Download> m_downloads;
  int m_next_alias = 1;
  int m_downloads_served = 0;
};

}  // namespace testing
}  // namespace dorvik
