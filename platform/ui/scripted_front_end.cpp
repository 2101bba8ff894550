// Script lines are "MessageBox <answer>" (answer IDOK, IDYES, IDNO, IDCANCEL, or without the
// "ID"), taken in order by every process of the machine; "#" starts a comment. The position in
// the script and the transcript live in the run/ folder, updated under a lock file.
#include "platform/ui/scripted_front_end.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/base/win_types.h"
#include "platform/text/gbk.h"

namespace plat {
namespace {

std::string Escape(const std::string& utf8) {
  std::string out;
  for (char c : utf8) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : next);
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      end = text.size();
    }
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class ScriptedFrontEnd final : public FrontEnd {
 public:
  ScriptedFrontEnd(FileSystem& fs, std::string script_path, std::string run_folder)
      : m_fs(fs), m_script_path(std::move(script_path)), m_run_folder(std::move(run_folder)) {}

  Result<int> ShowMessageBox(const MessageBoxRequest& request) override {
    auto lock = m_fs.Lock(m_run_folder + "/frontend.lock", LockWait::Block);
    if (!lock.ok()) {
      return lock.status();
    }
    std::string what = "message box \"" + GbkToUtf8(request.caption) + "\": \"" +
                       GbkToUtf8(request.text) + "\"";
    auto answer = NextAnswer("MessageBox");
    if (!answer.ok()) {
      (void)Record("MessageBox", request, "unanswered");
      return Status::Error(answer.status().code(), what + ": " + answer.status().context());
    }
    int result = MessageBoxResultFromName(*answer);
    if (result == 0 || !Allowed(request.buttons, result)) {
      (void)Record("MessageBox", request, "unanswered");
      return Status::Error(kErrorInvalidData,
                           what + ": the script's answer " + *answer + " is not one of its buttons");
    }
    PLAT_RETURN_IF_ERROR(Record("MessageBox", request, MessageBoxResultName(result)));
    return result;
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
    for (const std::string& line : Lines(*text)) {
      std::vector<std::string> fields = GbkSplit(line, '\t');
      if (fields.size() != 4) {
        continue;
      }
      events.push_back(FrontEndEvent{fields[0], Utf8ToGbk(Unescape(fields[1])),
                                     Utf8ToGbk(Unescape(fields[2])), fields[3]});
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

  // The next script line of kind, past those already taken; advances the shared position.
  Result<std::string> NextAnswer(const std::string& kind) {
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
    std::vector<std::string> lines = Lines(*script);
    for (std::size_t i = taken; i < lines.size(); ++i) {
      std::string line = GbkTrim(lines[i]);
      if (line.empty() || line[0] == '#') {
        continue;
      }
      std::vector<std::string> words = GbkSplit(line, ' ');
      std::string next = std::to_string(i + 1);
      PLAT_RETURN_IF_ERROR(WriteFileAtomically(m_fs, position_path, next.data(), next.size()));
      if (words.size() < 2 || words[0] != kind) {
        return Status::Error(kErrorInvalidData, "script line " + std::to_string(i + 1) +
                                                    " answers \"" + line + "\", not a " + kind);
      }
      return words[1];
    }
    return Status::Error(kErrorNoMoreItems, "the script has no answer left");
  }

  Status Record(const std::string& kind, const MessageBoxRequest& request,
                const std::string& answer) {
    std::string line = kind + "\t" + Escape(GbkToUtf8(request.caption)) + "\t" +
                       Escape(GbkToUtf8(request.text)) + "\t" + answer + "\n";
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
