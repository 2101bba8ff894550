// The second-generation user picker's bulk add: a person double-clicks a department of N users
// and answers Yes, so the picker loads the department's answer, fills the tree with one entry
// per user and adds every one of them to the selection with the duplicate test. The picker runs
// for real (modal dialog, scripted person, the directory answer over HTTP from 127.0.0.1).
// Beside it, in the same run: a plain pugixml parse of the same answer bytes with the two
// attributes of every entry copied into a vector, and the transfer of those bytes alone. It
// prints the ratio to the plain parse and the growth from 1,000 to 10,000 and 50,000 users.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "addressbook/common/directory_http.h"
#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/raw_data_provider.h"
#include "addressbook/second/server_settings.h"
#include "addressbook/testing/directory_server.h"
#include "bench/median_reporter.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/raw_http_server.h"
#include "platform/ui/message_box.h"

namespace {

using addressbook::testing::DirectoryRequest;
using addressbook::testing::DirectoryServer;
using addressbook::testing::Organisation;

constexpr int kSizes[] = {1000, 10000, 50000};

// The big department's answer as the directory test server gives it, and a root that holds
// only that department.
struct Answers {
  std::string root;
  std::string department;
};

Answers MakeAnswers(int users) {
  addressbook::testing::OrganisationShape shape;
  shape.depth = 1;
  shape.breadth = 1;
  shape.users_per_unit = 1;
  shape.big_unit_users = users;
  Organisation org = Organisation::Generate(shape);
  const std::string id = org.BigUnit()->id;
  DirectoryServer server(org, addressbook::testing::DirectoryLogin{}, "", "");
  DirectoryRequest request;
  request.function = "GetUserOfOrgGroup";
  request.params = {{"OrgID", id}, {"Filter", ""}, {"OA.USID", "u000001"},
                    {"OA.SNID", "S-7f3a"}, {"VERIFY", ""}};
  request.cookie_header = "OA.USID=u000001; OA.SNID=S-7f3a";
  int status = 0;
  Answers answers;
  answers.department = server.Answer(request, &status);
  answers.root = "<list><i RAW=\"ORGID=" + id + ":TEXT=big:LEAF=1\" TEXT=\"big\"/></list>";
  return answers;
}

struct Bench {
  plat::testing::FakeFrontEnd front_end;
  std::unique_ptr<plat::testing::TempMachine> machine;
  Answers answers;
  std::unique_ptr<plat::testing::RawHttpServer> server;
  tivaddress::PickerInputs inputs;
};

Bench* g_bench = nullptr;

void Serve(int users) {
  Bench& b = *g_bench;
  b.answers = MakeAnswers(users);
  b.server = std::make_unique<plat::testing::RawHttpServer>(
      [](const plat::testing::RecordedRequest& request) {
        bool root = request.request_line.find("OrgID=100001") != std::string::npos;
        return plat::testing::CannedReply{plat::testing::HttpResponse(
            200, root ? g_bench->answers.root : g_bench->answers.department)};
      });
  b.inputs.settings = tivaddress::ServerSettingsFromPage(
      "http://127.0.0.1:" + std::to_string(b.server->port()) + "/dir/page.aspx", "u*s|v");
}

void BM_PickerExpandAddAll(benchmark::State& state, int users) {
  Serve(users);
  Bench& b = *g_bench;
  for (auto _ : state) {
    b.front_end.Reset();
    b.front_end.Script({"DoubleClick 1097 QRN全行/big", "Click 1"});
    b.front_end.box_answers = {plat::IDYES};
    std::string result;
    int ended = tivaddress::RunUserPicker(b.inputs, &result);
    if (ended != plat::IDOK || result.size() < static_cast<std::size_t>(users) * 20) {
      state.SkipWithError("the picker did not add every user");
      break;
    }
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_ParseBaseline(benchmark::State& state, int users) {
  Answers answers = MakeAnswers(users);
  for (auto _ : state) {
    pugi::xml_document document;
    pugi::xml_parse_result parsed =
        document.load_buffer(answers.department.data(), answers.department.size());
    std::vector<std::pair<std::string, std::string>> entries;
    for (pugi::xml_node child : document.document_element().children()) {
      entries.emplace_back(child.attribute("RAW").value(), child.attribute("TEXT").value());
    }
    if (!parsed || entries.size() != static_cast<std::size_t>(users)) {
      state.SkipWithError("the plain parse did not find every user");
      break;
    }
    benchmark::DoNotOptimize(entries.data());
  }
}

void BM_ReaderOnly(benchmark::State& state, int users) {
  Answers answers = MakeAnswers(users);
  for (auto _ : state) {
    tivaddress::CRawItemArray items;
    tivaddress::CDataProvider::ParseRawXml(answers.department, &items);
    if (items.size() != static_cast<std::size_t>(users)) {
      state.SkipWithError("the reader did not find every user");
      break;
    }
  }
}

void BM_TransferOnly(benchmark::State& state, int users) {
  Serve(users);
  for (auto _ : state) {
    char* buffer = nullptr;
    unsigned int length = 0;
    int result = addressbook::GetProviderData(g_bench->inputs.settings, "dir/page.aspx?OrgID=x",
                                              &buffer, &length);
    delete[] buffer;
    if (result != 0) {
      state.SkipWithError("the transfer failed");
      break;
    }
  }
}

std::string Sized(const char* name, int count) {
  return std::string(name) + "/" + std::to_string(count);
}

void PrintRatios(const bench::MedianReporter& reporter) {
  double picker_at_1000 = 0;
  for (int count : kSizes) {
    const double picker = reporter.Seconds(Sized("PickerExpandAddAll", count));
    const double plain = reporter.Seconds(Sized("ParseBaseline", count));
    const double transfer = reporter.Seconds(Sized("TransferOnly", count));
    if (picker <= 0 || plain <= 0) {
      continue;
    }
    std::printf("%6d users: picker %9.3f ms, plain parse %8.3f ms: ratio %.2f (goal <= 3)%s;"
                " transfer alone %.3f ms",
                count, picker * 1e3, plain * 1e3, picker / plain, picker / plain <= 3 ? "" : "  MISSED",
                transfer * 1e3);
    if (count == 1000) {
      picker_at_1000 = picker;
    } else if (picker_at_1000 > 0) {
      std::printf("; x%.1f the time at 1000 users (%dx the users)", picker / picker_at_1000,
                  count / 1000);
    }
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  Bench bench;
  plat::MachineServices services;
  services.front_end = &bench.front_end;
  bench.machine = std::make_unique<plat::testing::TempMachine>(services);
  g_bench = &bench;
  for (int count : kSizes) {
    benchmark::RegisterBenchmark(Sized("PickerExpandAddAll", count).c_str(),
                                 BM_PickerExpandAddAll, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ParseBaseline", count).c_str(), BM_ParseBaseline, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("ReaderOnly", count).c_str(), BM_ReaderOnly, count)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(Sized("TransferOnly", count).c_str(), BM_TransferOnly, count)
        ->Unit(benchmark::kMillisecond);
  }
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  g_bench = nullptr;
  return 0;
}
