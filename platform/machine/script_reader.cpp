// Splitting front-end script lines into fields. Fixed fields are separated by runs of spaces; the
// free text begins right after the single space that follows the last fixed field and runs to the
// end of the line, spaces included, because message-box texts end in spaces that must match.
#include "platform/machine/script_reader.h"

#include <cstddef>

#include "platform/base/win_error.h"
#include "platform/text/gbk.h"
#include "platform/machine/front_end.h"

namespace plat {
namespace ui_internal {
namespace {

// The line seen as a cursor over its fields.
class Fields {
 public:
  explicit Fields(const std::string& line) : m_line(line) {}

  // The next space-delimited word; empty at the end.
  std::string Word() {
    while (m_at < m_line.size() && m_line[m_at] == ' ') {
      ++m_at;
    }
    std::size_t start = m_at;
    while (m_at < m_line.size() && m_line[m_at] != ' ') {
      ++m_at;
    }
    return m_line.substr(start, m_at - start);
  }

  // The rest after the one space that ends the last field; false when the line ends there.
  bool Rest(std::string* rest) const {
    if (m_at >= m_line.size()) {
      return false;
    }
    *rest = m_line.substr(m_at + 1);
    return true;
  }

 private:
  const std::string& m_line;
  std::size_t m_at = 0;
};

bool IsControlId(const std::string& text) {
  std::size_t i = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (i >= text.size() || text.size() - i > 9) {
    return false;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return false;
    }
  }
  return true;
}

bool IsSheetButton(const std::string& text) {
  return text == "Next" || text == "Back" || text == "Finish" || text == "Cancel";
}

std::string UnescapeUtf8(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[i + 1];
      if (next == 'n' || next == 'r' || next == 't' || next == '\\') {
        out.push_back(next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\');
        ++i;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

// Which fields a verb takes.
enum class TextRule { None, Optional, Required };

}  // namespace

std::vector<std::string> SplitScriptLines(const std::string& text) {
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

bool IsScriptContentLine(const std::string& line) {
  std::string trimmed = GbkTrim(line);
  return !trimmed.empty() && trimmed[0] != '#';
}

ScriptLineKind KindOfVerb(const std::string& verb) {
  if (verb == "Dialog") {
    return ScriptLineKind::Dialog;
  }
  if (verb == "Wizard") {
    return ScriptLineKind::Wizard;
  }
  if (verb == "MessageBox") {
    return ScriptLineKind::MessageBox;
  }
  if (verb == "File") {
    return ScriptLineKind::File;
  }
  if (verb == "Folder") {
    return ScriptLineKind::Folder;
  }
  for (const char* action : {"Type", "Click", "Tick", "Untick", "Pick", "PickAlso", "DoubleClick",
                             "Expand", "Collapse", "Key", "Expect", "Close", "Wait", "Drag",
                             "Focus"}) {
    if (verb == action) {
      return ScriptLineKind::Action;
    }
  }
  return ScriptLineKind::Unknown;
}

std::string DescribeScriptLine(int number, const std::string& source) {
  return "script line " + std::to_string(number) + " (\"" + Utf8ToGbk(source) + "\")";
}

Result<ScriptLine> ParseScriptLine(const std::string& line, int number, ScriptLineKind* kind) {
  std::size_t first = line.find_first_not_of(" \t");
  ScriptLine parsed;
  parsed.number = number;
  parsed.source = first == std::string::npos ? std::string() : line.substr(first);
  Fields fields(parsed.source);
  parsed.verb = fields.Word();
  parsed.kind = KindOfVerb(parsed.verb);
  *kind = parsed.kind;
  auto bad = [&](const std::string& why) {
    return Status::Error(kErrorInvalidData, DescribeScriptLine(number, parsed.source) + ": " + why);
  };
  if (parsed.kind == ScriptLineKind::Unknown) {
    return bad("\"" + Utf8ToGbk(parsed.verb) + "\" is not a verb of the script");
  }

  if (parsed.verb == "Wait") {
    // An optional number of milliseconds; without it the person waits for the dialog's end.
    parsed.target = fields.Word();
    std::string rest;
    if ((!parsed.target.empty() && (!IsControlId(parsed.target) || parsed.target[0] == '-')) ||
        (fields.Rest(&rest) && !GbkTrim(rest).empty())) {
      return bad("Wait takes a number of milliseconds or nothing");
    }
    return parsed;
  }
  if (parsed.verb == "Drag") {
    // Four numbers: the client point pressed (the target) and the distance moved (the text,
    // written back with single spaces, "Y DX DY").
    std::string numbers[4];
    for (std::string& word : numbers) {
      word = fields.Word();
    }
    std::string rest;
    for (const std::string& word : numbers) {
      if (!IsControlId(word)) {
        return bad("Drag takes a client point and a distance: X Y DX DY");
      }
    }
    if (fields.Rest(&rest) && !GbkTrim(rest).empty()) {
      return bad("Drag takes a client point and a distance: X Y DX DY");
    }
    parsed.target = numbers[0];
    parsed.text = numbers[1] + " " + numbers[2] + " " + numbers[3];
    parsed.has_text = true;
    return parsed;
  }
  bool has_target = parsed.kind == ScriptLineKind::Dialog ||
                    parsed.kind == ScriptLineKind::MessageBox ||
                    (parsed.kind == ScriptLineKind::Action && parsed.verb != "Close");
  TextRule rule = TextRule::None;
  if (parsed.kind == ScriptLineKind::Wizard || parsed.kind == ScriptLineKind::File ||
      parsed.kind == ScriptLineKind::Folder) {
    rule = TextRule::Required;
  } else if (parsed.kind == ScriptLineKind::Dialog || parsed.kind == ScriptLineKind::MessageBox ||
             parsed.verb == "Type" || parsed.verb == "Expect") {
    rule = TextRule::Optional;
  } else if (parsed.verb == "Pick" || parsed.verb == "PickAlso" || parsed.verb == "DoubleClick" ||
             parsed.verb == "Expand" || parsed.verb == "Collapse" || parsed.verb == "Key") {
    rule = TextRule::Required;
  }

  if (has_target) {
    parsed.target = fields.Word();
    if (parsed.target.empty()) {
      return bad(parsed.verb + " needs " +
                 (parsed.kind == ScriptLineKind::MessageBox ? "an answer" : "a control id"));
    }
    if (parsed.kind == ScriptLineKind::MessageBox) {
      if (MessageBoxResultFromName(parsed.target) == 0) {
        return bad("\"" + Utf8ToGbk(parsed.target) + "\" is not a message-box answer");
      }
    } else if (!IsControlId(parsed.target) &&
               !(parsed.verb == "Click" && IsSheetButton(parsed.target))) {
      return bad("\"" + Utf8ToGbk(parsed.target) + "\" is not a control id");
    }
  }
  std::string rest;
  parsed.has_text = fields.Rest(&rest);
  if (rule == TextRule::None) {
    if (parsed.has_text && !GbkTrim(rest).empty()) {
      return bad(parsed.verb + " takes no text");
    }
    parsed.has_text = false;
    return parsed;
  }
  if (rule == TextRule::Required && (!parsed.has_text || rest.empty())) {
    return bad(parsed.verb + " needs a text");
  }
  if (parsed.kind == ScriptLineKind::MessageBox) {
    rest = UnescapeUtf8(rest);
  }
  parsed.text = Utf8ToGbk(rest);
  return parsed;
}

}  // namespace ui_internal
}  // namespace plat
