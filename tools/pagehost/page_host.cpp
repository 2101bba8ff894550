// One page's life: fetch, parse, engine and browser objects, elements in order, timers, the
// next page.
#include "tools/pagehost/page_host.h"

#include "platform/com/activation.h"
#include "platform/machine/machine.h"
#include "tools/pagehost/com_bridge.h"
#include "tools/pagehost/html_page.h"
#include "tools/pagehost/js_text.h"
#include "tools/pagehost/page_fetch.h"
#include "tools/pagehost/page_globals.h"
#include "tools/pagehost/page_loop.h"
#include "tools/pagehost/page_session.h"

namespace pagehost {

namespace {

// "clsid:XXXXXXXX-..." as an <object> names its class, in registry form.
std::u16string ClassOfObject(const std::string& classid) {
  // The "clsid:" prefix is matched in any letter case, then braces are added when missing. For
  // example, "CLSID:3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11" becomes
  // "{3C9A1E27-5B4D-4E8F-9A21-6D7C8B9E0F11}" and "clsid:not-a-class" becomes "{not-a-class}". Text
  // that already starts with a brace is kept.
  const std::string prefix = "clsid:";
  std::string text = classid;
  if (text.size() >= prefix.size() &&
      std::equal(prefix.begin(), prefix.end(), text.begin(),
                 [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); })) {
    text = text.substr(prefix.size());
  }
  if (!text.empty() && text.front() != '{') {
    text = "{" + text + "}";
  }
  return ScriptTextToUtf16(text);
}

// The watchdog armed for one page, disarmed when the page is over, whatever way it ends.
class ArmedWatchdog {
 public:
  // With a null watchdog, both the constructor and the destructor do nothing. Disarm sits in the
  // destructor, so it runs on every way out of Visit's scope, exceptions included.
  ArmedWatchdog(PageWatchdog* watchdog, const std::string& page, std::int64_t time_limit_ms)
      : m_watchdog(watchdog) {
    if (m_watchdog != nullptr) {
      m_watchdog->Arm(page, time_limit_ms);
    }
  }
  ~ArmedWatchdog() {
    if (m_watchdog != nullptr) {
      m_watchdog->Disarm();
    }
  }
  ArmedWatchdog(const ArmedWatchdog&) = delete;
  ArmedWatchdog& operator=(const ArmedWatchdog&) = delete;

 private:
  PageWatchdog* m_watchdog;
};

}  // namespace

PageHost::PageHost(const PageHostOptions& options, std::function<void(const std::string&)> report)
    : m_options(options), m_report(std::move(report)) {}

// Each visit may set next to the page it navigated to. The loop ends when a page asks for none, or
// after max_pages visits: with 20, a 21st request is reported and not loaded.
std::vector<PageVisit> PageHost::Open(const std::string& url) {
  (void)plat::CoInitialize(nullptr);
  std::vector<PageVisit> visits;
  std::string next = url;
  while (!next.empty()) {
    if (static_cast<int>(visits.size()) >= m_options.max_pages) {
      m_report("stopped: more than " + std::to_string(m_options.max_pages) + " pages");
      break;
    }
    // current is a copy because next is cleared and handed to Visit to be filled again.
    const std::string current = next;
    next.clear();
    visits.push_back(Visit(current, &next));
  }
  plat::CoUninitialize();
  return visits;
}

// For example, a 150-byte address is shown as its first 100 bytes followed by "...", 103 bytes in
// all; shorter addresses are unchanged.
std::string ShownUrl(const std::string& url) {
  constexpr std::size_t kShownUrlBytes = 100;
  return url.size() > kShownUrlBytes ? url.substr(0, kShownUrlBytes) + "..." : url;
}

