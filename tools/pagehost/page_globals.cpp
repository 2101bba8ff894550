// Native functions behind the page's browser objects, and the prelude that shapes them.
#include "tools/pagehost/page_globals.h"

#include "platform/inet/cookie_store.h"
#include "platform/inet/url.h"
#include "platform/machine/machine.h"
#include "platform/text/gbk.h"
#include "platform/ui/message_box.h"
#include "tools/pagehost/com_bridge.h"
#include "tools/pagehost/js_engine.h"
#include "tools/pagehost/page_loop.h"
#include "tools/pagehost/page_session.h"

namespace pagehost {

namespace {

// Keys made with this are Duktape hidden symbols, so page script cannot name the timer table or
// the register function kept in the global stash.
#define HIDDEN(name) DUK_HIDDEN_SYMBOL(name)

// The caption Internet Explorer gives the message boxes of alert and confirm.
constexpr char kBoxCaption[] = "Microsoft Internet Explorer";
// The value MessageBoxA returns when the OK button is chosen; confirm compares its answer against
// it.
constexpr int kIdOk = 1;

// Evaluated once as an expression, this yields a function of (global object, natives, title). The
// location and cookie properties are accessors that call the natives on every read, so they
// reflect the session's current address and cookie store. Of location's parts, only href navigates
// when set; writes to the others are dropped. A string given to setTimeout is run by indirect
// eval, in global scope. The returned function registers <object> elements, and it makes a global
// only when the id is non-empty and not already a global, so an id such as "alert" does not
// replace alert.
const char kPrelude[] = R"JS(
(function (g, n, title) {
  var objects = {};
  var parts = ['href', 'protocol', 'host', 'hostname', 'port', 'pathname', 'search', 'hash'];
  var location = {};
  parts.forEach(function (name) {
    Object.defineProperty(location, name, {
      enumerable: true,
      get: function () { return n.location()[name]; },
      set: function (value) {
        if (name === 'href') { n.navigate(String(value)); }
      }
    });
  });
  location.assign = function (url) { n.navigate(String(url)); };
  location.replace = function (url) { n.navigate(String(url)); };
  location.reload = function () { n.navigate(n.location().href); };
  location.toString = function () { return n.location().href; };
  var document = {
    title: title,
    write: function () { n.write(Array.prototype.join.call(arguments, '')); },
    writeln: function () { n.write(Array.prototype.join.call(arguments, '') + '\n'); },
    getElementById: function (id) {
      return Object.prototype.hasOwnProperty.call(objects, id) ? objects[id] : null;
    }
  };
  Object.defineProperty(document, 'cookie', {
    enumerable: true,
    get: function () { return n.getCookie(); },
    set: function (value) { n.setCookie(String(value)); }
  });
  var locationProperty = {
    enumerable: true,
    get: function () { return location; },
    set: function (url) { n.navigate(String(url)); }
  };
  Object.defineProperty(document, 'location', locationProperty);
  Object.defineProperty(g, 'location', locationProperty);
  g.window = g;
  g.self = g;
  g.document = document;
  g.alert = function (message) { n.alert(arguments.length ? String(message) : ''); };
  g.confirm = function (message) { return n.confirm(arguments.length ? String(message) : ''); };
  g.setTimeout = function (code, delay) {
    var args = Array.prototype.slice.call(arguments, 2);
    var run = typeof code === 'function' ? function () { code.apply(g, args); }
                                         : function () { (0, eval)(String(code)); };
    return n.setTimer(run, Number(delay) || 0);
  };
  g.clearTimeout = function (id) { n.clearTimer(Number(id) || 0); };
  return function (id, object) {
    objects[id] = object;
    if (id !== '' && !(id in g)) { g[id] = object; }
  };
})
)JS";

// duk_safe_to_lstring coerces any value, even one whose toString throws, and the explicit length
// keeps embedded NUL characters in the copy.
std::string ArgumentText(duk_context* context, duk_idx_t index) {
  duk_size_t length = 0;
  const char* text = duk_safe_to_lstring(context, index, &length);
  return std::string(text, length);
}

// Script strings are UTF-8 and MessageBoxA takes the machine's GBK bytes, so the text is converted
// before the box is shown. Returning 0 makes alert return undefined.
duk_ret_t AlertBody(duk_context* context) {
  const std::string text = plat::Utf8ToGbk(ArgumentText(context, 0));
  plat::MessageBoxA(nullptr, text.c_str(), kBoxCaption, plat::MB_OK | plat::MB_ICONWARNING);
  return 0;
}

// Only the OK button gives true; Cancel, or any other answer, gives false.
duk_ret_t ConfirmBody(duk_context* context) {
  const std::string text = plat::Utf8ToGbk(ArgumentText(context, 0));
  const int answer =
      plat::MessageBoxA(nullptr, text.c_str(), kBoxCaption, plat::MB_OKCANCEL | plat::MB_ICONQUESTION);
  duk_push_boolean(context, answer == kIdOk);
  return 1;
}

// The page's address for the cookie store, or nullopt for pages that have no cookies (file).
std::optional<plat::Url> CookieUrl(const PageSession& session) {
  // Only http and https pages have cookies. For file pages document.cookie reads as "" and
  // assignments are dropped.
  if (session.url.scheme != "http" && session.url.scheme != "https") {
    return std::nullopt;
  }
  PageUrl url = session.url;
  url.fragment.clear();
  auto parsed = plat::ParseUrl(url.Text());
  // An address the platform parser rejects is treated like a page without cookies.
  if (!parsed.ok()) {
    return std::nullopt;
  }
  return *parsed;
}

// The store's GBK header text becomes a UTF-8 string such as "step=one; served=yes", the form
// document.cookie reads in the browser.
duk_ret_t GetCookieBody(duk_context* context) {
  auto url = CookieUrl(SessionOf(context));
  const std::string cookies =
      url ? plat::GbkToUtf8(plat::CookieStore(plat::CurrentMachine()).HeaderFor(*url)) : "";
  duk_push_lstring(context, cookies.data(), cookies.size());
  return 1;
}

// The whole assigned string, attributes included, for example "step=one; path=/", is stored as one
// Set-Cookie value for the page's address.
duk_ret_t SetCookieBody(duk_context* context) {
  auto url = CookieUrl(SessionOf(context));
  if (url) {
    plat::CookieStore(plat::CurrentMachine())
        .StoreSetCookies(*url, {plat::Utf8ToGbk(ArgumentText(context, 0))});
  }
  return 0;
}

duk_ret_t NavigateBody(duk_context* context) {
  PageSession& session = SessionOf(context);
  const std::string reference = ArgumentText(context, 0);
  auto target = ResolvePageUrl(session.url, reference);
  if (!target) {
    throw ScriptError("cannot navigate to \"" + reference + "\": not a usable address");
  }
  // As in the browser the page goes on until its current script ends; the first request wins.
  if (!session.navigation) {
    session.navigation = *target;
  }
  return 0;
}

// A fresh object is built on every call, and the prelude's getters pick one field from it.
// protocol gets a trailing colon, so a file page reads "file:".
duk_ret_t LocationBody(duk_context* context) {
  const PageUrl& url = SessionOf(context).url;
  const std::string port = url.Port();
  const std::pair<const char*, std::string> parts[] = {
      {"href", url.Text()},          {"protocol", url.scheme + ":"},
      {"host", url.authority},       {"hostname", url.Host()},
      {"port", port},                {"pathname", url.path},
      {"search", url.query},         {"hash", url.fragment}};
  duk_push_object(context);
  for (const auto& part : parts) {
    duk_push_lstring(context, part.second.data(), part.second.size());
    duk_put_prop_string(context, -2, part.first);
  }
  return 1;
}

// Written text does not change the parsed page; Visit appends it after the body's text once the
// page is over.
duk_ret_t WriteBody(duk_context* context) {
  SessionOf(context).written += ArgumentText(context, 0);
  return 0;
}

// A delay that is missing, negative or NaN runs as 0, and fractions are cut, so 20.9 becomes 20.
// The callback is stored in the hidden timers object under the new id. This keeps it reachable
// until RunPageTimer or ClearTimerBody removes it, and that id is what setTimeout returns.
duk_ret_t SetTimerBody(duk_context* context) {
  PageSession& session = SessionOf(context);
  const double delay = duk_get_number_default(context, 1, 0);
  const plat::UINT_PTR id = session.timers->Start(delay > 0 ? static_cast<std::int64_t>(delay) : 0);
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, HIDDEN("timers"));
  duk_dup(context, 0);
  duk_put_prop_index(context, -2, static_cast<duk_uarridx_t>(id));
  duk_pop_2(context);
  duk_push_number(context, static_cast<double>(id));
  return 1;
}

