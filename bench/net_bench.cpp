// Speed of the network helpers on 127.0.0.1, each beside curl doing the same transfer, and a
// 10 MB directory answer parsed into records beside a plain pugixml parse of the same text.
// Two comparisons with curl: in-process, the helper beside libcurl's easy interface making the
// same transfer of the same bytes (both hold a downloaded body in memory, both stream an
// upload from the file), timed the same way; and as whole processes, the platform's transfer
// core in tools/vexa-net-fetch beside the curl program, both started with posix_spawn and
// reaped with wait4, which gives each one's peak memory too. Every figure is the median of
// kRuns runs; the ratios are ours over the reference (goals: at most 1.3 for the transfers and
// peak memory within 16 MB of curl's for streamed transfers, at most 2 for the parse).
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <httplib.h>
#include <pugixml.hpp>

#include "addressbook/common/data_provider.h"
#include "bench/smallest.h"
#include "http_common/large_block.h"
#include "channel/http_request.h"
#include "mailbutton/attachment_exchange.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr int kRuns = 5;

double MedianSeconds(const std::function<void()>& run, int runs = kRuns) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    times.push_back(took.count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "%s failed\n", what);
    std::exit(1);
  }
}

void Report(const std::string& name, double ours, double reference, const char* reference_name) {
  std::printf("%-28s ours %8.3f s   %-16s %8.3f s   ratio %.2f\n", name.c_str(), ours, reference_name,
              reference, ours / reference);
}

// A server that streams its answers from one small block and throws uploads away, so that it
// holds neither side's bytes and costs both sides the same.
class StreamingServer {
 public:
  explicit StreamingServer(std::size_t download_bytes) : m_block(1 << 16, 'd') {
    m_server.Get("/big", [this, download_bytes](const httplib::Request&, httplib::Response& res) {
      res.set_content_provider(
          download_bytes, "application/octet-stream",
          [this](std::size_t, std::size_t length, httplib::DataSink& sink) {
            return sink.write(m_block.data(), std::min(length, m_block.size()));
          });
    });
    auto swallow = [this](const httplib::Request& req, httplib::Response& res,
                          const httplib::ContentReader& reader) {
      m_uploaded_bytes = 0;
      auto count = [this](const char*, std::size_t n) {
        m_uploaded_bytes += n;
        return true;
      };
      if (req.is_multipart_form_data()) {
        reader([](const httplib::MultipartFormData&) { return true; }, count);
      } else {
        reader(count);
      }
      res.set_content("<html></html>", "text/html");
    };
    m_server.Post("/att.asp", swallow);
    m_server.Put("/put", swallow);
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
  }
  ~StreamingServer() {
    m_server.stop();
    m_thread.join();
  }
  std::string Url(const std::string& object) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + object;
  }
  int port() const { return m_port; }
  // Of the last upload.
  std::size_t uploaded_bytes() const { return m_uploaded_bytes; }

 private:
  std::atomic<std::size_t> m_uploaded_bytes{0};
  std::string m_block;
  httplib::Server m_server;
  int m_port = 0;
  std::thread m_thread;
};

// libcurl's easy interface making one transfer; the body of a GET goes into buffer (grown as
// it comes, the way the helpers hold it), a PUT or POST body is read from file as it is sent.
struct CurlTransfer {
  CURL* handle = nullptr;
  std::unique_ptr<char[]> body;  // the announced length, allocated as the helpers allocate it
  std::size_t body_size = 0;
  std::size_t body_capacity = 0;
  std::FILE* upload = nullptr;
  std::string upload_head;
  std::size_t head_sent = 0;
  std::string upload_tail;
  std::size_t tail_sent = 0;
};

// Holds the body in one block of the announced length, as the helpers do.
std::size_t KeepBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  std::size_t n = size * count;
  curl_off_t length = -1;
  if (!transfer->body &&
      curl_easy_getinfo(transfer->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) ==
          CURLE_OK &&
      length > 0) {
    transfer->body = http_common::NewLargeBlock(static_cast<std::size_t>(length));
    transfer->body_capacity = transfer->body ? static_cast<std::size_t>(length) : 0;
  }
  if (transfer->body_size + n > transfer->body_capacity) {
    return 0;
  }
  std::memcpy(transfer->body.get() + transfer->body_size, data, n);
  transfer->body_size += n;
  return n;
}

std::size_t DropBody(char*, std::size_t size, std::size_t count, void*) { return size * count; }