// An address that does not parse counts as one script error and is never fetched, so its status
// stays 0.
PageVisit PageHost::Visit(const std::string& url_text, std::string* next_url) {
  PageVisit visit;
  visit.url = url_text;
  auto url = ParsePageUrl(url_text);
  if (!url) {
    m_report("page " + url_text + ": not a usable address");
    ++visit.script_errors;
    return visit;
  }
  FetchResult fetched = FetchPage(*url);
  visit.url = fetched.url.Text();
  visit.status_code = fetched.status_code;
  m_report("page " + ShownUrl(visit.url) + ": " + (fetched.ok ? "loaded" : "cannot load: " + fetched.error));
  // A failed fetch that still brought a body, such as an error page, is parsed and run; only a
  // failure with no text ends here.
  if (!fetched.ok && fetched.text.empty()) {
    return visit;
  }
  const ParsedPage page = ParseHtmlPage(fetched.text);
  visit.title = page.title;

  PageSession session;
  session.url = fetched.url;
  session.report = m_report;
  // Counts the error and reports it with the page's address and a line of the page.
  auto page_error = [&](int line, const std::string& message) {
    ++visit.script_errors;
    m_report("page " + visit.url + " line " + std::to_string(line) + ": " + message);
  };
  {
    // Objects in this block are destroyed in reverse order at its end: the watchdog is disarmed
    // first, then the page objects, the timers and the engine go.
    ScriptEngine engine(plat::CurrentMachine().clock(), m_options.limits, m_options.watchdog);
    session.engine = &engine;
    duk_context* context = engine.context();
    std::string timer_failure;
    // A timer that comes due after the page asked to navigate, or after the engine stopped, is
    // skipped without running.
    PageTimers timers([&](plat::UINT_PTR id) {
      if (session.navigation || engine.stopped()) {
        return;
      }
      if (!RunPageTimer(context, id, &timer_failure)) {
        ++visit.script_errors;
        m_report("page " + visit.url + " timer, " + timer_failure);
      }
    });
    session.timers = &timers;
    // The session is attached first because InstallPageGlobals requires it, and the natives find
    // it through the context.
    AttachSession(context, &session);
    InstallComBridge(context);
    InstallPageGlobals(context, page.title);
    // After the engine, so the controls are closed while the page's script still holds them.
    PageObjects objects;
    // The time limit counts from here, after the engine and the browser objects are set up.
    engine.StartClock();
    ArmedWatchdog watchdog(m_options.watchdog, ShownUrl(visit.url),
                           m_options.limits.time_limit_ms);

    // Elements run in document order. Once a script requests navigation or the engine stops, the
    // remaining ones are not run.
    for (const PageElement& element : page.elements) {
      if (session.navigation || engine.stopped()) {
        break;
      }
      if (element.kind == PageElement::Kind::Object) {
        // An <object> without a classid is passed over without an error, so its id never becomes a
        // global.
        if (element.classid.empty()) {
          continue;
        }
        ControlCreation created = CreateControlForPage(
            ClassOfObject(element.classid), session.url.Text(), ControlUse::Embedded);
        if (!created.object) {
          page_error(element.line, "<object id=\"" + element.id + "\">: " + created.error);
          continue;
        }
        // A scriptable control is registered even when embedding reported an error; a control that
        // is not scriptable stays unknown to the page.
        const PageObjects::Outcome embedded = objects.Embed(element, created.object.get());
        if (!embedded.error.empty()) {
          page_error(element.line, "<object id=\"" + element.id + "\">: " + embedded.error);
        }
        if (embedded.scriptable) {
          RegisterPageObject(context, element.id, created.object.get());
        }
        continue;
      }
      // Scripts in other languages are reported but not counted as errors.
      if (!IsJavaScriptLanguage(element.language)) {
        m_report("page " + visit.url + " line " + std::to_string(element.line) +
                 ": a " + element.language + " script is not run");
        continue;
      }
      std::string source = element.text;
      std::string file_name = visit.url;
      int first_line = element.line;
      // src is resolved against the page's address. An address that does not resolve leaves a
      // default FetchResult, whose ok is false.
      if (!element.src.empty()) {
        auto script_url = ResolvePageUrl(session.url, element.src);
        FetchResult script = script_url ? FetchPage(*script_url) : FetchResult{};
        if (!script.ok) {
          page_error(element.line, "script " + element.src + " cannot be loaded: " +
                                       (script_url ? script.error : "not a usable address"));
          continue;
        }
        source = script.text;
        file_name = script.url.Text();
        // Errors in an external script are numbered by lines of its own file.
        first_line = 1;
      }
      NoteScriptWords(engine.context(), source);
      auto failure = engine.Run(source, file_name);
      if (failure) {
        if (element.src.empty()) {
          page_error(first_line + std::max(failure->line, 1) - 1, failure->message);
        } else {
          ++visit.script_errors;
          m_report("script " + file_name + " line " + std::to_string(failure->line) + ": " +
                   failure->message);
        }
      }
    }
    // Timers run only after all elements, and only while one is pending. Run stops once the
    // predicate turns true, and a false return is taken as the page having run out of time.
    if (!session.navigation && !engine.stopped() && timers.pending()) {
      const std::int64_t limit_ms = m_options.limits.time_limit_ms;
      if (!timers.Run([&] { return session.navigation.has_value() || engine.stopped(); },
                      limit_ms)) {
        // CheckTimeOut lets the engine record the overrun from its own clock; either way the page
        // ends up marked stopped.
        engine.CheckTimeOut();
        if (!engine.timed_out()) {
          // The loop's own limit came first; the page is stopped all the same.
          visit.stopped = true;
        }
      }
    }
    // A timeout takes precedence over a memory overrun. The memory case is counted here, the
    // timeout after the block.
    if (engine.timed_out()) {
      visit.stopped = true;
    } else if (engine.over_memory()) {
      visit.over_memory = true;
      ++visit.script_errors;
      m_report("page " + visit.url + ": stopped, it went over its memory cap of " +
               engine.MemoryCapText());
    }
    // The objects are read before CloseAll, so the visit shows them as the scripts and timers left
    // them.
    visit.objects = objects.objects();
    objects.CloseAll();
    // Cleared before timers is destroyed at the end of the block.
    session.timers = nullptr;
  }
  if (visit.stopped) {
    ++visit.script_errors;
    m_report("page " + visit.url + ": stopped, it ran past its time limit of " +
             std::to_string(m_options.limits.time_limit_ms) + " ms");
  }
  // For example, body text "Welcome" and written text "written" give "Welcome written".
  visit.text = page.body_text;
  if (!session.written.empty()) {
    visit.text += (visit.text.empty() ? "" : " ") + session.written;
  }
  // Open loads this address next; without a navigation, next_url is left empty and Open stops.
  if (session.navigation) {
    *next_url = session.navigation->Text();
  }
  return visit;
}

}  // namespace pagehost
