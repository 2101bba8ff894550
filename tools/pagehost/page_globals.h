// The browser objects the suite's pages use: window (the global object), alert and confirm as
// the front-end's message boxes, document (cookie, write, getElementById, title, location),
// window.location (its parts; assigning it navigates), setTimeout and clearTimeout. The
// script-facing part is a small ES5 prelude over a few native functions.
#pragma once

#include <string>

#include <duktape.h>

#include "platform/com/unknown.h"

namespace pagehost {

// Requires: a session attached to context (page_session.h) and the COM bridge installed.
void InstallPageGlobals(duk_context* context, const std::string& title);

// Makes object reachable as document.getElementById(id) and, as IE does, as the global id.
void RegisterPageObject(duk_context* context, const std::string& id, plat::IDispatch* object);

// Calls the callback of timer_id and forgets it; false with *failure set when it threw.
// Requires: the session's engine runs context.
bool RunPageTimer(duk_context* context, std::uintptr_t timer_id, std::string* failure);

}  // namespace pagehost