std::size_t ReadUpload(char* out, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<CurlTransfer*>(user);
  std::size_t room = size * count;
  if (transfer->head_sent < transfer->upload_head.size()) {
    std::size_t n = std::min(room, transfer->upload_head.size() - transfer->head_sent);
    std::memcpy(out, transfer->upload_head.data() + transfer->head_sent, n);
    transfer->head_sent += n;
    return n;
  }
  std::size_t got = std::fread(out, 1, room, transfer->upload);
  if (got > 0) {
    return got;
  }
  std::size_t n = std::min(room, transfer->upload_tail.size() - transfer->tail_sent);
  std::memcpy(out, transfer->upload_tail.data() + transfer->tail_sent, n);
  transfer->tail_sent += n;
  return n;
}

// Returns the bytes held.
std::size_t CurlGet(const std::string& url) {
  CurlTransfer transfer;
  CURL* h = curl_easy_init();
  transfer.handle = h;
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, 102400L);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &KeepBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  Check(curl_easy_perform(h) == CURLE_OK, "libcurl download");
  curl_easy_cleanup(h);
  return transfer.body_size;
}

// POSTs head, the file's bytes and tail as one multipart body.
void CurlPost(const std::string& url, const std::string& boundary, const std::string& head,
              const std::string& path, const std::string& tail, std::size_t total_bytes) {
  CurlTransfer transfer;
  transfer.upload_head = head;
  transfer.upload_tail = tail;
  transfer.upload = std::fopen(path.c_str(), "rb");
  Check(transfer.upload != nullptr, "open upload file");
  CURL* h = curl_easy_init();
  curl_slist* headers = curl_slist_append(nullptr, "Expect:");
  std::string type = "Content-Type: multipart/form-data; boundary=" + boundary;
  headers = curl_slist_append(headers, type.c_str());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(h, CURLOPT_POST, 1L);
  curl_easy_setopt(h, CURLOPT_READFUNCTION, &ReadUpload);
  curl_easy_setopt(h, CURLOPT_READDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total_bytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &DropBody);
  Check(curl_easy_perform(h) == CURLE_OK, "libcurl upload");
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  std::fclose(transfer.upload);
}

struct ProcessRun {
  double seconds = 0;
  long peak_kb = 0;
};

// Starts the measured programs from a small process forked at the start of main. A child's
// peak memory (ru_maxrss) counts the memory of the process it was started from, because exec
// keeps the high-water mark of the memory it replaces; started from this process, which holds
// 200 MB bodies, every child would show that. Commands go down one pipe as NUL-separated
// arguments ending in an empty one; each run's time and peak memory come back up another.
class Launcher {
 public:
  Launcher() {
    int down[2];
    int up[2];
    Check(pipe(down) == 0 && pipe(up) == 0, "pipe");
    m_pid = fork();
    Check(m_pid >= 0, "fork");
    if (m_pid == 0) {
      close(down[1]);
      close(up[0]);
      Serve(down[0], up[1]);
      _exit(0);
    }
    close(down[0]);
    close(up[1]);
    m_down = down[1];
    m_up = up[0];
  }
  ~Launcher() {
    close(m_down);
    close(m_up);
    waitpid(m_pid, nullptr, 0);
  }

  // Runs argv once with VEXA_MACHINE set to machine_root.
  ProcessRun Run(const std::vector<std::string>& argv, const std::string& machine_root) {
    std::string message = machine_root + '\0';
    for (const std::string& arg : argv) {
      message += arg + '\0';
    }
    message += '\0';
    Check(write(m_down, message.data(), message.size()) == static_cast<ssize_t>(message.size()),
          "launcher write");
    ProcessRun run;
    Check(read(m_up, &run, sizeof(run)) == static_cast<ssize_t>(sizeof(run)), argv[0].c_str());
    Check(run.seconds >= 0, argv[0].c_str());
    return run;
  }

 private:
  static void Serve(int in, int out) {
    std::string pending;
    char buffer[4096];
    while (true) {
      std::size_t end;
      while ((end = pending.find(std::string("\0\0", 2))) == std::string::npos) {
        ssize_t got = read(in, buffer, sizeof(buffer));
        if (got <= 0) {
          return;
        }
        pending.append(buffer, static_cast<std::size_t>(got));
      }
      std::vector<std::string> words;
      for (std::size_t at = 0; at <= end; at = pending.find('\0', at) + 1) {
        words.push_back(pending.c_str() + at);
      }
      pending.erase(0, end + 2);
      ProcessRun run = Spawn(words);
      if (write(out, &run, sizeof(run)) != static_cast<ssize_t>(sizeof(run))) {
        return;
      }
    }
  }

