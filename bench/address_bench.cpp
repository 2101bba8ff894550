// The user picker expanding one department of N users and adding them all (a double click and
// Yes, each add with the duplicate check) to its result list, through the dialog, the scripted
// front-end and the HTTPS directory test server; beside a plain pugixml parse of the same answer
// bytes plus inserting the same texts into a vector. Prints the ratio at each size and the
// growth from size to size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "addressbook/first/user_addr_dialog.h"
#include "addressbook/testing/directory_server.h"
#include "bench/median_reporter.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_certificates.h"
#include "platform/text/gbk.h"
#include "platform/ui/tree_path.h"

namespace {

using addressbook::testing::DirectoryLogin;
using addressbook::testing::DirectoryRequest;
using addressbook::testing::DirectoryServer;
using addressbook::testing::Organisation;
using addressbook::testing::OrganisationShape;

const int kSizes[] = {1000, 10000, 50000};

struct World {
  plat::testing::TestCertificates certificates;
  std::unique_ptr<plat::testing::TempMachine> machine;
  std::map<int, std::unique_ptr<DirectoryServer>> servers;
  std::map<int, std::string> answers;  // the department's answer bytes
};

World* g_world = nullptr;

void MakeWorld() {
  g_world = new World;
  g_world->machine = std::make_unique<plat::testing::TempMachine>(
      plat::MachineServices{}, "[frontend]\nscript=script.txt\n[inet]\nca_bundle=" +
                                   g_world->certificates.ca_file() +
                                   "\nmax_response_bytes=200000000\n");
  for (int size : kSizes) {
    OrganisationShape shape;
    shape.depth = 1;
    shape.breadth = 1;
    shape.users_per_unit = 1;
    shape.big_unit_users = size;
    shape.business_groups = 0;
    shape.personal_groups = 0;
    auto server = std::make_unique<DirectoryServer>(Organisation::Generate(shape),
                                                    DirectoryLogin{},
                                                    g_world->certificates.server_cert(),
                                                    g_world->certificates.server_key());
    server->Start();
    DirectoryRequest request;
    request.function = "GetUserOfOrgGroup";
    request.params = {{"GPID", server->organisation().BigUnit()->id},
                      {"OA.USID", "u000001"},
                      {"OA.SNID", "S-7f3a"},
                      {"VERIFY", ""}};
    request.cookie_header = "OA.USID=u000001; OA.SNID=S-7f3a";
    int status = 0;
    g_world->answers[size] = server->Answer(request, &status);
    g_world->servers[size] = std::move(server);
  }
}

void BM_PickerExpandAndAddAll(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  DirectoryServer& server = *g_world->servers[size];
  const std::string root = g_world->machine->root();
  const std::string script =
      "Dialog 207\nDoubleClick 1097 QRN机构/" +
      plat::EscapeTreePathPart(server.organisation().BigUnit()->name) +
      "\nMessageBox IDYES\nClick 1\n";
  std::ofstream(root + "/script.txt") << plat::GbkToUtf8(script);
  addressbook::ConnectionSettings settings;
  settings.server = "127.0.0.1";
  settings.port = std::to_string(server.port());
  settings.cookie_value = "u000001*S-7f3a";
  for (auto _ : state) {
    std::remove((root + "/run/frontend.pos").c_str());
    std::remove((root + "/run/frontend.log").c_str());
    addressbook::CUserAddrDlg dialog(settings, nullptr);
    dialog.DoModal();
    const std::size_t entries = plat::GbkSplit(dialog.m_strResult, '|').size();
    if (entries != static_cast<std::size_t>(size)) {
      state.SkipWithError("not every user was added");
      break;
    }
    benchmark::DoNotOptimize(dialog.m_strResult.data());
  }
}

void BM_PlainParseAndVector(benchmark::State& state) {
  const std::string& answer = g_world->answers[static_cast<int>(state.range(0))];
  for (auto _ : state) {
    pugi::xml_document document;
    document.load_buffer(answer.data(), answer.size(), pugi::parse_default, pugi::encoding_latin1);
    std::vector<std::string> texts;
    for (pugi::xml_node child : document.document_element().children()) {
      texts.push_back(std::string(child.attribute("TEXT").value()) + " " +
                      child.attribute("GPNM").value());
    }
    benchmark::DoNotOptimize(texts.data());
  }
}

BENCHMARK(BM_PickerExpandAndAddAll)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainParseAndVector)->Arg(1000)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MakeWorld();
  bench::MedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nPicker against plain parse + vector (goal: within 3x), and growth:\n");
  double previous = 0;
  int previous_size = 0;
  for (int size : kSizes) {
    const std::string arg = "/" + std::to_string(size);
    const double ours = reporter.Seconds("BM_PickerExpandAndAddAll" + arg);
    const double plain = reporter.Seconds("BM_PlainParseAndVector" + arg);
    if (ours > 0 && plain > 0) {
      std::printf("  %6d users: picker %.1f ms, plain %.2f ms, ratio %.1fx", size, ours * 1e3,
                  plain * 1e3, ours / plain);
      if (previous > 0) {
        std::printf(", growth %.1fx for %.1fx the users", ours / previous,
                    static_cast<double>(size) / previous_size);
      }
      std::printf("\n");
    }
    previous = ours;
    previous_size = size;
  }
  benchmark::Shutdown();
  delete g_world;
  return 0;
}
