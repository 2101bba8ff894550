// The mail button's downloads from the web-mail server on 127.0.0.1 beside the curl program doing
// the same: one attachment of 200 MB saved to a file, and a folder download of 100 attachments
// of 1 MB each. Both sides are processes started the same way (posix_spawn, reaped with wait4,
// which gives each one's peak memory) writing into the same folder of the machine: ours is this
// program run as a child on the machine, through the control's own download code (one file:
// DownloadToFile as after the save-as dialog; the folder: DownloadAllToFolder, its closing
// message answered by the machine's front-end script); curl gets the same URLs in one run. Every
// figure is the median of kRuns runs; the ratio is ours over curl's (goal: at most 1.3), and
// our peak memory must stay below 64 MB whatever the file size.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/smallest.h"
#include "mailbutton/attachment_downloads.h"
#include "mailbutton/testing/web_mail_server.h"
#include "platform/machine/machine.h"
#include "platform/testing/temp_machine.h"

namespace {

constexpr int kRuns = 5;
constexpr double kPeakLimitMb = 64;

struct ProcessRun {
  double seconds = -1;
  long peak_kb = 0;
};

ProcessRun Spawn(const std::vector<std::string>& words, const std::string& machine_root) {
  std::string machine = "VEXA_MACHINE=" + machine_root;
  std::string path = "PATH=/usr/bin:/bin";
  char* env[] = {&machine[0], &path[0], nullptr};
  std::vector<char*> args;
  for (const std::string& word : words) {
    args.push_back(const_cast<char*>(word.c_str()));
  }
  args.push_back(nullptr);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), env) != 0) {
    return {};
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {};
  }
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return ProcessRun{took.count(), usage.ru_maxrss};
}

// Empties a host folder, so every run writes new files.
void Empty(const std::string& folder) {
  std::string command = "find '" + folder + "' -mindepth 1 -delete";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cannot empty %s\n", folder.c_str());
    std::exit(1);
  }
}

// The median time of kRuns runs into an emptied folder and the largest peak memory; a failed
// run ends the program.
ProcessRun Median(const std::vector<std::string>& words, const std::string& machine_root,
                  const std::string& folder) {
  std::vector<double> times;
  long peak_kb = 0;
  for (int i = 0; i < kRuns; ++i) {
    Empty(folder);
    ProcessRun run = Spawn(words, machine_root);
    if (run.seconds < 0) {
      std::fprintf(stderr, "%s failed\n", words[0].c_str());
      std::exit(1);
    }
    times.push_back(run.seconds);
    peak_kb = std::max(peak_kb, run.peak_kb);
  }
  std::sort(times.begin(), times.end());
  return ProcessRun{times[times.size() / 2], peak_kb};
}

bool Report(const std::string& name, const ProcessRun& ours, const ProcessRun& curl) {
  double peak_mb = ours.peak_kb / 1024.0;
  std::printf("%-34s ours %7.3f s %6.1f MB   curl %7.3f s %6.1f MB   ratio %.2f\n", name.c_str(),
              ours.seconds, peak_mb, curl.seconds, curl.peak_kb / 1024.0,
              ours.seconds / curl.seconds);
  return peak_mb < kPeakLimitMb;
}

std::uint64_t FileSize(const std::string& host_path) {
  std::ifstream file(host_path, std::ios::binary | std::ios::ate);
  return file ? static_cast<std::uint64_t>(file.tellg()) : 0;
}