  static ProcessRun Spawn(const std::vector<std::string>& words) {
    std::string machine = "VEXA_MACHINE=" + words[0];
    std::string path = "PATH=/usr/bin:/bin";
    char* env[] = {&machine[0], &path[0], nullptr};
    std::vector<char*> args;
    for (std::size_t i = 1; i < words.size(); ++i) {
      args.push_back(const_cast<char*>(words[i].c_str()));
    }
    args.push_back(nullptr);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    ProcessRun run{-1, 0};
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env) != 0) {
      return run;
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return run;
    }
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    return ProcessRun{took.count(), usage.ru_maxrss};
  }

  pid_t m_pid = -1;
  int m_down = -1;
  int m_up = -1;
};

// The median time of kRuns runs and the largest peak memory.
ProcessRun RunProcess(Launcher& launcher, const std::vector<std::string>& argv,
                      const std::string& machine_root) {
  std::vector<double> times;
  long peak_kb = 0;
  for (int i = 0; i < kRuns; ++i) {
    ProcessRun run = launcher.Run(argv, machine_root);
    times.push_back(run.seconds);
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  std::sort(times.begin(), times.end());
  return ProcessRun{times[times.size() / 2], peak_kb};
}

void ReportProcesses(const std::string& name, const ProcessRun& ours, const ProcessRun& curl) {
  std::printf("%-28s ours %8.3f s %7.1f MB   curl %8.3f s %7.1f MB   ratio %.2f, %+.1f MB\n",
              name.c_str(), ours.seconds, ours.peak_kb / 1024.0, curl.seconds, curl.peak_kb / 1024.0,
              ours.seconds / curl.seconds, (ours.peak_kb - curl.peak_kb) / 1024.0);
}

std::string SelfFolder() {
  char path[4096] = {};
  ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
  std::string self(path, n > 0 ? static_cast<std::size_t>(n) : 0);
  return self.substr(0, self.rfind('/'));
}

std::string DirectoryAnswer(std::size_t bytes) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<root>";
  for (int i = 0; xml.size() < bytes; ++i) {
    std::string n = std::to_string(i);
    xml += "<item TEXT=\"\xd5\xc5\xc8\xfd" + n + "\" GPNM=\"\xb2\xbf\xc3\xc5\" GPID=\"00000" + n +
           "\" LEAF=\"1\" UNTP=\"A\" USNM=\"user" + n + "\" USID=\"" + n + "\" EMAD=\"u" + n +
           "@example.com\" CTID=\"1\" MOBL=\"1390000" + n + "\"/>\r\n";
  }
  return xml + "</root>";
}

}  // namespace

