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

// One thing the front-end was shown, as it records it.
struct FrontEndEvent {
  std::string kind;     // "MessageBox"
  std::string caption;  // GBK
  std::string text;     // GBK
  std::string answer;   // "IDOK", "IDYES", ...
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
  // What was shown so far, by every process of the machine, oldest first.
  virtual Result<std::vector<FrontEndEvent>> Transcript() = 0;
};

// The name of a message-box result ("IDYES"), and back (0 when unknown).
const char* MessageBoxResultName(int result);
int MessageBoxResultFromName(const std::string& name);

}  // namespace plat
