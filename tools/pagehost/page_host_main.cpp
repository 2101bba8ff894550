// vexa-pagehost: opens a page on the current emulated machine (VEXA_MACHINE) the way the
// browser would, and prints what happened and what each page showed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/pagehost/page_host.h"

int main(int argc, char** argv) {
  pagehost::PageHostOptions options;
  std::string url;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--time-limit-ms" && i + 1 < argc) {
      options.limits.time_limit_ms = std::strtoll(argv[++i], nullptr, 10);
    } else if (url.empty() && argument.rfind("--", 0) != 0) {
      url = argument;
    } else {
      url.clear();
      break;
    }
  }
  if (url.empty() || options.limits.time_limit_ms <= 0) {
    std::fprintf(stderr,
                 "usage: vexa-pagehost [--time-limit-ms N] URL\n"
                 "  URL: https://..., http://... or file:///path (file:///C:/... for drive C:)\n"
                 "  the machine is the one VEXA_MACHINE names\n");
    return 2;
  }
  pagehost::PageHost host(options, [](const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
  });
  int errors = 0;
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
  }
  return errors == 0 ? 0 : 1;
}
