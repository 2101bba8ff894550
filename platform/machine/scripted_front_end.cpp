// The scripted front-end. Every request takes the next line of the script (see README.md for the
// format): the position in the script and the transcript live in the run/ folder and are updated
// under a lock file, so that every process of the machine takes its answers from one sequence.
// Error texts are GBK, as every text of the layer: the dialog layer records them as notes.
#include "platform/machine/scripted_front_end.h"

#include <cstddef>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/win_error.h"
#include "platform/base/win_types.h"
#include "platform/text/gbk.h"
#include "platform/text/line_escape.h"
#include "platform/machine/script_reader.h"

namespace plat {
namespace {

using ui_internal::DescribeScriptLine;
using ui_internal::ScriptLine;
using ui_internal::ScriptLineKind;

// Transcript lines are UTF-8, where a tab never sits inside a character.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    fields.push_back(
        line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) {
      return fields;
    }
    start = tab + 1;
  }
}

const char* KindName(ScriptLineKind kind) {
  switch (kind) {
    case ScriptLineKind::Dialog: return "a Dialog line";
    case ScriptLineKind::Wizard: return "a Wizard line";
    case ScriptLineKind::MessageBox: return "a MessageBox line";
    case ScriptLineKind::File: return "a File line";
    case ScriptLineKind::Folder: return "a Folder line";
    case ScriptLineKind::Action: return "an action";
    case ScriptLineKind::Unknown: break;
  }
  return "a line";
}

std::string Quoted(const std::string& gbk) { return "\"" + gbk + "\""; }

class ScriptedFrontEnd final : public FrontEnd {
 public:
  ScriptedFrontEnd(FileSystem& fs, std::string script_path, std::string run_folder)
      : m_fs(fs), m_script_path(std::move(script_path)), m_run_folder(std::move(run_folder)) {}

  Result<int> ShowMessageBox(const MessageBoxRequest& request) override {
    auto lock = Lock();
    if (!lock.ok()) {
      return lock.status();
    }
    std::string what = "message box " + Quoted(request.caption) + ": " + Quoted(request.text);
    auto failed = [&](const Status& why) -> Result<int> {
      (void)Append("MessageBox", request.caption, request.text, "unanswered",
                   MessageBoxStyleName(request));
      return Status::Error(why.code(), what + ": " + why.context());
    };
    auto line = Take(ScriptLineKind::MessageBox, "a MessageBox line");
    if (!line.ok()) {
      return failed(line.status());
    }
    int result = MessageBoxResultFromName(line->target);
    if (!Allowed(request.buttons, result)) {
      return failed(
          Status::Error(kErrorInvalidData, DescribeScriptLine(line->number, line->source) + ": " +
                                               line->target + " is not one of its buttons"));
    }
    if (line->has_text && line->text != request.text) {
      return failed(
          Status::Error(kErrorInvalidData, DescribeScriptLine(line->number, line->source) +
                                               " expects the text " + Quoted(line->text)));
    }
    PLAT_RETURN_IF_ERROR(Append("MessageBox", request.caption, request.text,
                                MessageBoxResultName(result), MessageBoxStyleName(request)));
    return result;
  }

  Status OpenDialog(const DialogView& dialog) override {
    auto lock = Lock();
    if (!lock.ok()) {
      return lock.status();
    }
    bool wizard = dialog.kind == "Wizard";
    std::string identity = wizard ? std::string("Wizard") : std::to_string(dialog.template_id);
    if (dialog.kind == "Page") {
      // A wizard's page opens inside the sheet its Wizard line was checked for.
      return Append("Dialog", dialog.caption, identity, "shown");
    }
    std::string what = (wizard ? "wizard " : "dialog " + identity + " ") + Quoted(dialog.caption);
    auto failed = [&](const Status& why) -> Status {
      (void)Append("Dialog", dialog.caption, identity, "unexpected");
      return Status::Error(why.code(), what + " opened: " + why.context());
    };
    ScriptLineKind want = wizard ? ScriptLineKind::Wizard : ScriptLineKind::Dialog;
    auto line = Take(want, KindName(want));
    if (!line.ok()) {
      return failed(line.status());
    }
    std::string where = DescribeScriptLine(line->number, line->source);
    if (wizard && line->text != dialog.caption) {
      return failed(
          Status::Error(kErrorInvalidData, where + " expects the wizard " + Quoted(line->text)));
    }
    if (!wizard && line->target != identity) {
      return failed(Status::Error(kErrorInvalidData, where + " expects dialog " + line->target));
    }
    if (!wizard && line->has_text && line->text != dialog.caption) {
      return failed(
          Status::Error(kErrorInvalidData, where + " expects the caption " + Quoted(line->text)));
    }
    return Append("Dialog", dialog.caption, identity, "shown");
  }

