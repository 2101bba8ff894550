// Speed of the network helpers on 127.0.0.1 beside the curl command line doing the same in the
// same run: a 50 MB download through the channel helper, a 20 MB attachment upload through the
// mail button's multipart exchange; and a 10 MB directory answer parsed into records beside a
// plain pugixml parse of the same text. Each figure is the best of a few runs; the ratios are
// ours over the reference (goals: at most 1.3 for the transfers, at most 2 for the parse).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <pugixml.hpp>

#include "addressbook/common/data_provider.h"
#include "channel/http_request.h"
#include "mailbutton/attachment_exchange.h"
#include "platform/testing/raw_http_server.h"
#include "platform/testing/temp_machine.h"

namespace {

using plat::testing::CannedReply;
using plat::testing::Ending;
using plat::testing::HttpResponse;
using plat::testing::RawHttpServer;
using plat::testing::RecordedRequest;

constexpr int kRuns = 5;

double BestSeconds(const std::function<void()>& run) {
  double best = 1e30;
  for (int i = 0; i < kRuns; ++i) {
    auto start = std::chrono::steady_clock::now();
    run();
    std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = took.count() < best ? took.count() : best;
  }
  return best;
}

void RunCurl(const std::string& arguments) {
  std::string command = "curl -s -S --noproxy '*' -o /dev/null " + arguments;
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "curl failed: %s\n", command.c_str());
    std::exit(1);
  }
}

void Report(const char* name, double ours, double reference, const char* reference_name) {
  std::printf("%-22s ours %8.3f s   %-14s %8.3f s   ratio %.2f\n", name, ours, reference_name,
              reference, ours / reference);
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

int main() {
  plat::testing::TempMachine machine;

  {
    std::string body(50u << 20, 'd');
    RawHttpServer server([&body](const RecordedRequest&) {
      return CannedReply{HttpResponse(200, body), Ending::KeepAlive};
    });
    std::string port = std::to_string(server.port());
    double ours = BestSeconds([&] {
      vexaclient::CHttpRequest request;
      char* response = nullptr;
      int length = 0;
      if (!request.SendHttpRequest(vexaclient::FALSE, 1, "NONEPROXY", "127.0.0.1", port.c_str(), "/big",
                                   nullptr, 0, &response, &length, nullptr) ||
          length != static_cast<int>(body.size())) {
        std::fprintf(stderr, "download failed\n");
        std::exit(1);
      }
      delete[] response;
    });
    double curl = BestSeconds([&] { RunCurl("http://127.0.0.1:" + port + "/big"); });
    Report("download 50 MB", ours, curl, "curl");
  }

  {
    std::string file_bytes(20u << 20, 'u');
    std::string windows_path = "C:\\upload.bin";
    std::string host_path = machine.Host(windows_path);
    std::ofstream(host_path, std::ios::binary) << file_bytes;
    RawHttpServer server([](const RecordedRequest&) {
      return CannedReply{HttpResponse(200, "<html></html>"), Ending::KeepAlive};
    });
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/att.asp";
    double ours = BestSeconds([&] {
      dorvik::AttachmentExchange exchange;
      exchange.SetServerUrl(url);
      exchange.UploadAttachment(windows_path);
    });
    double curl = BestSeconds([&] {
      RunCurl("-H 'Expect:' -F Request=Add -F 'UploadFileName=@" + host_path +
              ";type=application/octet-stream' " + url);
    });
    Report("upload 20 MB multipart", ours, curl, "curl -F");
  }

  {
    std::string answer = DirectoryAnswer(10u << 20);
    std::size_t records = 0;
    double ours = BestSeconds([&] {
      addressbook::AddrRecordArray parsed;
      addressbook::CDataProvider::ParseXml(answer, &parsed);
      records = parsed.size();
    });
    std::size_t plain_count = 0;
    double plain = BestSeconds([&] {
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
    });
    if (records != plain_count) {
      std::fprintf(stderr, "record counts differ: %zu vs %zu\n", records, plain_count);
      return 1;
    }
    Report("parse 10 MB directory", ours, plain, "plain pugixml");
  }
  return 0;
}