// Ids outside 1 to 4294967295 are ignored. 0 is what the prelude passes for anything that is not a
// number, and larger values would not fit the 32-bit array index. A fractional id such as 3.7 is
// cut to 3.
duk_ret_t ClearTimerBody(duk_context* context) {
  const double id = duk_get_number_default(context, 0, 0);
  if (id <= 0 || id > 4294967295.0) {
    return 0;
  }
  SessionOf(context).timers->Stop(static_cast<plat::UINT_PTR>(id));
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, HIDDEN("timers"));
  duk_del_prop_index(context, -1, static_cast<duk_uarridx_t>(id));
  duk_pop_2(context);
  return 0;
}

// Each body gets its own duk_c_function, so every native goes through CallNative while Duktape
// holds a plain function pointer.
template <duk_ret_t (*Body)(duk_context*)>
duk_ret_t Native(duk_context* context) {
  return CallNative(context, Body);
}

// nargs is the fixed count Duktape gives the function: missing arguments arrive as undefined and
// extra ones are dropped.
struct NativeEntry {
  const char* name;
  duk_c_function function;
  duk_idx_t nargs;
};

// These names become the properties of the natives object the prelude receives as n, so each must
// match a name the prelude calls.
const NativeEntry kNatives[] = {
    {"alert", &Native<AlertBody>, 1},          {"confirm", &Native<ConfirmBody>, 1},
    {"getCookie", &Native<GetCookieBody>, 0},  {"setCookie", &Native<SetCookieBody>, 1},
    {"navigate", &Native<NavigateBody>, 1},    {"location", &Native<LocationBody>, 0},
    {"write", &Native<WriteBody>, 1},          {"setTimer", &Native<SetTimerBody>, 2},
    {"clearTimer", &Native<ClearTimerBody>, 1},
};

}  // namespace

