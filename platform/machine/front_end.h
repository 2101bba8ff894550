// The front-end: the person at the screen. Message boxes (and, later, dialogs and file choices)
// are put to it; it answers and records what it was shown. The scripted front-end answers from a
// script and is what the demo and the tests use; an interactive one can sit behind the same
// interface.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/base/status.h"

namespace plat {

enum class MessageBoxButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class MessageBoxIcon { None, Information, Warning, Error, Question };

struct MessageBoxRequest {
  std::string text;     // GBK
  std::string caption;  // GBK
  MessageBoxButtons buttons = MessageBoxButtons::Ok;
  MessageBoxIcon icon = MessageBoxIcon::None;
  int default_button = 0;  // 0-based index into the buttons
};

// One thing the front-end was shown or did, as it records it.
struct FrontEndEvent {
  std::string kind;     // "MessageBox", "Dialog", "Action", "DialogEnd", "File", "Folder", "Note"
  std::string caption;  // GBK
  std::string text;     // GBK
  std::string answer;   // "IDOK", "IDYES", ...
  // A message box's buttons, icon and default button in Windows' names
  // ("MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2"); empty for other events.
  std::string style = {};
};

// A dialog, a property page or a wizard as the front-end sees it when it opens.
struct DialogView {
  std::string kind;     // "Dialog" or "Wizard"
  int template_id = 0;  // dialogs; 0 for a wizard
  std::string caption;  // GBK
};

// One thing a person does in an open dialog. verb: "Type", "Click", "Tick", "Untick", "Pick",
// "PickAlso", "DoubleClick", "Expand", "Collapse", "Key", "Expect", "Close", "Wait", "Drag",
// "Focus".
// target: a control id in decimal, a sheet button name ("Next", "Back", "Finish", "Cancel"), for
// "Wait" the milliseconds to wait (empty: until the dialog ends by itself), for "Drag" the x of
// the client point pressed. text: the rest (GBK); for "Drag" "Y DX DY", the point's y and the
// distance the pointer travels before the button is released.
struct UserAction {
  std::string verb;
  std::string target;
  std::string text;
};

struct FileChoiceRequest {
  std::string kind;       // "Open", "Save" or "Folder"
  std::string title;      // GBK
  std::string file_name;  // proposed name (GBK)
  std::string filter;     // GBK
  // The folder the dialog opens in (a Windows path, GBK); "" for the dialog's own default.
  std::string initial_folder;
  // An open dialog that takes several files: the answer may name them joined by "|".
  bool multiple = false;
};

class FrontEnd {
 public:
  FrontEnd() = default;
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;
  virtual ~FrontEnd() = default;

  // Shows a message box and returns the button chosen (IDOK, IDYES, IDNO, IDCANCEL, ...).
  // An error (never a hang) when no answer can be had; the error names the message box.
  virtual Result<int> ShowMessageBox(const MessageBoxRequest& request) = 0;
  // A dialog opens: OK when it is what the person expects next; an error (the dialog then ends
  // with Cancel) when something else was expected or nothing is left to do.
  // The defaults of these four answer nothing (a front-end for message boxes only).
  virtual Status OpenDialog(const DialogView& dialog);
  // The next thing the person does in the open dialog; an error when the person has nothing
  // more to do in it (the dialog then ends with Cancel) or expects something else first.
  virtual Result<UserAction> NextAction(const DialogView& dialog);
  // A file or folder choice: the chosen Windows path (GBK), or an empty text for Cancel; for a
  // multiple choice, the paths joined by "|" (a character no Windows file name holds).
  virtual Result<std::string> ChooseFile(const FileChoiceRequest& request);
  // Adds an event to the transcript (the layer records dialog ends and failures with it).
  virtual Status Record(const FrontEndEvent& event);

  // What was shown so far, by every process of the machine, oldest first.
  virtual Result<std::vector<FrontEndEvent>> Transcript() = 0;
};

// The style of a message box as the transcript shows it: the buttons, then the icon and the
// default button when there are any, joined by "|" ("MB_OK", "MB_OK|MB_ICONEXCLAMATION").
std::string MessageBoxStyleName(const MessageBoxRequest& request);

// The name of a message-box result ("IDYES"), and back (0 when unknown).
const char* MessageBoxResultName(int result);
int MessageBoxResultFromName(const std::string& name);

}  // namespace plat