int main(int argc, char** argv) {
  const bool smallest = bench::TakeSmallest(&argc, argv);
  Launcher launcher;  // before anything grows this process
  const std::size_t kDirectoryBytes = smallest ? 64u << 10 : 10u << 20;
  // The parse first, while the heap is the process's own: after the 200 MB transfers the C
  // library hands the parse's large blocks back to the system after every run.
  {
    std::string answer = DirectoryAnswer(kDirectoryBytes);
    std::size_t records = 0;
    auto parse_ours = [&] {
      addressbook::AddrRecordArray parsed;
      addressbook::CDataProvider::ParseXml(answer, &parsed);
      records = parsed.size();
    };
    std::size_t plain_count = 0;
    auto parse_plain = [&] {
      pugi::xml_document document;
      document.load_buffer(answer.data(), answer.size());
      plain_count = 0;
      static const char* const kNames[] = {"TEXT", "GPNM", "GPID", "LEAF", "UNTP",
                                           "USNM", "USID", "EMAD", "CTID", "MOBL"};
      std::string fields[10];
      for (pugi::xml_node child : document.document_element().children()) {
        for (int i = 0; i < 10; ++i) {
          fields[i] = child.attribute(kNames[i]).value();
        }
        plain_count += child.attribute("USNM") ? 1 : 0;
      }
    };
    // Timed the same way, twice. Warm: each side once untimed, then its runs one after the
    // other, so that neither pays for the first touch of fresh memory (on this host a first parse
    // of 10 MB can take ten times as long as the next, nearly all of it page faults). In turns:
    // one run of each side after the other, so each finds the heap as the other left it and both
    // pay their page faults, as a process that parses now and then does.
    parse_ours();
    const double ours = MedianSeconds(parse_ours);
    parse_plain();
    const double plain = MedianSeconds(parse_plain);
    std::vector<double> ours_times;
    std::vector<double> plain_times;
    for (int i = 0; i < kRuns; ++i) {
      ours_times.push_back(MedianSeconds(parse_ours, 1));
      plain_times.push_back(MedianSeconds(parse_plain, 1));
    }
    std::sort(ours_times.begin(), ours_times.end());
    std::sort(plain_times.begin(), plain_times.end());
    if (records != plain_count) {
      std::fprintf(stderr, "record counts differ: %zu vs %zu\n", records, plain_count);
      return 1;
    }
    Report("parse " + bench::SizeText(kDirectoryBytes) + " directory, warm", ours, plain, "plain pugixml");
    Report("parse " + bench::SizeText(kDirectoryBytes) + " dir., in turns", ours_times[kRuns / 2], plain_times[kRuns / 2],
           "plain pugixml");
  }
  plat::testing::TempMachine machine;
  const std::size_t kDownloadBytes = smallest ? 1u << 20 : 200u << 20;
  const std::size_t kUploadBytes = kDownloadBytes;
  StreamingServer server(kDownloadBytes);
  std::string port = std::to_string(server.port());

  std::string windows_path = "C:\\upload.bin";
  std::string host_path = machine.Host(windows_path);
  {
    std::ofstream file(host_path, std::ios::binary);
    std::string block(1 << 20, 'u');
    for (std::size_t i = 0; i < (kUploadBytes >> 20); ++i) {
      file << block;
    }
  }
  {
    std::string fetch = SelfFolder() + "/../tools/net_fetch/vexa-net-fetch";
    ProcessRun ours_get = RunProcess(
        launcher, {fetch, "get", server.Url("/big"), "Z:\\dev\\null"}, machine.root());
    ProcessRun curl_get = RunProcess(
        launcher, {"curl", "-s", "-S", "--noproxy", "*", "-o", "/dev/null", server.Url("/big")},
        machine.root());
    ReportProcesses("download " + bench::SizeText(kDownloadBytes) + ", processes", ours_get, curl_get);
    ProcessRun ours_put =
        RunProcess(launcher, {fetch, "put", server.Url("/put"), windows_path}, machine.root());
    ProcessRun curl_put =
        RunProcess(launcher,
                   {"curl", "-s", "-S", "--noproxy", "*", "-H", "Expect:", "-T", host_path, "-o",
                    "/dev/null", server.Url("/put")},
                   machine.root());
    ReportProcesses("upload " + bench::SizeText(kUploadBytes) + ", processes", ours_put, curl_put);
  }

  {
    double ours = MedianSeconds([&] {
      vexaclient::CHttpRequest request;
      char* response = nullptr;
      int length = 0;
      Check(request.SendHttpRequest(vexaclient::FALSE, 1, "NONEPROXY", "127.0.0.1", port.c_str(),
                                    "/big", nullptr, 0, &response, &length, nullptr) &&
                length == static_cast<int>(kDownloadBytes),
            "helper download");
      delete[] response;
    });
    double curl = MedianSeconds(
        [&] { Check(CurlGet(server.Url("/big")) == kDownloadBytes, "libcurl download"); });
    Report("download " + bench::SizeText(kDownloadBytes) + ", in-process", ours, curl, "libcurl");
  }

  {
    std::string url = server.Url("/att.asp");
    double ours = MedianSeconds([&] {
      dorvik::AttachmentExchange exchange;
      exchange.SetServerUrl(url);
      Check(exchange.UploadAttachment(windows_path) && server.uploaded_bytes() >= kUploadBytes,
            "helper upload");
    });
    // The same multipart body: the helper's head and tail around the file.
    std::string boundary = dorvik::AttachmentExchange::UploadBoundary();
    std::string tail = "\r\n--" + boundary + "--\r\n";
    std::string head_and_tail = dorvik::AttachmentExchange().UploadBody(boundary, windows_path, "");
    std::string head = head_and_tail.substr(0, head_and_tail.size() - tail.size());
    double curl = MedianSeconds([&] {
      CurlPost(url, boundary, head, host_path, tail, head_and_tail.size() + kUploadBytes);
      Check(server.uploaded_bytes() >= kUploadBytes, "libcurl upload");
    });
    Report("upload " + bench::SizeText(kUploadBytes) + ", in-process", ours, curl, "libcurl");
  }

  return 0;
}
