// One update run of a signed 20 MB zip package from an HTTPS update host on 127.0.0.1 (download,
// signature check of the package, unpacking, signature check of the file it holds and of its
// version record against its entry, putting it in place), beside the same work done by curl,
// openssl cms -verify and unzip in the same run, on the same bytes from the same server. Each side runs as its own fresh process (ours re-executes
// this program with --update-run ROOT PEAKFILE), timed from start to exit; the medians and their
// ratio are printed, and each side's peak resident memory: ours from the run's own VmHWM, the
// baseline's as the largest of its programs under /usr/bin/time (a round of its own, untimed). Both sides make the installed file
// durable: ours flushes the unpacked file and the system folder, the baseline runs
// `sync` on the same.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/smallest.h"
#include "channel/update/testing/update_portal.h"
#include "channel/update/update_check.h"
#include "channel/update/update_run.h"
#include "platform/machine/machine.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/version_note_file.h"
#include "platform/trust/file_trust.h"

extern char** environ;

namespace {


struct Measured {
  double seconds = 0;
  int status = -1;
};

Measured RunProcess(const std::vector<std::string>& words) {
  std::vector<char*> argv;
  for (const std::string& word : words) {
    argv.push_back(const_cast<char*>(word.c_str()));
  }
  argv.push_back(nullptr);
  Measured measured;
  const auto start = std::chrono::steady_clock::now();
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    return measured;
  }
  int status = 0;
  waitpid(child, &status, 0);
  measured.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  measured.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return measured;
}

// This process's peak resident memory (VmHWM, in KB): the memory of its own image since exec,
// not what it inherited from the process that started it.
long PeakKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, 6, "VmHWM:") == 0) {
      return std::stol(line.substr(6));
    }
  }
  return -1;
}