  Result<UserAction> NextAction(const DialogView& dialog) override {
    auto lock = Lock();
    if (!lock.ok()) {
      return lock.status();
    }
    std::string what =
        "in " +
        (dialog.kind == "Wizard" ? std::string("wizard ")
                                 : "dialog " + std::to_string(dialog.template_id) + " ") +
        Quoted(dialog.caption);
    auto line = Take(ScriptLineKind::Action, "an action " + what);
    if (!line.ok()) {
      return line.status();
    }
    return UserAction{line->verb, line->target, line->text};
  }

  Result<std::string> ChooseFile(const FileChoiceRequest& request) override {
    auto lock = Lock();
    if (!lock.ok()) {
      return lock.status();
    }
    bool folder = request.kind == "Folder";
    const char* kind = folder ? "Folder" : "File";
    std::string what = (folder ? "folder choice " : "file choice ") + Quoted(request.title);
    // The transcript shows the folder the dialog opened in after the proposed name.
    std::string shown = request.file_name;
    if (!request.initial_folder.empty()) {
      shown += " (in " + request.initial_folder + ")";
    }
    auto line = Take(folder ? ScriptLineKind::Folder : ScriptLineKind::File,
                     folder ? "a Folder line" : "a File line");
    if (!line.ok()) {
      (void)Append(kind, request.title, shown, "unanswered");
      return Status::Error(line.status().code(), what + ": " + line.status().context());
    }
    // "<folder> > <answer>": the script expects the dialog to open in that folder ("> <answer>":
    // in none); ">" is no character of a Windows path.
    std::string answer = line->text;
    std::size_t mark = GbkFind(answer, " > ");
    bool checks_folder = mark != std::string::npos || answer.rfind("> ", 0) == 0;
    if (checks_folder) {
      std::string expected = mark != std::string::npos ? answer.substr(0, mark) : std::string();
      answer = answer.substr(mark != std::string::npos ? mark + 3 : 2);
      if (!GbkEqualsNoCase(expected, request.initial_folder)) {
        (void)Append(kind, request.title, shown, "unanswered");
        return Status::Error(kErrorInvalidData,
                             what + ": " + DescribeScriptLine(line->number, line->source) +
                                 ": the dialog opens in \"" + request.initial_folder +
                                 "\", not \"" + expected + "\"");
      }
    }
    std::string path = answer == "IDCANCEL" ? std::string() : answer;
    if (!request.multiple && GbkFind(path, '|') != std::string::npos) {
      (void)Append(kind, request.title, shown, "unanswered");
      return Status::Error(kErrorInvalidData,
                           what + ": " + DescribeScriptLine(line->number, line->source) +
                               ": this dialog takes one path");
    }
    PLAT_RETURN_IF_ERROR(Append(kind, request.title, shown, path.empty() ? "IDCANCEL" : path));
    return path;
  }

  Status Record(const FrontEndEvent& event) override {
    auto lock = Lock();
    if (!lock.ok()) {
      return lock.status();
    }
    return Append(event.kind, event.caption, event.text, event.answer, event.style);
  }

  Result<std::vector<FrontEndEvent>> Transcript() override {
    std::vector<FrontEndEvent> events;
    std::string path = m_run_folder + "/frontend.log";
    if (!m_fs.Stat(path).ok()) {
      return events;
    }
    auto text = ReadWholeFile(m_fs, path);
    if (!text.ok()) {
      return text.status();
    }
    for (const std::string& line : ui_internal::SplitScriptLines(*text)) {
      std::vector<std::string> fields = SplitTabs(line);
      // A message box's line carries its style as a fifth field.
      if (fields.size() != 4 && fields.size() != 5) {
        continue;
      }
      events.push_back(FrontEndEvent{UnescapeField(fields[0]), Utf8ToGbk(UnescapeField(fields[1])),
                                     Utf8ToGbk(UnescapeField(fields[2])),
                                     Utf8ToGbk(UnescapeField(fields[3])),
                                     fields.size() == 5 ? UnescapeField(fields[4]) : ""});
    }
    return events;
  }

