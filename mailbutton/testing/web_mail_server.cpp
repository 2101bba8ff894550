// The web-mail server's routes. The list page carries every attachment as four hidden inputs,
// as the portal's web-mail pages do, inside an ordinary form.
#include "mailbutton/testing/web_mail_server.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>

namespace dorvik {
namespace testing {
namespace {

std::string NamePart(const std::string& path) {
  std::size_t cut = path.find_last_of("\\/");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Hidden(const char* name, const std::string& value) {
  return std::string("<input type=\"hidden\" name=\"") + name + "\" value=\"" + value + "\">\r\n";
}

}  // namespace

WebMailServer::WebMailServer(const std::string& certificate_file, const std::string& key_file) {
  if (!certificate_file.empty()) {
    m_server = std::make_unique<httplib::SSLServer>(certificate_file.c_str(), key_file.c_str());
    m_tls = true;
  } else {
    m_server = std::make_unique<httplib::Server>();
  }
  Route();
}

WebMailServer::~WebMailServer() {
  m_server->stop();
  if (m_thread.joinable()) {
    m_thread.join();
  }
}

bool WebMailServer::Start() {
  if (!m_server->is_valid()) {
    return false;
  }
  m_port = m_server->bind_to_any_port("127.0.0.1");
  if (m_port <= 0) {
    return false;
  }
  m_thread = std::thread([this] { m_server->listen_after_bind(); });
  while (!m_server->is_running()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string WebMailServer::Url(const std::string& path) const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + "/" +
         path;
}

std::vector<StoredAttachment> WebMailServer::Attachments() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_attachments;
}

void WebMailServer::Store(const std::string& file_name, const std::string& bytes) {
  std::lock_guard<std::mutex> lock(m_mutex);
  int number = m_next_alias++;
  m_attachments.push_back({file_name, "att" + std::to_string(number), number, bytes});
}

std::vector<PostedForm> WebMailServer::Posts() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_posts;
}

void WebMailServer::AddDownload(const std::string& path, std::uint64_t size,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_downloads[path] = Download{size, true, "", "application/octet-stream", headers};
}

void WebMailServer::AddDownload(const std::string& path, const std::string& bytes,
                                const std::vector<std::pair<std::string, std::string>>& headers) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_downloads[path] = Download{bytes.size(), false, bytes, "application/octet-stream", headers};
}

void WebMailServer::AddPage(const std::string& path, const std::string& html) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_downloads[path] = Download{html.size(), false, html, "text/html; charset=utf-8", {}};
}

namespace {

// One period of the download pattern, so a large body is sent by plain copies.
constexpr std::size_t kPatternPeriod = 1 << 16;

const char* PatternTable() {
  static const std::string* const table = [] {
    auto* made = new std::string(kPatternPeriod, '\0');
    std::uint32_t state = 12345;
    for (char& c : *made) {
      state = state * 1103515245u + 12345u;
      c = static_cast<char>(state >> 24);
    }
    return made;
  }();
  return table->data();
}

}  // namespace

char WebMailServer::PatternByte(std::uint64_t offset) {
  return PatternTable()[offset % kPatternPeriod];
}

int WebMailServer::download_count() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_downloads_served;
}

std::string WebMailServer::ListPage() const {
  std::string page = "<html><body><form name=\"attach\">\r\n";
  for (const StoredAttachment& attachment : m_attachments) {
    page += Hidden("FileName", attachment.file_name);
    page += Hidden("FileAlias", attachment.alias);
    page += Hidden("FileSize", std::to_string(attachment.bytes.size()));
    page += Hidden("FileIndex", std::to_string(attachment.index));
  }
  return page + "</form></body></html>\r\n";
}

void WebMailServer::Route() {
  m_server->Post(".*", [this](const httplib::Request& request, httplib::Response& response) {
    PostedForm form;
    form.request = request.get_file_value("Request").content;
    form.cur_attachment = request.get_file_value("CurAttachment").content;
    form.content_type = request.get_header_value("Content-Type");
    form.cookie = request.get_header_value("Cookie");
    auto names = request.files.equal_range("FileName");
    for (auto it = names.first; it != names.second; ++it) {
      form.file_names.push_back(it->second.content);
    }
    auto aliases = request.files.equal_range("FileAlias");
    for (auto it = aliases.first; it != aliases.second; ++it) {
      form.aliases.push_back(it->second.content);
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    if (form.request == "Add" && request.has_file("UploadFileName")) {
      httplib::MultipartFormData upload = request.get_file_value("UploadFileName");
      form.upload_name = upload.filename;
      int number = m_next_alias++;
      m_attachments.push_back({upload.filename, "att" + std::to_string(number), number,
                               upload.content});
    } else if (form.request == "Delete") {
      m_attachments.erase(std::remove_if(m_attachments.begin(), m_attachments.end(),
                                         [&](const StoredAttachment& attachment) {
                                           return attachment.alias == form.cur_attachment;
                                         }),
                          m_attachments.end());
    }
    m_posts.push_back(form);
    response.set_content(ListPage(), "text/html; charset=gb2312");
  });

  m_server->Get("/download/(.*)", [this](const httplib::Request& request,
                                         httplib::Response& response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const StoredAttachment& attachment : m_attachments) {
      if (attachment.alias == request.matches[1]) {
        ++m_downloads_served;
        response.set_header("Content-Disposition",
                            "attachment; filename=\"" + NamePart(attachment.file_name) + "\"");
        response.set_content(attachment.bytes, "application/octet-stream");
        return;
      }
    }
    response.status = 404;
  });

  m_server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto found = m_downloads.find(request.path);
    if (found == m_downloads.end()) {
      response.status = 404;
      return;
    }
    ++m_downloads_served;
    const Download download = found->second;
    for (const auto& header : download.headers) {
      response.set_header(header.first.c_str(), header.second);
    }
    if (!download.pattern) {
      response.set_content(download.bytes, download.content_type.c_str());
      return;
    }
    response.set_content_provider(
        download.size, "application/octet-stream",
        [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          std::size_t at = offset % kPatternPeriod;
          return sink.write(PatternTable() + at, std::min(length, kPatternPeriod - at));
        });
  });
}

}  // namespace testing
}  // namespace dorvik