// The timers object must exist before any script can call setTimeout. The prelude text is compiled
// as eval code, whose result is the function expression. That function is then called with the
// global object, the natives and the title, and its returned register function is kept for
// RegisterPageObject. Failures throw logic_error because the prelude is fixed text.
void InstallPageGlobals(duk_context* context, const std::string& title) {
  duk_push_global_stash(context);
  duk_push_object(context);
  duk_put_prop_string(context, -2, HIDDEN("timers"));
  duk_pop(context);

  // duk_pcompile_string_filename takes this value from the stack as the compiled code's file name.
  duk_push_string(context, "prelude");
  if (duk_pcompile_string_filename(context, DUK_COMPILE_EVAL, kPrelude) != 0 ||
      duk_pcall(context, 0) != DUK_EXEC_SUCCESS) {
    throw std::logic_error(std::string("page prelude: ") + duk_safe_to_string(context, -1));
  }
  duk_push_global_object(context);
  duk_push_object(context);
  for (const NativeEntry& entry : kNatives) {
    duk_push_c_function(context, entry.function, entry.nargs);
    duk_put_prop_string(context, -2, entry.name);
  }
  duk_push_lstring(context, title.data(), title.size());
  // The three arguments are the global object, the natives object and the title, which become g, n
  // and title in the prelude.
  if (duk_pcall(context, 3) != DUK_EXEC_SUCCESS) {
    throw std::logic_error(std::string("page prelude: ") + duk_safe_to_string(context, -1));
  }
  // Swapping puts the stash below the returned register function, so the put stores that function
  // in the stash.
  duk_push_global_stash(context);
  duk_swap_top(context, -2);
  duk_put_prop_string(context, -2, HIDDEN("registerObject"));
  duk_pop(context);
}

// An error thrown by the register function is not reported; the two pops remove its result and the
// stash.
void RegisterPageObject(duk_context* context, const std::string& id, plat::IDispatch* object) {
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, HIDDEN("registerObject"));
  duk_push_lstring(context, id.data(), id.size());
  PushControlObject(context, object);
  (void)duk_pcall(context, 2);
  duk_pop_2(context);
}

// The entry is deleted before the call, so each timer id runs at most once. The two removals leave
// only the looked-up value on the stack. A value that is not a function, as for an id that was
// already cleared, counts as success and nothing runs.
bool RunPageTimer(duk_context* context, std::uintptr_t timer_id, std::string* failure) {
  duk_push_global_stash(context);
  duk_get_prop_string(context, -1, HIDDEN("timers"));
  duk_get_prop_index(context, -1, static_cast<duk_uarridx_t>(timer_id));
  duk_del_prop_index(context, -2, static_cast<duk_uarridx_t>(timer_id));
  duk_remove(context, -2);
  duk_remove(context, -2);
  if (!duk_is_function(context, -1)) {
    duk_pop(context);
    return true;
  }
  // A failure becomes "line N: message", which Visit reports after the page's address and "timer".
  auto outcome = SessionOf(context).engine->CallFunction(0);
  if (outcome) {
    *failure = "line " + std::to_string(outcome->line) + ": " + outcome->message;
    return false;
  }
  return true;
}

}  // namespace pagehost
