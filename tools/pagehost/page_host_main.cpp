// vexa-pagehost: opens a page on the current emulated machine (VEXA_MACHINE) the way the
// browser would, and prints what happened and what each page showed. Exit status: 0 no script
// error, 1 script errors, 2 usage, 3 a page ran past its time limit, 4 a page went over its
// memory cap.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/pagehost/page_host.h"
#include "tools/pagehost/page_watchdog.h"

// Options may come before or after the URL. An unknown option, a second URL or an option with no
// value clears the URL, which leads to the usage text and exit 2.
int main(int argc, char** argv) {
  pagehost::PageHostOptions options;
  std::string url;
  constexpr long long kMaxMemoryLimitMb = 65536;
  // A day: far beyond any page, and far from overflowing the deadline's clock arithmetic.
  constexpr long long kMaxTimeLimitMs = 24LL * 60 * 60 * 1000;
  bool memory_ok = true;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--time-limit-ms" && i + 1 < argc) {
      // A value that is not a number reads as 0 and is refused by the check below.
      options.limits.time_limit_ms = std::strtoll(argv[++i], nullptr, 10);
    } else if (argument == "--memory-limit-mb" && i + 1 < argc) {
      const long long megabytes = std::strtoll(argv[++i], nullptr, 10);
      // The limit must be 1 to 65536 MiB, and the shift turns it into bytes: 32 becomes 33554432.
      memory_ok = megabytes > 0 && megabytes <= kMaxMemoryLimitMb;
      options.limits.memory_limit_bytes = static_cast<std::size_t>(memory_ok ? megabytes : 0) << 20;
    } else if (url.empty() && argument.rfind("--", 0) != 0) {
      url = argument;
    } else {
      url.clear();
      break;
    }
  }
  // The time limit must be 1 ms to one day; without the option it keeps the ScriptLimits default.
  if (url.empty() || options.limits.time_limit_ms <= 0 ||
      options.limits.time_limit_ms > kMaxTimeLimitMs || !memory_ok) {
    std::fprintf(stderr,
                 "usage: vexa-pagehost [--time-limit-ms N] [--memory-limit-mb N] URL\n"
                 "  URL: https://..., http://... or file:///path (file:///C:/... for drive C:)\n"
                 "  the machine is the one VEXA_MACHINE names\n");
    return 2;
  }
  // One watchdog serves every page, and Visit arms it per page.
  pagehost::PageWatchdog watchdog;
  options.watchdog = &watchdog;
  pagehost::PageHost host(options, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  int errors = 0;
  int status = 0;
  for (const pagehost::PageVisit& visit : host.Open(url)) {
    std::printf("\n== %s (status %d)\n", pagehost::ShownUrl(visit.url).c_str(), visit.status_code);
    std::printf("title: %s\n", visit.title.c_str());
    std::printf("text:  %s\n", visit.text.c_str());
    for (const pagehost::PageObject& object : visit.objects) {
      std::printf("object %s: %s at %d,%d %dx%d, shows \"%s\"\n", object.id.c_str(),
                  object.active ? "active" : "not active", object.position.left,
                  object.position.top, object.position.right - object.position.left,
                  object.position.bottom - object.position.top, object.shows.c_str());
    }
    errors += visit.script_errors;
    // Only the first page stopped by a limit is named on stderr and sets the status; later ones
    // count only through their script errors.
    if (visit.stopped && status == 0) {
      std::fprintf(stderr, "vexa-pagehost: page %s: stopped, it ran past its time limit of %lld ms\n",
                   pagehost::ShownUrl(visit.url).c_str(),
                   static_cast<long long>(options.limits.time_limit_ms));
      status = pagehost::PageWatchdog::kExitTimeLimit;
    } else if (visit.over_memory && status == 0) {
      std::fprintf(stderr, "vexa-pagehost: page %s: stopped, it went over its memory cap of %zu MiB\n",
                   pagehost::ShownUrl(visit.url).c_str(),
                   options.limits.memory_limit_bytes / (1024 * 1024));
      status = pagehost::PageWatchdog::kExitMemoryCap;
    }
  }
  // A limit status (3 or 4) wins over script errors. Otherwise, errors summed over all pages give
  // 1, and none give 0.
  return status != 0 ? status : errors == 0 ? 0 : 1;
}
