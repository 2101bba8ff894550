// Helpers shared by the dialog and the property sheet runs: the names of keys a script presses,
// the transcript lines the layer writes, and the deferred deletion of controls whose dialog is
// destroyed by one of their own notification handlers.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/machine/front_end.h"
#include "platform/ui/window.h"

namespace plat {

class ButtonControl;
class Dialog;

namespace detail {

// The virtual key of a key name of the script ("Enter", "Escape", "Delete", "Tab", "F5",
// "Space", "Backspace"), 0 for an unknown name.
UINT VirtualKeyFromName(const std::string& name);

// "<verb> <target> <text>" without empty parts, as the transcript shows an action.
std::string ActionText(const std::string& verb, const std::string& target,
                       const std::string& text);

// Adds an event to the front-end's transcript. A failure to record is reported on stderr only:
// the run goes on as the person's answers say.
void RecordEvent(FrontEnd& front_end, const std::string& kind, const std::string& caption,
                 const std::string& text, const std::string& answer);

// "IDOK", "IDCANCEL", "ID_WIZFINISH" or the number.
std::string DialogResultName(int result);

// Parses a control id of the script (decimal, optionally negative); false when it is not one.
bool ParseControlId(const std::string& text, int* id);

// Keeps windows alive until the outermost front-end action of this thread has returned, so a
// handler that destroys its own dialog does not free the control whose notification is still on
// the stack. Outside an action the windows go at once.
void RetireWindow(std::unique_ptr<Window> window);

// Runs the calling thread's posted messages and due timers; true when WM_QUIT is pending, which
// ends a modal run (with IDCANCEL) and stays queued for the thread's own loop, as Windows' modal
// loops leave it.
bool PumpThreadQueue();

// A script's "Wait" (the person waits while the dialog runs by itself): runs the thread's posted
// messages and timers until ended() holds. "Wait" alone waits for the end, and gives up after
// kWaitForEndLimitMs; "Wait N" lets N milliseconds pass at most. Records the action under
// caption in front_end's transcript. False with *why when the dialog did not end by itself or
// the line is malformed.
constexpr int kWaitForEndLimitMs = 120000;
bool WaitAsScripted(FrontEnd& front_end, const UserAction& action,
                    const std::function<bool()>& ended, const std::string& caption,
                    std::string* why);

bool IsPushButton(const ButtonControl* button);
// The button Enter presses: the focused push button, else the default one.
int EnterButtonId(const Dialog& dialog);

// Puts the focus on the dialog's first enabled, visible tab stop (what Windows does when
// WM_INITDIALOG answers TRUE).
void FocusFirstTabStop(Dialog& dialog);

// Marks the span of one front-end action (nesting allowed: a nested dialog runs inside one).
class ActionScope {
 public:
  ActionScope();
  ~ActionScope();
  ActionScope(const ActionScope&) = delete;
  ActionScope& operator=(const ActionScope&) = delete;
};

}  // namespace detail
}  // namespace plat
