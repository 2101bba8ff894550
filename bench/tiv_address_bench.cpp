// The second-generation user picker's bulk add: a person double-clicks a department of N users
// and answers Yes, so the picker loads the department, fills the tree with one entry per user
// and adds every one of them to the selection with the duplicate test; OK then builds the
// result. The picker runs for real (modal dialog, scripted person, the directory test server
// over HTTPS on 127.0.0.1, answers made once and sent as they are).
//
// Beside it, in the same run, the fair baseline (`PlainPicker`): the same two HTTPS requests
// (root and department) through libcurl from the same server, the same bytes parsed by pugixml,
// two plain trees (the left one with the root's entries and the department's users, the right
// one with each user added once, found through an index by user id) and the same output string.
// Also `ReaderOnly` (the picker's answer reader alone) and `ParseOnly` (pugixml alone), to show
// where the time goes. Prints the ratio to the fair baseline and the growth from 1,000 users.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "addressbook/second/picker_inputs.h"
#include "addressbook/second/raw_data_provider.h"
#include "addressbook/second/server_settings.h"
#include "addressbook/testing/directory_server.h"
#include "bench/https_get.h"
#include "bench/median_reporter.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/test_certificates.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_path.h"

namespace {

using addressbook::testing::DirectoryRequest;
using addressbook::testing::DirectoryServer;
using addressbook::testing::Organisation;

constexpr int kSizes[] = {1000, 10000, 50000};

struct Site {
  std::unique_ptr<DirectoryServer> server;
  tivaddress::PickerInputs inputs;
  std::string department;  // the big department's name
  // What the picker asked, learnt from one run: the root's and the department's requests.
  std::vector<DirectoryRequest> requests;
};

struct Bench {
  plat::testing::FakeFrontEnd front_end;
  plat::testing::TestCertificates certificates;
  std::unique_ptr<plat::testing::TempMachine> machine;
  Site sites[3];
};

Bench* g_bench = nullptr;

Site& SiteFor(int users) {
  for (int i = 0; i < 3; ++i) {
    if (kSizes[i] == users) {
      return g_bench->sites[i];
    }
  }
  std::abort();
}

// Runs the picker once: the person double-clicks the department, answers Yes, and clicks OK.
bool RunPicker(Site& site, int users, std::string* result) {
  Bench& b = *g_bench;
  b.front_end.Reset();
  b.front_end.Script({"DoubleClick 1097 " + site.inputs.root_name + "/" +
                          plat::EscapeTreePathPart(site.department),
                      "Click 1"});
  b.front_end.box_answers = {plat::IDYES};
  int ended = tivaddress::RunUserPicker(site.inputs, result);
  return ended == plat::IDOK && result->size() >= static_cast<std::size_t>(users) * 20;
}

void MakeSite(int users) {
  addressbook::testing::OrganisationShape shape;
  shape.depth = 1;
  shape.breadth = 1;
  shape.users_per_unit = 1;
  shape.big_unit_users = users;
  shape.business_groups = 0;
  shape.personal_groups = 0;
  Site& site = SiteFor(users);
  site.server = std::make_unique<DirectoryServer>(
      Organisation::Generate(shape), addressbook::testing::DirectoryLogin{},
      g_bench->certificates.server_cert(), g_bench->certificates.server_key());
  site.server->KeepAnswers();
  if (!site.server->Start()) {
    std::fprintf(stderr, "the directory test server did not start\n");
    std::exit(1);
  }
  site.department = site.server->organisation().BigUnit()->name;
  site.inputs.settings =
      tivaddress::ServerSettingsFromPage(site.server->Url(), site.server->CookieArgument());
  std::string result;
  if (!RunPicker(site, users, &result)) {
    std::fprintf(stderr, "the picker did not add every user of %d\n", users);
    std::exit(1);
  }
  site.requests = site.server->Requests();
}

// --- The fair baseline's plain trees.
struct PlainNode {
  std::string text;
  std::string raw;
  std::vector<std::unique_ptr<PlainNode>> children;
};

// The value after "key=" in a raw string, up to the next ":".
std::string RawValue(const std::string& raw, const char* key) {
  const std::string needle = std::string(key) + "=";
  const std::size_t at = raw.find(needle);
  if (at == std::string::npos) {
    return "";
  }
  const std::size_t start = at + needle.size();
  const std::size_t end = raw.find(':', start);
  return raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The answer's entries as children of node.
bool PlainFill(const std::string& answer, PlainNode* node) {
  pugi::xml_document document;
  if (!document.load_buffer(answer.data(), answer.size())) {
    return false;
  }
  for (pugi::xml_node child : document.document_element().children()) {
    auto made = std::make_unique<PlainNode>();
    made->text = child.attribute("TEXT").value();
    made->raw = child.attribute("RAW").value();
    node->children.push_back(std::move(made));
  }
  return true;
}

std::string PlainPicker(const Site& site) {
  const std::string origin = "https://127.0.0.1:" + std::to_string(site.server->port());
  const std::string ca = g_bench->certificates.ca_file();
  PlainNode left;
  left.text = site.inputs.root_name;
  if (!PlainFill(bench::HttpsGet(origin + site.requests[0].target, ca,
                                 site.requests[0].cookie_header),
                 &left)) {
    return "";
  }
  PlainNode* department = nullptr;
  for (const auto& child : left.children) {
    if (child->text == site.department) {
      department = child.get();
    }
  }
  if (department == nullptr ||
      !PlainFill(bench::HttpsGet(origin + site.requests[1].target, ca,
                                 site.requests[1].cookie_header),
                 department)) {
    return "";
  }
  PlainNode right;
  std::unordered_set<std::string> chosen;
  std::size_t length = 0;
  for (const auto& user : department->children) {
    std::string usid = RawValue(user->raw, "USID");
    if (usid.empty() || !chosen.insert(std::move(usid)).second) {
      continue;
    }
    auto entry = std::make_unique<PlainNode>();
    entry->text = user->text + " " + RawValue(user->raw, "PATH");
    entry->raw = user->raw;
    length += entry->raw.size() + 1;
    right.children.push_back(std::move(entry));
  }
  std::string output;
  output.reserve(length);
  for (const auto& entry : right.children) {
    output += entry->raw;
    output += '|';
  }
  if (!output.empty()) {
    output.pop_back();
  }
  return output;
}

void BM_PickerExpandAddAll(benchmark::State& state, int users) {
  Site& site = SiteFor(users);
  for (auto _ : state) {
    std::string result;
    if (!RunPicker(site, users, &result)) {
      state.SkipWithError("the picker did not add every user");
      break;
    }
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_PlainPicker(benchmark::State& state, int users) {
  Site& site = SiteFor(users);
  std::string picker_result;
  RunPicker(site, users, &picker_result);
  for (auto _ : state) {
    std::string result = PlainPicker(site);
    if (result != picker_result) {
      state.SkipWithError("the baseline's output differs from the picker's");
      break;
    }
    benchmark::DoNotOptimize(result.data());
  }
}

std::string DepartmentAnswer(const Site& site) {
  int status = 0;
  return site.server->Answer(site.requests[1], &status);
}

void BM_ReaderOnly(benchmark::State& state, int users) {
  const std::string answer = DepartmentAnswer(SiteFor(users));
  for (auto _ : state) {
    tivaddress::CRawItemArray items;
    tivaddress::CDataProvider::ParseRawXml(answer, &items);
    if (items.size() != static_cast<std::size_t>(users)) {
      state.SkipWithError("the reader did not find every user");
      break;
    }
  }
}

void BM_ParseOnly(benchmark::State& state, int users) {
  const std::string answer = DepartmentAnswer(SiteFor(users));
  for (auto _ : state) {
    PlainNode node;
    if (!PlainFill(answer, &node) || node.children.size() != static_cast<std::size_t>(users)) {
      state.SkipWithError("the plain parse did not find every user");
      break;
    }
  }
}

std::string Sized(const char* name, int count) {
  return std::string(name) + "/" + std::to_string(count);
}

void PrintRatios(const bench::MedianReporter& reporter) {
  double picker_at_1000 = 0;
  double plain_at_1000 = 0;
  for (int count : kSizes) {
    const double picker = reporter.Seconds(Sized("PickerExpandAddAll", count));
    const double plain = reporter.Seconds(Sized("PlainPicker", count));
    if (picker <= 0 || plain <= 0) {
      continue;
    }
    std::printf("%6d users: picker %9.3f ms, fair baseline %8.3f ms: ratio %.2f (goal <= 3)%s",
                count, picker * 1e3, plain * 1e3, picker / plain,
                picker / plain <= 3 ? "" : "  MISSED");
    if (count == 1000) {
      picker_at_1000 = picker;
      plain_at_1000 = plain;
    } else if (picker_at_1000 > 0) {
      std::printf("; x%.1f the time at 1000 users for %dx the users (baseline x%.1f)",
                  picker / picker_at_1000, count / 1000, plain / plain_at_1000);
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
  bench.machine = std::make_unique<plat::testing::TempMachine>(
      services, "[inet]\nca_bundle=" + bench.certificates.ca_file() +
                    "\nmax_response_bytes=200000000\n");
  g_bench = &bench;
  for (int count : kSizes) {
    MakeSite(count);
    benchmark::RegisterBenchmark(Sized("PickerExpandAddAll", count).c_str(),
                                 BM_PickerExpandAddAll, count)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Sized("PlainPicker", count).c_str(), BM_PlainPicker, count)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Sized("ReaderOnly", count).c_str(), BM_ReaderOnly, count)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark(Sized("ParseOnly", count).c_str(), BM_ParseOnly, count)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  PrintRatios(reporter);
  benchmark::Shutdown();
  g_bench = nullptr;
  return 0;
}