 private:
  static bool Allowed(MessageBoxButtons buttons, int result) {
    switch (buttons) {
      case MessageBoxButtons::Ok: return result == IDOK;
      case MessageBoxButtons::OkCancel: return result == IDOK || result == IDCANCEL;
      case MessageBoxButtons::YesNo: return result == IDYES || result == IDNO;
      case MessageBoxButtons::YesNoCancel:
        return result == IDYES || result == IDNO || result == IDCANCEL;
      case MessageBoxButtons::RetryCancel: return result == 4 || result == IDCANCEL;
      case MessageBoxButtons::AbortRetryIgnore: return result >= 3 && result <= 5;
    }
    return false;
  }

  Result<std::unique_ptr<FileLock>> Lock() {
    return m_fs.Lock(m_run_folder + "/frontend.lock", LockWait::Block);
  }

  // Requires: the lock held. The next script line past those taken, when it is of kind want.
  // A line of another kind is taken too (it was meant for this request and cannot be
  // answered), except when an action is wanted: a Dialog, Wizard, MessageBox, File or Folder
  // line then stays for whatever opens next, since the dialog that asked ends now.
  Result<ScriptLine> Take(ScriptLineKind want, const std::string& expected) {
    if (m_script_path.empty()) {
      return Status::Error(kErrorNoMoreItems, "no front-end script is set");
    }
    auto script = ReadWholeFile(m_fs, m_script_path);
    if (!script.ok()) {
      return script.status();
    }
    std::string position_path = m_run_folder + "/frontend.pos";
    std::size_t taken = 0;
    if (m_fs.Stat(position_path).ok()) {
      auto position = ReadWholeFile(m_fs, position_path);
      if (position.ok()) {
        taken = static_cast<std::size_t>(std::strtoul(position->c_str(), nullptr, 10));
      }
    }
    std::vector<std::string> lines = ui_internal::SplitScriptLines(*script);
    for (std::size_t i = taken; i < lines.size(); ++i) {
      if (!ui_internal::IsScriptContentLine(lines[i])) {
        continue;
      }
      int number = static_cast<int>(i + 1);
      ScriptLineKind kind = ScriptLineKind::Unknown;
      auto line = ui_internal::ParseScriptLine(lines[i], number, &kind);
      bool keep = want == ScriptLineKind::Action && kind != ScriptLineKind::Action &&
                  kind != ScriptLineKind::Unknown;
      if (!keep) {
        std::string next = std::to_string(number);
        PLAT_RETURN_IF_ERROR(WriteFileAtomically(m_fs, position_path, next.data(), next.size()));
      }
      if (!line.ok()) {
        return line.status();
      }
      if (kind != want) {
        return Status::Error(kErrorInvalidData, DescribeScriptLine(number, line->source) + " is " +
                                                    KindName(kind) + ", not " + expected);
      }
      return line;
    }
    return Status::Error(kErrorNoMoreItems, "the script has no line left (" + expected + ")");
  }

  // Requires: the lock held. Appends one event to the transcript (style, when there is one, as
  // a fifth field).
  Status Append(const std::string& kind, const std::string& caption, const std::string& text,
                const std::string& answer, const std::string& style = std::string()) {
    std::string line = EscapeField(kind) + "\t" + EscapeField(GbkToUtf8(caption)) + "\t" +
                       EscapeField(GbkToUtf8(text)) + "\t" + EscapeField(GbkToUtf8(answer)) +
                       (style.empty() ? std::string() : "\t" + EscapeField(style)) + "\n";
    auto log = m_fs.Open(m_run_folder + "/frontend.log", OpenMode::Append);
    if (!log.ok()) {
      return log.status();
    }
    PLAT_RETURN_IF_ERROR((*log)->Append(line.data(), line.size()));
    return (*log)->Close();
  }

  FileSystem& m_fs;
  std::string m_script_path;
  std::string m_run_folder;
};

}  // namespace

std::unique_ptr<FrontEnd> NewScriptedFrontEnd(FileSystem& fs, const std::string& script_path,
                                              const std::string& run_folder) {
  return std::make_unique<ScriptedFrontEnd>(fs, script_path, run_folder);
}

}  // namespace plat
