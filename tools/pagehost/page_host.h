// The page host: loads a page, runs its script and object elements in document order with the
// browser objects and controls a page of the suite uses, then its timers on the UI thread's
// message loop, and follows the navigation the page asks for. It runs on the calling thread,
// which becomes the pages' UI thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/pagehost/js_engine.h"
#include "tools/pagehost/page_objects.h"

namespace pagehost {

struct PageHostOptions {
  ScriptLimits limits;       // per page
  int max_pages = 20;        // pages one Open call loads, counting the first
  // The program's: armed with each page's time limit. Null (in-process callers such as tests):
  // only the engine's own check holds the limit.
  PageWatchdog* watchdog = nullptr;
};

// What happened on one page.
struct PageVisit {
  std::string url;
  int status_code = 0;      // 0 when it could not be loaded
  std::string title;        // UTF-8
  std::string text;         // the body's text, then what document.write wrote; UTF-8
  int script_errors = 0;    // script errors and refused controls
  bool stopped = false;     // by the time limit
  bool over_memory = false; // stopped by the memory cap
  // The <object> controls embedded in the page, in document order, as they stood when the
  // page's scripts and timers had run.
  std::vector<PageObject> objects;
};

class PageHost {
 public:
  // report receives one line (UTF-8) per event worth a person's attention: each page loaded,
  // each script error with page, line and message, each element not run.
  PageHost(const PageHostOptions& options, std::function<void(const std::string&)> report);

  // Opens url and the pages it navigates to. Requires: a current machine.
  std::vector<PageVisit> Open(const std::string& url);

 private:
  PageVisit Visit(const std::string& url, std::string* next_url);

  PageHostOptions m_options;
  std::function<void(const std::string&)> m_report;
};

// An address as reports show it: long query strings (tokens) cut after 100 bytes with "...".
std::string ShownUrl(const std::string& url);

}  // namespace pagehost
