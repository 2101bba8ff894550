// Controls as script objects, the way Internet Explorer's JScript sees them: `new
// ActiveXObject(progid)` and <object classid> elements create a class through COM, but only a
// class registered as safe for scripting, and give it the page's URL as its site before
// anything else; property reads, writes and method calls go through IDispatch with values
// converted both ways (strings as UTF-16 BSTRs; the controls turn them into GBK themselves).
// JScript passes every argument by value, so a control's [out] values never change the page's
// variables; the page host keeps them in PageHost.outValues after each call instead, where an
// IE page would have read them with VBScript.
#pragma once

#include <string>

#include <duktape.h>

#include "platform/com/unknown.h"

namespace pagehost {

struct ControlCreation {
  plat::ComPtr<plat::IDispatch> object;
  std::string error;  // why nothing was created, UTF-8; "" on success
};

// How the page gets the control: by script (new ActiveXObject), or embedded by an <object>
// element, whose parameters initialise it.
enum class ControlUse { Scripted, Embedded };

// class_name: a ProgID or a CLSID in registry form "{...}". page_url: the site given to the
// control. Nothing is created for an unknown class, one not marked safe for scripting, or, when
// embedded, one not marked safe for initialising from the page's data.
ControlCreation CreateControlForPage(const std::u16string& class_name,
                                     const std::string& page_url,
                                     ControlUse use = ControlUse::Scripted);

// Defines ActiveXObject and the PageHost object on the global object.
void InstallComBridge(duk_context* context);

// Pushes the script object for object (a new reference is taken).
void PushControlObject(duk_context* context, plat::IDispatch* object);

// The page is about to run source: every member name it writes in another letter case than the
// control's ("c.add" for "Add") becomes readable on the described controls alive and on those
// made later, as the browser's look-up through GetIDsOfNames ignores case. Reads then stay
// ordinary property reads of the engine, with no trap to call.
void NoteScriptWords(duk_context* context, const std::string& source);

}  // namespace pagehost