// The child: one update run on the machine at root; its peak memory goes to peak_file.
int UpdateRun(const std::string& root, const std::string& peak_file) {
  auto machine = plat::Machine::Open(root);
  if (!machine.ok()) {
    return 10;
  }
  plat::ScopedMachine scope(*machine.value());
  vexaclient::UpdateSettings settings = vexaclient::UpdateSettings::FromMachine();
  settings.pause_after_download_ms = 0;  // the dialog's pause for the eye is not the work
  vexaclient::CUpdateList list;
  if (!vexaclient::FetchUpdateList(&list) || list.GetCount() != 1) {
    return 11;
  }
  vexaclient::UpdateRun run(list, settings);
  if (!run.PrepareStagingFolder().ok() || !run.Run({}).downloaded) {
    return 12;
  }
  std::ofstream(peak_file) << PeakKilobytes() << "\n";
  return 0;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::uint64_t SignatureTail(const std::string& signed_bytes) {
  std::uint64_t length = 0;
  for (int i = 7; i >= 0; --i) {
    length = length << 8 | static_cast<unsigned char>(signed_bytes[signed_bytes.size() - 8 + i]);
  }
  return length + plat::kSignatureTrailerBytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--update-run") == 0) {
    return UpdateRun(argv[2], argv[3]);
  }
  const bool smallest = bench::TakeSmallest(&argc, argv);
  const std::size_t kContentBytes = smallest ? 1u << 20 : 20u << 20;
  const int kRounds = smallest ? 1 : 5;
  const std::string self = "/proc/self/exe";
  char resolved[4096];
  const ssize_t n = readlink(self.c_str(), resolved, sizeof(resolved) - 1);
  if (n <= 0) {
    return 1;
  }
  resolved[n] = '\0';
  const std::string program = resolved;

  vexaclient::testing::UpdatePortal portal;
  std::mt19937 random(20261215);
  // A library as the build makes it (its version record naming it), then bytes that do not
  // compress: the package is as large as its content.
  std::string content = plat::testing::ElfWithVersion("1, 0, 0, 1", 0, "Big.dll");
  while (content.size() < kContentBytes) {
    content.push_back(static_cast<char>(random()));
  }
  std::string inner = portal.Signed(content);
  std::string package = portal.Signed(vexaclient::testing::UpdatePortal::Zip("Big.dll", inner));
  portal.Publish("/bench/Big.zip", package);
  portal.Publish("/update/AutoUpdate.xml",
                 vexaclient::testing::ManifestEntry("Big.dll", "1.0.0.1", portal.HostAndPort() + "/bench/",
                                                    std::to_string(kContentBytes >> 10), "y", "n"));
  std::printf("package %zu bytes (content %zu, signed file %zu)\n", package.size(), content.size(),
              inner.size());
  const std::size_t inner_size = inner.size();

  const std::string folder = plat::testing::MakeTempFolder("vexa-update-bench");
  const std::string root = folder + "/machine";
  if (!plat::Machine::Create(root).ok()) {
    return 1;
  }
  std::ofstream(root + "/machine.ini", std::ios::app) << "\n" << portal.MachineSettings();
  const std::string system = root + "/drive_c/WINDOWS/system32";
  const std::string work = folder + "/baseline";
  const std::string url = "https://" + portal.HostAndPort() + "/bench/Big.zip";
  const std::string ca = [&] {
    const std::string settings = portal.MachineSettings();
    const std::size_t at = settings.find("ca_bundle=") + 10;
    return settings.substr(at, settings.find('\n', at) - at);
  }();
  const std::uint64_t package_tail = SignatureTail(package);
  const std::uint64_t inner_tail = SignatureTail(inner);
  // Only the server keeps a copy from here on.
  std::string().swap(content);
  std::string().swap(inner);
  std::string().swap(package);
  // curl, then the package's signature off its end and checked, unzip, the file's signature off
  // its end and checked, the file made durable and moved into place.
  // measured: each tool under /usr/bin/time, which appends its peak memory to peaks.txt.
  auto baseline_script = [&](bool measured) {
  const std::string t = measured ? "/usr/bin/time -f %M -a -o " + folder + "/peaks.txt " : "";
  return
      "set -e; rm -rf " + work + "; mkdir -p " + work + "/out; cd " + work + "; " +
      t + "curl -sS --fail --cacert " + ca + " -o pkg " + url + "; " +
      "size=$(stat -c %s pkg); head -c $((size - " + std::to_string(package_tail) + ")) pkg > pkg.zip; " +
      "tail -c " + std::to_string(package_tail) + " pkg | head -c " + std::to_string(package_tail - 16) +
      " > pkg.sig; " +
      t + "openssl cms -verify -binary -inform DER -in pkg.sig -content pkg.zip -CAfile " +
      portal.publishers().trusted_cert() + " -purpose any -out /dev/null 2>/dev/null; " +
      t + "unzip -q -o pkg.zip -d out; " +
      "size=$(stat -c %s out/Big.dll); head -c $((size - " + std::to_string(inner_tail) +
      ")) out/Big.dll > file; tail -c " + std::to_string(inner_tail) + " out/Big.dll | head -c " +
      std::to_string(inner_tail - 16) + " > file.sig; " +
      t + "openssl cms -verify -binary -inform DER -in file.sig -content file -CAfile " +
      portal.publishers().trusted_cert() + " -purpose any -out /dev/null 2>/dev/null; " +
      "sync out/Big.dll; mv out/Big.dll " + work + "/Big.dll; sync " + work;
  };

  std::vector<double> ours;
  std::vector<double> baseline;
  long ours_peak = 0;
  long baseline_peak = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::remove((system + "/Big.dll").c_str());
    Measured run = RunProcess({program, "--update-run", root, folder + "/peak.txt"});
    std::ifstream installed(system + "/Big.dll", std::ios::binary | std::ios::ate);
    if (run.status != 0 || !installed || static_cast<std::size_t>(installed.tellg()) != inner_size) {
      std::fprintf(stderr, "update run failed (status %d)\n", run.status);
      return 1;
    }
    ours.push_back(run.seconds);
    long peak = 0;
    std::ifstream(folder + "/peak.txt") >> peak;
    ours_peak = std::max(ours_peak, peak);
    Measured base = RunProcess({"/bin/sh", "-c", baseline_script(false)});
    if (base.status != 0) {
      std::fprintf(stderr, "baseline failed (status %d)\n", base.status);
      return 1;
    }
    baseline.push_back(base.seconds);
  }
  if (RunProcess({"/bin/sh", "-c", baseline_script(true)}).status == 0) {
    std::ifstream peaks(folder + "/peaks.txt");
    long peak = 0;
    while (peaks >> peak) {
      baseline_peak = std::max(baseline_peak, peak);
    }
  }
  const double ours_median = Median(ours);
  const double baseline_median = Median(baseline);
  std::printf("update run (ours):                 median %.3f s over %d runs, peak %ld KB\n",
              ours_median, kRounds, ours_peak);
  std::printf("curl + openssl cms + unzip (base): median %.3f s over %d runs, peak %ld KB "
              "(the largest of its programs)\n",
              baseline_median, kRounds, baseline_peak);
  std::printf("ratio ours/base: %.2f (goal <= 1.5); peak memory of the run: %.1f MB (goal < 64)\n",
              ours_median / baseline_median, ours_peak / 1024.0);
  plat::testing::RemoveTree(folder);
  return 0;
}
