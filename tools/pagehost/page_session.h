// What the native functions of one page share: the page's address, the engine, the report of
// what happened, the navigation the page asked for and its timers. One per loaded page, reached
// from the engine's stash; it outlives the page's engine.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <duktape.h>

#include "tools/pagehost/page_url.h"

namespace pagehost {

class ScriptEngine;
class PageTimers;

struct PageSession {
  PageUrl url;
  ScriptEngine* engine = nullptr;
  PageTimers* timers = nullptr;
  // Lines for the report ("page <url> line <n>: <message>", notes), UTF-8.
  std::function<void(const std::string&)> report;
  // Set by location.href = ... and the like; the page stops when its current script ends.
  std::optional<PageUrl> navigation;
  // What document.write wrote, UTF-8.
  std::string written;
  // The names the page's scripts write (every identifier-like word of their text) and the
  // targets of the described controls alive (heap pointers): a control's member is readable
  // under each spelling of its name among these words (com_bridge.cpp).
  std::set<std::string> script_words;
  std::set<void*> described_controls;
};

// The session of context's page. Requires: AttachSession was called for context.
PageSession& SessionOf(duk_context* context);
void AttachSession(duk_context* context, PageSession* session);

}  // namespace pagehost