// The child: the downloads through the control's code on the machine VEXA_MACHINE names.
int Child(int argc, char** argv) {
  dorvik::AttachmentDownloads downloads(nullptr);
  std::string mode = argv[2];
  if (mode == "one" && argc == 5) {
    return downloads.DownloadToFile(argv[3], argv[4], true) ==
                   dorvik::AttachmentDownloads::Outcome::Written
               ? 0
               : 1;
  }
  if (mode == "folder" && argc == 5) {
    std::vector<std::string> urls;
    std::ifstream list(argv[3]);
    for (std::string url; std::getline(list, url);) {
      urls.push_back(url);
    }
    downloads.DownloadAllToFolder(urls, argv[4]);
    return 0;
  }
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--child") {
    return Child(argc, argv);
  }
  const bool smallest = bench::TakeSmallest(&argc, argv);
  const std::uint64_t kBigBytes = smallest ? 1ull << 20 : 200ull << 20;
  const int kSmallFiles = smallest ? 2 : 100;
  const std::uint64_t kSmallBytes = smallest ? 64ull << 10 : 1ull << 20;
  // Every fetch shows the wait window, and every folder download ends with one closing message:
  // the script expects the big file's runs, then the folder's.
  std::string script;
  for (int i = 0; i < kRuns; ++i) {
    script += "Dialog 204\n";
  }
  for (int i = 0; i < kRuns; ++i) {
    for (int file = 0; file < kSmallFiles; ++file) {
      script += "Dialog 204\n";
    }
    script += "MessageBox IDOK\n";
  }
  plat::testing::TempMachine machine({}, "[frontend]\nscript=bench.script\n");
  {
    std::ofstream(machine.root() + "/bench.script") << script;
  }
  std::string folder = machine.Host("C:\\bench");
  std::string curl_folder = machine.Host("C:\\bench-curl");
  (void)machine.machine().fs().CreateFolder(folder);
  (void)machine.machine().fs().CreateFolder(curl_folder);

  dorvik::testing::WebMailServer server;
  server.AddDownload("/big.bin", kBigBytes, {});
  std::string list_file = machine.root() + "/urls.txt";
  std::vector<std::string> curl_folder_args = {"curl", "-s", "-S", "--noproxy", "*"};
  for (int i = 0; i < kSmallFiles; ++i) {
    server.AddDownload("/small/part" + std::to_string(i) + ".bin", kSmallBytes, {});
  }
  if (!server.Start()) {
    std::fprintf(stderr, "the web-mail server did not start\n");
    return 1;
  }
  {
    // The port is known only now.
    std::ofstream list(list_file);
    for (int i = 0; i < kSmallFiles; ++i) {
      std::string url = server.Url("small/part" + std::to_string(i) + ".bin");
      list << url << "\n";
      curl_folder_args.insert(curl_folder_args.end(),
                              {"-o", curl_folder + "/part" + std::to_string(i) + ".bin", url});
    }
  }

  std::string self = "/proc/self/exe";
  char resolved[4096] = {};
  ssize_t n = readlink(self.c_str(), resolved, sizeof(resolved) - 1);
  self.assign(resolved, n > 0 ? static_cast<std::size_t>(n) : 0);

  ProcessRun ours_big =
      Median({self, "--child", "one", server.Url("big.bin"), "C:\\bench\\big.bin"}, machine.root(),
             folder);
  ProcessRun curl_big = Median({"curl", "-s", "-S", "--noproxy", "*", "-o",
                                curl_folder + "/big.bin", server.Url("big.bin")},
                               machine.root(), curl_folder);
  bool ok = FileSize(folder + "/big.bin") == kBigBytes &&
            FileSize(curl_folder + "/big.bin") == kBigBytes;
  ok = Report("one attachment of " + bench::SizeText(kBigBytes), ours_big, curl_big) && ok;

  ProcessRun ours_folder =
      Median({self, "--child", "folder", list_file, "C:\\bench"}, machine.root(), folder);
  ProcessRun curl_small = Median(curl_folder_args, machine.root(), curl_folder);
  for (int i = 0; i < kSmallFiles; ++i) {
    ok = ok && FileSize(folder + "/part" + std::to_string(i) + ".bin") == kSmallBytes;
  }
  ok = Report(std::to_string(kSmallFiles) + " attachments of " + bench::SizeText(kSmallBytes) + " to a folder",
              ours_folder, curl_small) && ok;
  std::printf("peak memory goal: below %.0f MB; files complete: %s\n", kPeakLimitMb,
              ok ? "yes" : "NO");
  return ok ? 0 : 1;
}
