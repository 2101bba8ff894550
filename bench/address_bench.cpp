// The first-generation user picker expanding one department of N users and adding them all (a
// double click and Yes, each add with the duplicate check), then OK: the dialog, the scripted
// person and the HTTPS directory test server (answers made once and sent as they are).
//
// Beside it, in the same run, the fair baseline (`PlainPicker`): the same four HTTPS requests
// (the three roots and the department) through libcurl from the same server, each answer parsed
// by pugixml as its bytes stand, and a list: the department's users as the
// picker writes them, joined by "|". Prints the ratio at each size and the growth.
#include <benchmark/benchmark.h>

#include <pugixml.hpp>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "addressbook/first/user_addr_dialog.h"
#include "addressbook/testing/directory_server.h"
#include "bench/https_get.h"
#include "bench/median_reporter.h"
#include "platform/testing/dialog_test_support.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "platform/ui/tree_path.h"

namespace {

using addressbook::testing::DirectoryLogin;
using addressbook::testing::DirectoryRequest;
using addressbook::testing::DirectoryServer;
using addressbook::testing::Organisation;
using addressbook::testing::OrganisationShape;

const int kSizes[] = {1000, 10000, 50000};

struct Site {
  std::unique_ptr<DirectoryServer> server;
  addressbook::ConnectionSettings settings;
  std::vector<DirectoryRequest> requests;  // the picker's four, learnt from one run
  std::string result;                      // the picker's list
};

struct World {
  plat::testing::FakeFrontEnd front_end;
  plat::testing::TestCertificates certificates;
  std::unique_ptr<plat::testing::TempMachine> machine;
  std::map<int, Site> sites;
};

World* g_world = nullptr;

bool RunPicker(Site& site, int size, std::string* result) {
  World& w = *g_world;
  w.front_end.Reset();
  w.front_end.Script({"DoubleClick 1097 QRN机构/" +
                          plat::EscapeTreePathPart(site.server->organisation().BigUnit()->name),
                      "Click 1"});
  w.front_end.box_answers = {plat::IDYES};
  addressbook::CUserAddrDlg dialog(site.settings, nullptr);
  if (dialog.DoModal() != plat::IDOK) {
    return false;
  }
  *result = std::move(dialog.m_strResult);
  // The exact count of entries is checked once, outside the timed runs (see MakeWorld).
  return result->size() >= static_cast<std::size_t>(size) * 20;
}

void MakeWorld() {
  g_world = new World;
  plat::MachineServices services;
  services.front_end = &g_world->front_end;
  g_world->machine = std::make_unique<plat::testing::TempMachine>(
      services, "[inet]\nca_bundle=" + g_world->certificates.ca_file() +
                    "\nmax_response_bytes=200000000\n");
  for (int size : kSizes) {
    OrganisationShape shape;
    shape.depth = 1;
    shape.breadth = 1;
    shape.users_per_unit = 1;
    shape.big_unit_users = size;
    shape.business_groups = 0;
    shape.personal_groups = 0;
    Site& site = g_world->sites[size];
    site.server = std::make_unique<DirectoryServer>(Organisation::Generate(shape),
                                                    DirectoryLogin{},
                                                    g_world->certificates.server_cert(),
                                                    g_world->certificates.server_key());
    site.server->KeepAnswers();
    if (!site.server->Start()) {
      std::fprintf(stderr, "the directory test server did not start\n");
      std::exit(1);
    }
    site.settings.server = "127.0.0.1";
    site.settings.port = std::to_string(site.server->port());
    site.settings.cookie_value = site.server->CookieArgument();
    if (!RunPicker(site, size, &site.result) ||
        plat::GbkSplit(site.result, '|').size() != static_cast<std::size_t>(size)) {
      std::fprintf(stderr, "the picker did not add every user of %d\n", size);
      std::exit(1);
    }
    site.requests = site.server->Requests();
  }
}

// The fair baseline: the picker's four requests, each answer parsed, and the department's users
// listed as the picker lists them (name, id, department, its id, mail, mobile, staff number,
// image), joined by "|".
std::string PlainPicker(const Site& site) {
  const std::string origin = "https://127.0.0.1:" + std::to_string(site.server->port());
  const std::string department_id = site.server->organisation().BigUnit()->id;
  const std::string department_name = site.server->organisation().BigUnit()->name;
  std::string list;
  for (const DirectoryRequest& request : site.requests) {
    const std::string answer =
        bench::HttpsGet(origin + request.target, g_world->certificates.ca_file(),
                        request.cookie_header);
    pugi::xml_document document;
    if (!document.load_buffer(answer.data(), answer.size())) {
      return "";
    }
    if (request.function != "GetUserOfOrgGroup") {
      continue;
    }
    list.reserve(answer.size());
    for (pugi::xml_node child : document.document_element().children()) {
      if (!list.empty()) {
        list += '|';
      }
      for (const char* name : {"USNM", "USID"}) {
        list += child.attribute(name).value();
        list += ':';
      }
      list += department_name + ":" + department_id + ":";
      for (const char* name : {"EMAD", "MOBL", "CTID"}) {
        list += child.attribute(name).value();
        list += ':';
      }
      list += '3';
    }
  }
  return list;
}

void BM_PickerExpandAndAddAll(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  Site& site = g_world->sites[size];
  for (auto _ : state) {
    std::string result;
    if (!RunPicker(site, size, &result)) {
      state.SkipWithError("not every user was added");
      break;
    }
    benchmark::DoNotOptimize(result.data());
  }
}

void BM_PlainPicker(benchmark::State& state) {
  const Site& site = g_world->sites[static_cast<int>(state.range(0))];
  for (auto _ : state) {
    std::string list = PlainPicker(site);
    if (list != site.result) {
      state.SkipWithError("the baseline's list differs from the picker's");
      break;
    }
    benchmark::DoNotOptimize(list.data());
  }
}

BENCHMARK(BM_PickerExpandAndAddAll)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainPicker)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeWorld();
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The CPU times are the benchmark thread's: the picker's work and the baseline's parse and
  // list, without the test server's thread, and less disturbed by a loaded host than the wall
  // clock, on which both sides wait for the same four TLS handshakes.
  std::printf("\nPicker against the fair baseline (goal: within 3x), and growth:\n");
  double previous = 0;
  double previous_cpu = 0;
  int previous_size = 0;
  for (int size : kSizes) {
    const std::string arg = "/" + std::to_string(size);
    const double ours = reporter.Seconds("BM_PickerExpandAndAddAll" + arg);
    const double plain = reporter.Seconds("BM_PlainPicker" + arg);
    const double ours_cpu = reporter.CpuSeconds("BM_PickerExpandAndAddAll" + arg);
    const double plain_cpu = reporter.CpuSeconds("BM_PlainPicker" + arg);
    if (ours > 0 && plain > 0 && plain_cpu > 0) {
      const bool met = ours / plain <= 3 && ours_cpu / plain_cpu <= 3;
      std::printf("  %6d users: picker %.1f ms (CPU %.1f), fair baseline %.2f ms (CPU %.1f), "
                  "ratio %.2f (CPU %.2f)%s",
                  size, ours * 1e3, ours_cpu * 1e3, plain * 1e3, plain_cpu * 1e3, ours / plain,
                  ours_cpu / plain_cpu, met ? "" : "  MISSED");
      if (previous > 0 && previous_cpu > 0) {
        std::printf(", growth %.1fx (CPU %.1fx) for %.1fx the users", ours / previous,
                    ours_cpu / previous_cpu, static_cast<double>(size) / previous_size);
      }
      std::printf("\n");
    }
    previous = ours;
    previous_cpu = ours_cpu;
    previous_size = size;
  }
  benchmark::Shutdown();
  delete g_world;
  return 0;
}
